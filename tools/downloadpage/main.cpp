// Download page watcher: serves a few dozen files from a throttled local server,
// downloads them in two batches of queues while the download page shows the
// centre, and saves the page as PNG files before, in the middle and at the end.
// A developer tool, not shipped.
//   downloadwatch OUT_DIR

#include "Capture.h"
#include "TestHttpServer.h"

#include "download/DownloadCenter.h"
#include "download/DownloadPage.h"
#include "download/DownloadQueue.h"
#include "kit/StartupLook.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Serves `count` files of `size` bytes under prefix at `bytesPerSecond` each and queues them.
void addFiles(TestHttpServer& server, DownloadQueue& queue, const QString& prefix, int count, int size,
              int bytesPerSecond, const QString& destDir)
{
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("/%1/file-%2.bin").arg(prefix).arg(i);
        TestHttpServer::Route route;
        route.body = QByteArray(size + i * 997, char('a' + i % 26));
        route.bytesPerSecond = bytesPerSecond;
        server.setRoute(path.toUtf8(), route);
        DownloadJob job;
        job.url = QUrl(server.url(path));
        job.dest = destDir + path;
        job.size = route.body.size();
        queue.add(job);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(gallery::quietMessages);
    QApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: downloadwatch OUT_DIR\n");
        return 2;
    }
    const QDir out(app.arguments().at(1));
    QTemporaryDir files;
    if (!out.mkpath(".") || !files.isValid()) {
        std::fprintf(stderr, "downloadwatch: cannot create the output or the download folder\n");
        return 1;
    }
    applyApplicationFont();
    theme::apply();

    TestHttpServer server;
    DownloadQueue game;
    game.title = QStringLiteral("安装 1.21.4");
    addFiles(server, game, QStringLiteral("libraries"), 18, 160 * 1024, 96 * 1024, files.path());
    DownloadQueue assets;
    assets.title = QStringLiteral("补全资源文件");
    addFiles(server, assets, QStringLiteral("assets"), 30, 24 * 1024, 48 * 1024, files.path());
    DownloadQueue mods;
    mods.title = QStringLiteral("下载模组");
    addFiles(server, mods, QStringLiteral("mods"), 4, 300 * 1024, 128 * 1024, files.path());
    // One file the server does not have, so that a failure shows with its reason.
    DownloadJob missing;
    missing.url = QUrl(server.url(QStringLiteral("/mods/missing.jar")));
    missing.dest = files.filePath(QStringLiteral("mods/missing.jar"));
    mods.add(missing);

    DownloadPage page(DownloadCenter::instance(), nullptr);
    page.resize(1040, 760);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();

    int status = 0;
    bool middleSaved = false;
    DownloadCenter& center = DownloadCenter::instance();
    QObject::connect(&center, &DownloadCenter::changed, &page, [&] {
        const qint64 total = center.totalBytes();
        if (!middleSaved && total > 0 && center.doneBytes() * 2 >= total && center.isActive()) {
            middleSaved = true;
            if (!gallery::save(&page, out, QStringLiteral("downloadpage-middle.png")))
                status = 1;
        }
    });
    QObject::connect(&center, &DownloadCenter::batchFinished, &page, [&](int failed) {
        std::printf("batch finished, %d failed\n", failed);
        // Let the bars finish their glide before the last picture.
        QTimer::singleShot(900, &page, [&] {
            if (!gallery::save(&page, out, QStringLiteral("downloadpage-end.png")))
                status = 1;
            app.exit(status);
        });
    });
    QTimer::singleShot(120000, &app, [&] {
        std::fprintf(stderr, "downloadwatch: the batch did not finish in two minutes\n");
        app.exit(1);
    });

    QApplication::processEvents();
    if (!gallery::save(&page, out, QStringLiteral("downloadpage-empty.png")))
        return 1;
    game.start(4);
    assets.start(6);
    mods.start(2);
    return app.exec();
}
