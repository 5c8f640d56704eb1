// Starts the local game repository by hand:
//   build/tests/support/varn_game_rig [endpoints-file]
// then run the launcher with DOSK_ENDPOINTS set to the printed file.
#include "GameRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    GameRig rig;
    if (!rig.isReady()) {
        std::fprintf(stderr, "game rig: %s\n", qPrintable(rig.error()));
        return 1;
    }
    const QStringList args = app.arguments();
    // In the temporary folder unless a path is given: running the rig never leaves a file in the source tree.
    const QString file =
        QFileInfo(args.size() > 1 ? args.at(1) : QDir::temp().filePath("varn-rig-endpoints.json")).absoluteFilePath();
    if (!rig.writeEndpointsFile(file)) {
        std::fprintf(stderr, "game rig: cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("Game rig serving versions %s\n", qPrintable(rig.versionIds().join(", ")));
    for (const QString& key : GameRig::endpointKeys())
        std::printf("  %s: %s\n", qPrintable(key), qPrintable(rig.base(key)));
    std::printf("Mod service samples: --install-mod %s, --install-mod %s\n", qPrintable(GameRig::sampleModSlug()),
                qPrintable(GameRig::samplePackSlug()));
    std::printf("DOSK_ENDPOINTS=%s\n", qPrintable(file));
    std::printf("Start the launcher with that variable set; stop the rig with Ctrl+C.\n");
    std::fflush(stdout);
    return app.exec();
}
