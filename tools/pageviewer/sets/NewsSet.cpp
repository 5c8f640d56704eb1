// The news card of the home page over a local feed in the service's real shape, with pictures:
// the list, the list translated by the (faked) free translators, one entry's detail page, the
// error panel when the service is down, the card while the feed is on its way, and an empty feed.

#include "PageView.h"

#include "FakeTranslator.h"
#include "NewsFixture.h"
#include "TestHttpServer.h"
#include "app/Config.h"
#include "app/Endpoints.h"
#include "launch/HomeNews.h"

#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

const QSize kCardSize(640, 520);

// Runs the event loop until done() holds or ms passed.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// A fresh card over a feed server that takes the request and never answers (hang), or that
// answers with feeds holding no entry.
bool shootFeedState(const QDir& out, bool hang, const QString& fileName)
{
    auto server = std::make_unique<TestHttpServer>();
    TestHttpServer::Route route;
    if (hang) {
        route.body = QByteArray(4096, ' '); // announced, never sent
        route.hangAfterBytes = 0;
    } else {
        route.body = R"({"version":1,"entries":[]})";
    }
    server->setRoute("/v2/news.json", route);
    server->setRoute("/v2/javaPatchNotes.json", route);
    Endpoints::setBase(QStringLiteral("gameNews"), server->baseUrl());
    bool ok = false;
    {
        HomeNews card(nullptr);
        card.refresh();
        ok = (hang ? card.isFetching() : waitFor([&] { return !card.isFetching(); }, 20000)) &&
             pageview::shoot(&card, kCardSize, out, fileName, 900);
    }
    server.reset(); // a hanging request ends with its server
    QThreadPool::globalInstance()->waitForDone(30000);
    return ok;
}

bool renderNewsSet(const QDir& out)
{
    TestHttpServer server;
    newsfixture::serve(server);
    FakeTranslator translator(server);
    translator.pointEndpoints();
    Endpoints::setBase(QStringLiteral("gameNews"), server.baseUrl());
    Config::instance().newsTranslate = false;
    std::unique_ptr<HomeNews> card(new HomeNews(nullptr));
    card->refresh();
    if (!waitFor([&] { return !card->isFetching() && !card->items().isEmpty(); }, 20000))
        return false;
    bool ok = pageview::shoot(card.get(), kCardSize, out, QStringLiteral("news_list.png"), 900);

    // The translator's answers: the English titles in Chinese, every text marked as translated.
    const QList<QPair<QString, QString>> chinese = {
        {QStringLiteral("Caves"), QStringLiteral("洞穴与山崖：回顾“最终”篇章")},
        {QStringLiteral("Pre-Release"), QStringLiteral("Minecraft 1.21.5 预发布版 1")}};
    for (const NewsItem& item : card->items()) {
        QString title = item.title;
        for (const auto& pair : chinese) {
            if (item.title.contains(pair.first))
                title = pair.second;
        }
        translator.setTranslation(item.title, title);
        translator.setTranslation(item.text, QStringLiteral("（译文）") + item.text);
    }
    auto* toggle = card->findChild<QPushButton*>(QStringLiteral("newsTranslate"));
    toggle->click();
    waitFor([&] { return toggle->isEnabled(); }, 20000);
    ok = pageview::shoot(card.get(), kCardSize, out, QStringLiteral("news_translated.png"), 900) && ok;
    toggle->click();

    card->openDetail(2);
    ok = pageview::shoot(card.get(), kCardSize, out, QStringLiteral("news_detail.png"), 900) && ok;

    Endpoints::setBase(QStringLiteral("gameNews"), QStringLiteral("http://127.0.0.1:1"));
    card->showList();
    card->refresh();
    waitFor([&] { return !card->isFetching(); }, 20000);
    ok = pageview::shoot(card.get(), kCardSize, out, QStringLiteral("news_error.png")) && ok;
    card.reset();
    QThreadPool::globalInstance()->waitForDone(30000);
    ok = shootFeedState(out, true, QStringLiteral("news_loading.png")) && ok;
    ok = shootFeedState(out, false, QStringLiteral("news_empty.png")) && ok;
    Endpoints::reset();
    return ok;
}

// On screen: the card against the news service the endpoint table names (DOSK_ENDPOINTS).
QWidget* showNews()
{
    auto* card = new HomeNews(nullptr);
    card->resize(kCardSize);
    return card;
}

const bool registered = pageview::addSet({QStringLiteral("news"), renderNewsSet, showNews});

} // namespace
