// The integrity dialog: idle before its first scan, scanning, a game directory with damaged and
// missing files, a clean one, a repair under way (its downloads served slowly by a local server so
// that the picture catches it), and a repair that found nothing left to download.

#include "Capture.h"
#include "PageView.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "download/DownloadQueue.h"
#include "kit/SmoothBar.h"
#include "versions/IntegrityDialog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSize>

namespace {

const QSize kDialogSize(688, 498);
const QByteArray kClientPath("/client.jar");
const QByteArray kLibraryPath("/lwjgl-3.3.3.jar");
const QString kLibraryFile = QStringLiteral("libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar");

QJsonObject download(const QString& url, const QByteArray& bytes)
{
    return {{"url", url},
            {"sha1", QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())},
            {"size", bytes.size()}};
}

// A game directory holding version 1.20.4 whose files the server sells, with a few packs.
struct Fixture
{
    TestHttpServer server;
    QByteArray client = QByteArray(400 * 1024, 'c');
    QByteArray library = QByteArray(300 * 1024, 'l');

    explicit Fixture(int bytesPerSecond)
    {
        TestHttpServer::Route route;
        route.bytesPerSecond = bytesPerSecond;
        route.body = client;
        server.setRoute(kClientPath, route);
        route.body = library;
        server.setRoute(kLibraryPath, route);
    }

    bool layOut(const QString& gameDir, bool damaged) const
    {
        QJsonObject artifact = download(server.url(QString::fromLatin1(kLibraryPath)), library);
        artifact.insert("path", "org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar");
        const QJsonObject json{
            {"id", "1.20.4"},
            {"type", "release"},
            {"mainClass", "net.minecraft.client.main.Main"},
            {"downloads", QJsonObject{{"client", download(server.url(QString::fromLatin1(kClientPath)), client)}}},
            {"libraries", QJsonArray{QJsonObject{{"name", "org.lwjgl:lwjgl:3.3.3"},
                                                 {"downloads", QJsonObject{{"artifact", artifact}}}}}}};
        const QByteArray zip("PK\x05\x06" + QByteArray(18, '\0'));
        bool ok = pageview::writeFile(gameDir + "/versions/1.20.4/1.20.4.json", QJsonDocument(json).toJson())
                  && pageview::writeFile(gameDir + "/mods/iris-1.7.0.jar", zip)
                  && pageview::writeFile(gameDir + "/resourcepacks/Faithful 32x.zip", zip);
        if (!damaged)
            return ok && pageview::writeFile(gameDir + "/versions/1.20.4/1.20.4.jar", client)
                   && pageview::writeFile(gameDir + '/' + kLibraryFile, library);
        return ok && pageview::writeFile(gameDir + "/versions/1.20.4/1.20.4.jar", client.left(client.size() / 3))
               && pageview::writeFile(gameDir + "/versions/1.8.9-OptiFine/1.8.9-OptiFine.json",
                            "{\"id\": \"1.8.9-OptiFine\", \"inheritsFrom\": \"1.8.9-OptiFine\"}")
               && pageview::writeFile(gameDir + "/mods/sodium-fabric-0.5.8.jar", QByteArray())
               && pageview::writeFile(gameDir + "/mods/lithium.jar.disabled", "PK\x03\x04 cut short during the download")
               && pageview::writeFile(gameDir + "/shaderpacks/BSL_v8.2.09.zip", "<html>404 Not Found</html>");
    }
};

bool shootReport(const QString& gameDir, bool damaged, const QString& javaPath, const QDir& out,
                 const QString& fileName)
{
    Fixture fixture(0);
    Config& config = Config::instance();
    config.gameDir = gameDir;
    config.javaPath = javaPath;
    if (!fixture.layOut(gameDir, damaged))
        return false;
    IntegrityDialog dialog(nullptr, QString());
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    return pageview::waitFor([&] { return !dialog.rowTexts().isEmpty() && !dialog.isScanning(); }, 20000)
           && pageview::shoot(&dialog, kDialogSize, out, fileName);
}

