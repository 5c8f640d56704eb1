// The versions page: 70 installed folders beside a cached catalogue, the same list searched and
// filtered and scrolled to its "加载更多版本", an install under way from the local game rig (one
// library served slowly), and a first run without a catalogue: while it loads and once it failed.

#include "GameRig.h"
#include "PageView.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "versions/VersionManager.h"
#include "versions/VersionsPage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

const QSize kPageSize(1040, 720);

bool writeVersion(const QString& gameDir, const QString& id, const QString& type)
{
    return pageview::writeFile(gameDir + "/versions/" + id + '/' + id + ".json",
                     QJsonDocument(QJsonObject{{"id", id}, {"type", type}, {"releaseTime", "2024-04-23T12:00:00+00:00"}})
                         .toJson());
}

// Seventy folders of every kind, and a catalogue of releases and snapshots going back in time.
bool layOutList(const QString& gameDir)
{
    bool ok = writeVersion(gameDir, "1.20.4", "release") && writeVersion(gameDir, "1.20.4-fabric-0.15.11", "fabric")
              && writeVersion(gameDir, "1.20.1-quilt-0.26.0", "quilt")
              && writeVersion(gameDir, "1.20.1-forge-47.2.0", "forge")
              && writeVersion(gameDir, "1.12.2-legacyfabric-0.15.7", "legacyfabric")
              && writeVersion(gameDir, "24w14a", "snapshot");
    for (int i = 0; i < 64; ++i)
        ok = writeVersion(gameDir, QStringLiteral("整合包-%1").arg(i + 1, 2, 10, QLatin1Char('0')), "release") && ok;
    QJsonArray versions;
    QDateTime time = QDateTime::fromString("2024-06-13T08:24:03+00:00", Qt::ISODate);
    for (int minor = 21; minor >= 0; --minor) {
        for (int patch = 6; patch >= 0; --patch) {
            const QString id = patch == 0 ? QStringLiteral("1.%1").arg(minor) : QStringLiteral("1.%1.%2").arg(minor).arg(patch);
            versions.append(QJsonObject{{"id", id}, {"type", "release"}, {"releaseTime", time.toString(Qt::ISODate)}});
            time = time.addDays(-19);
            if (patch % 3 == 0) {
                versions.append(QJsonObject{{"id", QStringLiteral("%1-pre%2").arg(id).arg(patch + 1)},
                                            {"type", "snapshot"},
                                            {"releaseTime", time.toString(Qt::ISODate)}});
                time = time.addDays(-6);
            }
        }
    }
    return pageview::writeFile(gameDir + "/versions/version_manifest_v2.json",
                     QJsonDocument(QJsonObject{{"versions", versions}}).toJson())
           && ok;
}

bool shootList(const QString& gameDir, const QDir& out)
{
    // The loader card lists Fabric for the first release of the catalogue.
    TestHttpServer fabricMeta;
    fabricMeta.setBody("/v2/versions/loader/1.21.6", R"([{"loader":{"version":"0.16.0"}},{"loader":{"version":"0.15.11"}}])");
    Endpoints::setBase(QStringLiteral("fabricMeta"), fabricMeta.baseUrl());
    Config& config = Config::instance();
    config.gameDir = gameDir;
    config.lastVersion = QStringLiteral("1.20.4-fabric-0.15.11");
    if (!layOutList(gameDir))
        return false;
    VersionsPage page(nullptr);
    bool ok = pageview::shoot(&page, kPageSize, out, QStringLiteral("versions_list.png"));
    page.findChild<QLineEdit*>(QStringLiteral("verSearch"))->setText(QStringLiteral("1.20"));
    page.findChild<VokComboBox*>()->setCurrentIndex(1);
    ok = pageview::shoot(&page, kPageSize, out, QStringLiteral("versions_filtered.png")) && ok;
    page.findChild<QLineEdit*>(QStringLiteral("verSearch"))->clear();
    page.findChild<VokComboBox*>()->setCurrentIndex(0);
    // Down to the end of the list once its new rows are laid out.
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    pageview::waitFor(
        [&] {
            bar->setValue(bar->maximum());
            const auto buttons = page.findChildren<VokButton*>();
            return std::any_of(buttons.begin(), buttons.end(), [](VokButton* button) {
                return button->text() == QStringLiteral("加载更多版本") && !button->visibleRegion().isEmpty();
            });
        },
        5000);
    ok = page.offersMore() && pageview::shoot(&page, kPageSize, out, QStringLiteral("versions_more.png")) && ok;
    QThreadPool::globalInstance()->waitForDone(30000);
    return ok;
}

