// The loader card of the versions page: a Fabric list shown, a list still loading ("安装" then
// says "请选择版本"), a list that could not be fetched, and an install that first installs the
// game version ("正在先安装原版 …"). A local server stands in for the metadata services.

#include "PageView.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "versions/VersionManager.h"
#include "versions/VersionsPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QThreadPool>

#include <memory>

namespace {

const QSize kPageSize(1040, 720);

// versionsUrl: where the catalogue says each version's JSON lies.
bool writeCatalogue(const QString& gameDir, const QString& versionsUrl)
{
    QJsonArray versions;
    for (const char* id : {"1.21", "24w14a", "1.20.6", "1.20.4", "1.20.1", "1.19.4", "1.18.2", "1.16.5", "1.12.2"})
        versions.append(QJsonObject{{"id", id},
                                    {"type", QByteArray(id).contains('w') ? "snapshot" : "release"},
                                    {"url", QString(versionsUrl + '/' + QLatin1String(id) + ".json")},
                                    {"releaseTime", "2024-04-23T12:00:00+00:00"}});
    return pageview::writeFile(gameDir + "/versions/version_manifest_v2.json",
                               QJsonDocument(QJsonObject{{"versions", versions}}).toJson());
}

QByteArray fabricList()
{
    QJsonArray list;
    for (const char* version : {"0.16.0", "0.15.11", "0.15.10", "0.15.9", "0.14.25"})
        list.append(QJsonObject{{"loader", QJsonObject{{"version", version}}}});
    return QJsonDocument(list).toJson();
}

VokComboBox* loaderBox(VersionsPage& page)
{
    for (VokComboBox* combo : page.findChildren<VokComboBox*>()) {
        if (combo->toolTip() == QStringLiteral("加载器版本"))
            return combo;
    }
    return nullptr;
}

VokButton* installButton(VersionsPage& page)
{
    for (VokButton* button : page.findChildren<VokButton*>()) {
        if (button->text() == QStringLiteral("安装"))
            return button;
    }
    return nullptr;
}

// One state: the page over a server that answers the 1.20.4 list with route; with press set,
// "安装" is pressed once the list shows waitText and the shot waits for the status to start
// with pressedText. The game version's own JSON never comes, so a vanilla install stays pending.
bool shootState(const QString& gameDir, const TestHttpServer::Route& route, const QString& waitText, const QDir& out,
                const QString& fileName, const QString& pressedText = QString())
{
    auto server = std::make_unique<TestHttpServer>();
    server->setRoute("/v2/versions/loader/1.20.4", route);
    TestHttpServer::Route hang;
    hang.body = QByteArray(4096, ' '); // announced, never sent
    hang.hangAfterBytes = 0;
    server->setRoute("/v1/1.20.4.json", hang);
    Endpoints::setBase(QStringLiteral("fabricMeta"), server->baseUrl());
    Config::instance().gameDir = gameDir;
    Config::instance().lastVersion = QStringLiteral("1.20.4");
    bool ok = writeCatalogue(gameDir, server->url(QStringLiteral("/v1")));
    {
        VersionsPage page(nullptr);
        VokComboBox* loaders = loaderBox(page);
        ok = ok && loaders && pageview::waitFor([&] { return loaders->itemText(0) == waitText; }, 20000);
        if (ok && !pressedText.isEmpty()) {
            VokButton* install = installButton(page);
            ok = install != nullptr;
            if (ok) {
                install->click();
                ok = pageview::waitFor([&] { return page.loaderStatusText().startsWith(pressedText); }, 5000);
            }
        }
        ok = ok && pageview::shoot(&page, kPageSize, out, fileName);
    }
    // The page is gone; the server's end ends its requests, then the pool is waited for.
    server.reset();
    QThreadPool::globalInstance()->waitForDone(30000);
    pageview::waitFor([] { return !VersionManager::instance().isBusy(); }, 30000);
    return ok;
}

bool renderLoadersSet(const QDir& out)
{
    const QString base = pageview::gameDir();
    const QString savedGameDir = Config::instance().gameDir;
    const QString savedVersion = Config::instance().lastVersion;
    TestHttpServer::Route listed;
    listed.body = fabricList();
    bool ok = shootState(base + "/loaders", listed, QStringLiteral("0.16.0"), out,
                         QStringLiteral("loader_card_fabric.png"));
    TestHttpServer::Route stalled = listed;
    stalled.stallMs = 4000;
    ok = shootState(base + "/loaders", stalled, QStringLiteral("加载中…"), out,
                    QStringLiteral("loader_card_loading.png"), QStringLiteral("请选择版本")) &&
         ok;
    TestHttpServer::Route missing;
    missing.status = 404;
    ok = shootState(base + "/loaders", missing, QStringLiteral("获取失败"), out, QStringLiteral("loader_card_failed.png"))
         && ok;
    ok = shootState(base + "/loaders", listed, QStringLiteral("0.16.0"), out,
                    QStringLiteral("loader_card_vanilla_first.png"), QStringLiteral("正在先安装原版 ")) &&
         ok;
    Endpoints::reset();
    Config::instance().gameDir = savedGameDir;
    Config::instance().lastVersion = savedVersion;
    return ok;
}

QWidget* showLoaderCard()
{
    return pageview::sized(new VersionsPage(nullptr), kPageSize);
}

const bool registered = pageview::addSet({QStringLiteral("loaders"), renderLoadersSet, showLoaderCard});

} // namespace