// Idle and scanning last no longer than one turn of the event loop: they are grabbed at once.
bool shootIdleAndScanning(const QString& gameDir, const QDir& out)
{
    Fixture fixture(0);
    Config& config = Config::instance();
    config.gameDir = gameDir;
    config.javaPath.clear();
    if (!fixture.layOut(gameDir, true))
        return false;
    IntegrityDialog dialog(nullptr, QString());
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    bool ok = gallery::save(&dialog, out, QStringLiteral("integrity_idle.png"));
    ok = pageview::waitFor([&] { return !dialog.rowTexts().isEmpty() && !dialog.isScanning(); }, 20000) && ok;
    dialog.startScan();
    return gallery::save(&dialog, out, QStringLiteral("integrity_scanning.png")) && ok;
}

// The report lists damaged files, which are mended behind the dialog's back before "补全" runs.
bool shootNothingToRepair(const QString& gameDir, const QDir& out)
{
    Fixture fixture(0);
    Config& config = Config::instance();
    config.gameDir = gameDir;
    config.javaPath.clear();
    if (!fixture.layOut(gameDir, true))
        return false;
    IntegrityDialog dialog(nullptr, QStringLiteral("1.20.4"));
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    if (!pageview::waitFor([&] { return !dialog.rowTexts().isEmpty() && !dialog.isScanning(); }, 20000))
        return false;
    if (!pageview::writeFile(gameDir + "/versions/1.20.4/1.20.4.jar", fixture.client) ||
        !pageview::writeFile(gameDir + '/' + kLibraryFile, fixture.library))
        return false;
    dialog.startRepair();
    return pageview::waitFor([&] { return dialog.statusText() == QStringLiteral("没有需要补全的文件"); }, 20000) &&
           pageview::shoot(&dialog, kDialogSize, out, QStringLiteral("integrity_nothing.png"));
}

bool shootRepairing(const QString& gameDir, const QDir& out)
{
    Fixture fixture(120 * 1024);
    Config& config = Config::instance();
    config.gameDir = gameDir;
    config.javaPath.clear();
    if (!fixture.layOut(gameDir, true))
        return false;
    IntegrityDialog dialog(nullptr, QStringLiteral("1.20.4"));
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    if (!pageview::waitFor([&] { return !dialog.rowTexts().isEmpty() && !dialog.isScanning(); }, 20000))
        return false;
    dialog.startRepair();
    if (!pageview::waitFor([&] { return dialog.statusText().startsWith(QStringLiteral("正在补全：")); }, 20000))
        return false;
    // Some bytes in, so that the bar shows a share.
    auto* bar = dialog.findChild<SmoothBar*>();
    pageview::waitFor([bar] { return bar->targetFraction() > 0.3; }, 20000);
    return pageview::shoot(&dialog, kDialogSize, out, QStringLiteral("integrity_repairing.png"), 300);
}

bool renderIntegritySet(const QDir& out)
{
    const QString base = pageview::gameDir();
    const QString savedGameDir = Config::instance().gameDir;
    const QString savedJavaPath = Config::instance().javaPath;
    bool ok = shootReport(base + "/integrity-findings", true, base + "/jdk-17/bin/java", out,
                          QStringLiteral("integrity_findings.png"));
    ok = shootReport(base + "/integrity-clean", false, QString(), out, QStringLiteral("integrity_clean.png")) && ok;
    ok = shootRepairing(base + "/integrity-repairing", out) && ok;
    ok = shootIdleAndScanning(base + "/integrity-scanning", out) && ok;
    ok = shootNothingToRepair(base + "/integrity-nothing", out) && ok;
    Config::instance().gameDir = savedGameDir;
    Config::instance().javaPath = savedJavaPath;
    return ok;
}

QWidget* showIntegrityDialog()
{
    return new IntegrityDialog(nullptr, Config::instance().lastVersion);
}

const bool registered = pageview::addSet({QStringLiteral("integrity"), renderIntegritySet, showIntegrityDialog});

} // namespace
