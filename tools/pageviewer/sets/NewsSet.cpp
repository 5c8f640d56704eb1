// The news card of the home page over a local feed in the service's real shape, with pictures:
// the list, one entry's detail page, and the error panel when the service is down.

#include "PageView.h"

#include "NewsFixture.h"
#include "TestHttpServer.h"
#include "app/Endpoints.h"
#include "launch/HomeNews.h"

#include <QDir>
#include <QEventLoop>
#include <QSize>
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

bool renderNewsSet(const QDir& out)
{
    TestHttpServer server;
    newsfixture::serve(server);
    Endpoints::setBase(QStringLiteral("gameNews"), server.baseUrl());
    std::unique_ptr<HomeNews> card(new HomeNews(nullptr));
    card->refresh();
    if (!waitFor([&] { return !card->isFetching() && !card->items().isEmpty(); }, 20000))
        return false;
    bool ok = pageview::shoot(card.get(), kCardSize, out, QStringLiteral("news_list.png"), 900);

    card->openDetail(2);
    ok = pageview::shoot(card.get(), kCardSize, out, QStringLiteral("news_detail.png"), 900) && ok;

    Endpoints::setBase(QStringLiteral("gameNews"), QStringLiteral("http://127.0.0.1:1"));
    card->showList();
    card->refresh();
    waitFor([&] { return !card->isFetching(); }, 20000);
    ok = pageview::shoot(card.get(), kCardSize, out, QStringLiteral("news_error.png")) && ok;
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
