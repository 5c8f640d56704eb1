#include "program/HookChecks.h"

#include "app/Zip.h"
#include "mods/FreeTranslators.h"
#include "mods/TranslationService.h"
#include "program/ConsoleOutput.h"
#include "program/ModeFiles.h"
#include "window/ImportPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The samples of the import check: a mod, three archives, a modpack, a version
// file and something unknown.
QStringList writeImportSamples(const QString& folder)
{
    const auto path = [&folder](const char* name) -> QString { return folder + QLatin1Char('/') + QLatin1String(name); };
    const QByteArray jar = QByteArray("\x50\x4B\x03\x04", 4) + QByteArray(" fake jar");
    const QByteArray version =
        R"({"id":"1.21","assetIndex":{},"mainClass":"net.minecraft.client.main.Main"})";
    const QByteArray unknown("\x00\x01\x02", 3);
    modefiles::saveBytes(path("FakeMod.jar"), jar);
    writeZip(path("mypack.zip"), {{QStringLiteral("pack.mcmeta"), QByteArray("{}")}});
    writeZip(path("shader.zip"), {{QStringLiteral("shaders/final.fsh"), QByteArray("void main(){}")}});
    writeZip(path("world.zip"), {{QStringLiteral("level.dat"), QByteArray("NBT")}});
    writeZip(path("modpack.mrpack"), {{QStringLiteral("modrinth.index.json"), QByteArray("{}")}});
    modefiles::saveBytes(path("1.21.json"), version);
    modefiles::saveBytes(path("random.bin"), unknown);
    return {path("FakeMod.jar"), path("mypack.zip"),     path("shader.zip"), path("world.zip"),
            path("modpack.mrpack"), path("1.21.json"), path("random.bin")};
}

} // namespace

void runTranslationCheck()
{
    const char* const samples[] = {"The Caves & Cliffs Update Part II is now available!",
                                   "Minecraft Java Edition 1.21 added new trial chambers."};
    const int engines = freeEngineNames().size();
    for (int engine = 0; engine < engines; ++engine) {
        for (const char* sample : samples) {
            QString error;
            const QString out = translate(QString::fromUtf8(sample), QStringLiteral("zh-CN"), engine, &error);
            say(stderr, "[xlate] engine=%d(%s) out=[%s] err=[%s]\n", engine,
                freeEngineName(engine).toUtf8().constData(), out.toUtf8().constData(), error.toUtf8().constData());
        }
    }
}

void runImportCheck()
{
    const QString samples = modefiles::folder(QDir::tempPath() + QStringLiteral("/varn_drop_test"));
    const QString gameDir = modefiles::folder(QDir::tempPath() + QStringLiteral("/varn_drop_game"));
    if (samples.isEmpty() || gameDir.isEmpty())
        return;

    const QVector<ImportItem> items = classifyImportPaths(writeImportSamples(samples));
    for (const ImportItem& item : items)
        say(stderr, "[drop] %-20s -> %s\n", QFileInfo(item.path).fileName().toUtf8().constData(),
            item.label.toUtf8().constData());

    const ImportResult result = importItems(items, gameDir);
    say(stderr, "[drop] installed=%d manual=%d failed=%d\n", result.placed, result.manual, result.failed);
    for (const QString& line : result.lines)
        say(stderr, "[drop]   %s\n", line.toUtf8().constData());

    for (const char* placed :
         {"mods/FakeMod.jar", "resourcepacks/mypack.zip", "shaderpacks/shader.zip", "saves/world/level.dat"}) {
        const bool there = QFileInfo::exists(gameDir + QLatin1Char('/') + QLatin1String(placed));
        say(stderr, "[drop] check %-30s %s\n", placed, there ? "OK" : "MISSING");
    }
}