// A fresh game directory without a cached catalogue. With hang set the catalogue server takes the
// request and never answers, so the page is caught loading; without it nothing listens and the
// fetch fails at once, as it does offline.
bool shootFirstRun(const QString& gameDir, const QDir& out, bool hang)
{
    QThreadPool::globalInstance()->waitForDone(60000); // no catalogue fetch of an earlier state may answer
    Config& config = Config::instance();
    config.gameDir = gameDir;
    config.lastVersion.clear();
    QDir().mkpath(gameDir);
    auto catalogue = std::make_unique<TestHttpServer>();
    if (hang) {
        TestHttpServer::Route route;
        route.body = QByteArray(4096, ' '); // announced, never sent
        route.hangAfterBytes = 0;
        catalogue->setRoute("/mc/game/version_manifest_v2.json", route);
        Endpoints::setBase(QStringLiteral("bmclapi"), catalogue->baseUrl());
    }
    bool ok = false;
    {
        VersionsPage page(nullptr);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(kPageSize);
        page.show();
        page.refresh();
        if (hang) {
            ok = page.isFetching() && pageview::shoot(&page, kPageSize, out, QStringLiteral("versions_loading.png"));
        } else {
            ok = pageview::waitFor([&] { return !page.isFetching(); }, 30000) &&
                 pageview::shoot(&page, kPageSize, out, QStringLiteral("versions_offline.png"));
        }
    }
    catalogue.reset(); // the hanging request ends with the server
    QThreadPool::globalInstance()->waitForDone(60000);
    Endpoints::reset();
    Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
    return ok;
}

bool shootInstalling(const QString& gameDir, const QDir& out)
{
    GameRig rig;
    if (!rig.isReady()) {
        qWarning("pageview: the game rig is not ready: %s", qPrintable(rig.error()));
        return false;
    }
    rig.applyEndpoints();
    Config& config = Config::instance();
    config.gameDir = gameDir;
    config.lastVersion = QStringLiteral("1.12.2");
    const QString slowFile = QStringLiteral("libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar");
    rig.throttleFile(slowFile, 128);
    if (!pageview::writeFile(gameDir + "/versions/version_manifest_v2.json", rig.catalogueBytes())
        || !writeVersion(gameDir, "1.12.2", "release"))
        return false;

    VersionsPage page(nullptr);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(kPageSize);
    page.show();
    auto* install = page.findChild<VokButton*>(QStringLiteral("installVer_1.20.4"));
    if (!install)
        return false;
    install->click();
    bool ok = pageview::waitFor([&] { return page.statusText().startsWith(QStringLiteral("多线程下载中 ")); }, 30000)
              && pageview::shoot(&page, kPageSize, out, QStringLiteral("versions_installing.png"), 600);
    rig.restoreFile(slowFile);
    ok = pageview::waitFor([] { return !VersionManager::instance().isBusy(); }, 60000) && ok;
    return ok;
}

bool renderVersionsSet(const QDir& out)
{
    const QString base = pageview::gameDir();
    const QString savedGameDir = Config::instance().gameDir;
    const QString savedVersion = Config::instance().lastVersion;
    bool ok = shootList(base + "/versions-list", out);
    ok = shootInstalling(base + "/versions-installing", out) && ok;
    ok = shootFirstRun(base + "/versions-loading", out, true) && ok;
    ok = shootFirstRun(base + "/versions-offline", out, false) && ok;
    Endpoints::reset();
    Config::instance().gameDir = savedGameDir;
    Config::instance().lastVersion = savedVersion;
    return ok;
}

QWidget* showVersionsPage()
{
    return pageview::sized(new VersionsPage(nullptr), kPageSize);
}

const bool registered = pageview::addSet({QStringLiteral("versions"), renderVersionsSet, showVersionsPage});

} // namespace
