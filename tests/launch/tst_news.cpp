/*
 * Tests the news card from the raw feeds up to the widgets. A local HTTP server stands in for the
 * two news feeds, the pictures and the translation services, and the early tests call the feed,
 * link and picture functions directly. The later ones build a HomeNews card, give it entries
 * through parseFeed() or a fetch, and read the labels and buttons back by object name. Endpoints,
 * Config and the picture cache are shared by the whole process, so a test that changes an endpoint
 * has to put it back for the next one.
 */
#include "launch/HomeNews.h"
#include "launch/NewsFeed.h"
#include "launch/NewsImageCache.h"

#include "FakeTranslator.h"
#include "NewsFixture.h"
#include "TestHttpServer.h"
#include "app/Config.h"
#include "app/Endpoints.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

class HomeNewsTest : public QObject
{
    Q_OBJECT

private:
    // Has to be declared before the translator, which receives it in its initializer; members are
    // constructed in declaration order.
    TestHttpServer m_server;
    // The detail page translates what it opens: every translator points here.
    FakeTranslator m_translator{m_server};

    // Collects the text of the labels with this object name, leaving out empty ones. The tests
    // compare the result with the item order, so the order of the child widgets matters.
    static QStringList labelTexts(const HomeNews& card, const QString& name)
    {
        QStringList texts;
        for (const QLabel* label : card.findChildren<QLabel*>(name)) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    }

private slots:
    void initTestCase()
    {
        // QtTest runs this slot once before all the others, so they can rely on the fixture being
        // served and the endpoints being set.
        newsfixture::serve(m_server);
        Endpoints::setBase(QStringLiteral("gameNews"), m_server.baseUrl());
        Endpoints::setBase(QStringLiteral("gameSite"), QStringLiteral("https://www.minecraft.net"));
        m_translator.pointEndpoints();
    }

    void mergeOrdersAndDeduplicates()
    {
        // Read on their own in the two tests below, the feeds give three items each; merged they
        // give four, so repeated entries have been dropped.
        const QByteArray merged = news::fetchFeed();
        const QVector<NewsItem> items = news::parseFeed(merged);
        QStringList titles;
        for (const NewsItem& item : items)
            titles << item.title;
        // Dates compare as text: the non-ISO date sorts above the ISO ones.
        QCOMPARE(titles, (QStringList{QStringLiteral("社区活动：冬季建筑大赛"),
                                      QStringLiteral("Minecraft 1.21.5 Pre-Release 1"),
                                      QStringLiteral("Minecraft Java 版 1.21.4 正式发布"),
                                      QStringLiteral("Caves & Cliffs: the 'final' chapter - a look back")}));
        QCOMPARE(items[0].date, QStringLiteral("Winter 2026"));
        QCOMPARE(items[0].text, QStringLiteral("提交你的冬季作品，赢取游戏内披风。"));
        QCOMPARE(items[1].tag, QStringLiteral("snapshot"));
        QCOMPARE(items[1].image, m_server.url("/img/patch.png"));
        QCOMPARE(items[2].id, QStringLiteral("shared-1"));
        QCOMPARE(items[2].image, m_server.url("/img/garden.png"));
        // The expected text has plain double quotes. The literal is written with curly ones, which
        // are swapped here before the comparison.
        QCOMPARE(items[2].text, QStringLiteral("“苍园觉醒”带来了嘎枝、苍白橡木与新的音乐。 快去看看吧！")
                                    .replace(QChar(0x201C), '"')
                                    .replace(QChar(0x201D), '"'));
        // An entry without an id is still kept, and its id stays empty.
        QCOMPARE(items[3].id, QString());
        QCOMPARE(items[3].link, QStringLiteral("https://www.minecraft.net/en-us/article/caves-cliffs-look-back"));
        QCOMPARE(items[3].tag, QStringLiteral("insider"));
    }

    void oneFeedDownStillShowsTheOther()
    {
        TestHttpServer half;
        half.setBody("/v2/news.json", newsfixture::newsFeed());
        half.setBody("/v2/javaPatchNotes.json", "gone", 500);
        Endpoints::setBase(QStringLiteral("gameNews"), half.baseUrl());
        const QVector<NewsItem> items = news::parseFeed(news::fetchFeed());
        // The endpoint is restored before the checks because a failing QCOMPARE leaves the
        // function at once. Later tests would otherwise ask a server that no longer exists.
        Endpoints::setBase(QStringLiteral("gameNews"), m_server.baseUrl());
        QCOMPARE(items.size(), 3);
        QCOMPARE(half.requestCount("/v2/javaPatchNotes.json"), 2); // one retry
    }

    void localFileIsReadAsItStands()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("feed.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(newsfixture::patchNotes());
        file.close();
        // While this variable names a readable file, fetchFeed() returns that file's bytes
        // unchanged. It is unset before the first check, so a failure cannot pass it on to later
        // tests.
        qputenv("DOSK_NEWS_FILE", QFile::encodeName(path));
        m_server.clearRequests();
        const QByteArray raw = news::fetchFeed();
        qunsetenv("DOSK_NEWS_FILE");
        QCOMPARE(raw, newsfixture::patchNotes());
        // The request log was cleared just before the fetch, so zero shows that the local file
        // replaced the network and was not merged with it.
        QCOMPARE(m_server.requestCount("/v2/news.json"), 0);
        // A raw file is neither sorted nor de-duplicated.
        const QVector<NewsItem> items = news::parseFeed(raw);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].title, QStringLiteral("Minecraft 1.21.4 (older copy)"));
        QCOMPARE(items[0].link, news::newsPage());
        QCOMPARE(items[0].image, m_server.url("/img/patch.png"));

        // A path that cannot be read does not give an empty feed: the fetch falls back to the
        // network.
        qputenv("DOSK_NEWS_FILE", QFile::encodeName(dir.filePath("missing.json")));
        const QByteArray network = news::fetchFeed();
        qunsetenv("DOSK_NEWS_FILE");
        QVERIFY(network.contains("shared-1"));
    }

    // A link is opened as given only if it is absolute, uses http or https and names a host.
    // Anything else leads to the news page, and a relative path is not resolved against the site.
    void linkRule_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        const QString fallback = QStringLiteral("https://www.minecraft.net/zh-hans/news");
        QTest::newRow("https") << "https://www.minecraft.net/zh-hans/article/x" << "https://www.minecraft.net/zh-hans/article/x";
        QTest::newRow("http") << "http://example.com/a?b=1" << "http://example.com/a?b=1";
        // QUrl turns the scheme into lower case, which is why the expected link differs from the
        // input.
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << "https://example.com/";
        QTest::newRow("file") << "file:///etc/passwd" << fallback;
        QTest::newRow("custom scheme") << "ms-settings:privacy" << fallback;
        QTest::newRow("javascript") << "javascript:alert(1)" << fallback;
        QTest::newRow("relative") << "/zh-hans/article/x" << fallback;
        QTest::newRow("no host") << "https:///x" << fallback;
        QTest::newRow("empty") << "" << fallback;
    }

    void linkRule()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QCOMPARE(news::safeLink(link).toString(), opened);
    }

    void onePictureDownloadServesEveryWaiter()
    {
        // The cache outlives each test, so the count of one download relies on no earlier slot
        // having requested this picture.
        m_server.clearRequests();
        const QString url = m_server.url("/img/caves.png");
        QList<QSize> delivered;
        NewsImageCache& cache = NewsImageCache::instance();
        cache.request(url, NewsImageCache::kThumbWidth, [&](const QPixmap& p) { delivered << p.size(); });
        cache.request(url, NewsImageCache::kThumbWidth, [&](const QPixmap& p) { delivered << p.size(); });
        cache.request(url, NewsImageCache::kDetailWidth, [&](const QPixmap& p) { delivered << p.size(); });
        QTRY_COMPARE(delivered.size(), 3);
        // The callbacks may arrive in any order, so the sizes are sorted by width before the
        // comparison.
        std::sort(delivered.begin(), delivered.end(), [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
        QCOMPARE(m_server.requestCount("/img/caves.png"), 1);
        // Each waiter gets the width it asked for with the height scaled along: 208 * 9 / 16 =
        // 117, and 760 * 9 / 16 = 427.5, which is rounded to 428.
        QCOMPARE(delivered, (QList<QSize>{QSize(208, 117), QSize(208, 117), QSize(760, 428)}));
        // The cached copy has the detail width, so one entry can serve both widths.
        QCOMPARE(cache.cached(url).size(), QSize(760, 428));

        // Cached: answered at once, without a request.
        bool immediate = false;
        cache.request(url, NewsImageCache::kThumbWidth, [&](const QPixmap&) { immediate = true; });
        QVERIFY(immediate);
        QCOMPARE(m_server.requestCount("/img/caves.png"), 1);

        // A picture narrower than the width asked for keeps its own width.
        QSize small;
        cache.request(m_server.url("/img/garden-small.png"), NewsImageCache::kDetailWidth,
                      [&](const QPixmap& p) { small = p.size(); });
        QTRY_COMPARE(small, QSize(320, 180));
    }

    void onlyWebPicturesAreFetched()
    {
        QTemporaryDir dir;
        const QString local = dir.filePath("x.png");
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is a real picture, so a missing callback means that the file URL was turned
        // down and not that decoding failed.
        file.write(newsfixture::png(Qt::red, 4, 4));
        file.close();
        bool called = false;
        NewsImageCache::instance().request(QUrl::fromLocalFile(local).toString(), 208, [&](const QPixmap&) { called = true; });
        // One pass of the event loop gives a queued callback the chance to run before its absence
        // is checked.
        QTest::qWait(0);
        QVERIFY(!called);
        QVERIFY(NewsImageCache::instance().cached(QUrl::fromLocalFile(local).toString()).isNull());
    }

    void failedPictureDropsItsWaiters()
    {
        m_server.setBody("/img/broken.png", "not a picture");
        int calls = 0;
        NewsImageCache::instance().request(m_server.url("/img/broken.png"), 208, [&](const QPixmap&) { ++calls; });
        QTRY_COMPARE(m_server.requestCount("/img/broken.png"), 1);
        // The request count rises as soon as the server is asked. The extra wait gives the reply
        // time to reach the cache and fail to decode, since a callback that never comes cannot be
        // waited for.
        QTest::qWait(50);
        QCOMPARE(calls, 0);
    }

    void detailEscapesFeedText()
    {
        NewsItem item;
        item.title = QStringLiteral("<b>粗体</b> & <img src=x>");
        // The line break has to turn into a real <br> while the tags around it become plain text.
        // That works only if the text is escaped first and the breaks are inserted afterwards.
        item.text = QStringLiteral("第一行\n<a href='file:///etc'>第二行</a>");
        item.date = QStringLiteral("2026-12-03");
        item.tag = QStringLiteral("<i>News</i>");
        // The link ends up inside a quoted href attribute, so its quotes must be escaped too, or
        // the attribute would end early.
        item.link = QStringLiteral("https://example.com/?a=1&b=\"2\"");
        const QString html = news::detailHtml(item, false, QStringLiteral("Noto Sans"), QString(), 0);
        QVERIFY(html.contains(QStringLiteral("<h1>&lt;b&gt;粗体&lt;/b&gt; &amp; &lt;img src=x&gt;</h1>")));
        QVERIFY(html.contains(QStringLiteral("第一行<br>&lt;a href='file:///etc'&gt;第二行&lt;/a&gt;")));
        QVERIFY(html.contains(QStringLiteral("&lt;i&gt;News&lt;/i&gt;")));
        QVERIFY(html.contains(QStringLiteral("href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\"")));
        QVERIFY(html.contains(QStringLiteral("在 www.minecraft.net 上查看原文")));
        QVERIFY(!html.contains(QStringLiteral("<img")));
    }

    void cardShowsTheListAndTheDetail()
    {
        HomeNews card(nullptr);
        card.resize(620, 480);
        card.show();
        // Showing the card starts the fetch, and the items appear only once the event loop has
        // handled the replies.
        QTRY_VERIFY(!card.items().isEmpty());
        QCOMPARE(card.findChild<QLabel*>()->text(), QStringLiteral("Minecraft 新闻"));
        QCOMPARE(labelTexts(card, "newsTitle").size(), 4);
        auto* toggle = card.findChild<QPushButton*>("newsTranslate");
        QVERIFY(toggle && toggle->isEnabled() && toggle->isCheckable());

        // Index 2 is the 1.21.4 entry of the merged list, so its title and garden.png are expected
        // on the detail page.
        card.openDetail(2);
        auto* stack = card.findChild<QStackedWidget*>();
        QCOMPARE(stack->currentIndex(), 1);
        auto* browser = card.findChild<QTextBrowser*>();
        // With this off, the browser does not pass clicked links to the desktop by itself.
        QVERIFY(!browser->openExternalLinks());
        // The picture may arrive after the page has opened, so the check is repeated until its
        // address shows up in the document.
        QTRY_VERIFY(browser->toHtml().contains(m_server.url("/img/garden.png")));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Minecraft Java 版 1.21.4 正式发布")));
        card.showList();
        QCOMPARE(stack->currentIndex(), 0);
        // -1 means that no item is open; returning to the list must clear the index as well as
        // switch the page.
        QCOMPARE(card.currentIndex(), -1);
    }

    void translateToggleShowsTranslatedTitles()
    {
        FakeTranslator& translator = m_translator;
        translator.reset();
        Config::instance().freeEngine = 1;
        Config::instance().newsTranslate = false;
        HomeNews card(nullptr);
        // The entries come from parseFeed() below, so the card should not fetch a feed of its own.
        card.setActive(false);
        card.resize(620, 480);
        card.show();
        QJsonArray entries;
        for (const QString& title : QStringList{"Caves & Cliffs recap", "A new snapshot", "Trails and tales"})
            entries.append(QJsonObject{{"id", title}, {"title", title}, {"text", QString(title + " in detail")}});
        card.parseFeed(QJsonDocument(QJsonObject{{"entries", entries}}).toJson());
        QStringList originals, translated;
        // The expected titles are taken from the card's items and not from the input, so the test
        // does not depend on how the card orders them. The translations must be registered before
        // the click that requests them.
        for (const NewsItem& item : card.items()) {
            originals << item.title;
            translated << QStringLiteral("译：") + item.title;
            translator.setTranslation(item.title, translated.last());
        }
        QCOMPARE(labelTexts(card, "newsTitle"), originals);

        auto* toggle = card.findChild<QPushButton*>("newsTranslate");
        toggle->click();
        QVERIFY(Config::instance().newsTranslate);
        // The switch has to reach the configuration file at once, not just the object in memory.
        QFile saved(configPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(saved.readAll()).object().value("newsTranslate").toBool(), true);
        QTRY_COMPARE(labelTexts(card, "newsTitle"), translated);
        QVERIFY(toggle->isEnabled());
        QCOMPARE(translator.callOrder().first(), QStringLiteral("google")); // the engine setting was used
        qInfo("translated titles: %s", qPrintable(labelTexts(card, "newsTitle").join(" | ")));

        toggle->click();
        QVERIFY(!Config::instance().newsTranslate);
        // Switching back shows the original titles again, so translating must not overwrite them
        // in the items.
        QTRY_COMPARE(labelTexts(card, "newsTitle"), originals);
    }

    void lateTranslationOfAnOlderListIsDropped()
    {
        FakeTranslator& translator = m_translator;
        translator.reset();
        // The delay keeps the answer for the first list on its way while the second list is set.
        // It has to come after reset(), which prepares the fake translator for this test.
        translator.setDelayMs(400);
        Config::instance().freeEngine = 3;
        Config::instance().newsTranslate = true;
        HomeNews card(nullptr);
        card.setActive(false);
        const auto feed = [](const QString& title) {
            return QJsonDocument(QJsonObject{{"entries", QJsonArray{QJsonObject{{"id", title}, {"title", title}}}}})
                .toJson();
        };
        card.parseFeed(feed("Old news"));
        card.parseFeed(feed("New news"));
        // Only the new list may appear, with the prefix from the fake translator. The item keeps
        // its untranslated title, since the translation belongs to the label.
        QTRY_COMPARE(labelTexts(card, "newsTitle"), QStringList{"M:New news"});
        QCOMPARE(card.items().size(), 1);
        QCOMPARE(card.items().first().title, QStringLiteral("New news"));
        // Config and the fake translator are shared with the slots that follow, which expect no
        // translation and no delay.
        Config::instance().newsTranslate = false;
        Config::instance().freeEngine = 0;
        translator.reset();
    }

    void longFeedShowsMore()
    {
        QJsonArray entries;
        // Each entry has its own id, so none can be dropped as a duplicate and exactly 100 remain.
        for (int i = 0; i < 100; ++i)
            entries.append(QJsonObject{{"id", QString::number(i)}, {"title", QStringLiteral("第 %1 条").arg(i)},
                                       {"date", "2026-01-01"}});
        HomeNews card(nullptr);
        card.setActive(false);
        card.parseFeed(QJsonDocument(QJsonObject{{"entries", entries}}).toJson());
        QCOMPARE(card.findChildren<QLabel*>("newsTitle").size(), 40);
        auto* more = card.findChild<QPushButton*>("newsMore");
        QVERIFY(more);
        // The first 40 of 100 are shown, which leaves 60. One click adds all of those and not just
        // another 40, so the count goes straight to 100 and the button disappears.
        QCOMPARE(more->text(), QStringLiteral("显示更多（还有 60 条）"));
        more->click();
        QTRY_COMPARE(card.findChildren<QLabel*>("newsTitle").size(), 100);
        QTRY_VERIFY(!card.findChild<QPushButton*>("newsMore"));
    }

    void errorPanel_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<QString>("message");
        QTest::newRow("server down") << true << QStringLiteral("无法连接 www.minecraft.net");
        QTest::newRow("empty feed") << false << QStringLiteral("暂无新闻");
    }

    void errorPanel()
    {
        QFETCH(bool, serverDown);
        QFETCH(QString, message);
        TestHttpServer empty;
        // An entry with neither title nor id does not count as news, so both feeds together are
        // treated as empty.
        empty.setBody("/v2/news.json", R"({"entries":[{"title":"","id":""}]})");
        empty.setBody("/v2/javaPatchNotes.json", R"({"entries":[]})");
        // No server is expected on port 1 of the local machine, so the connection fails quickly
        // without using the network.
        Endpoints::setBase(QStringLiteral("gameNews"),
                           serverDown ? QStringLiteral("http://127.0.0.1:1") : empty.baseUrl());
        HomeNews card(nullptr);
        // The card is not shown in this test, so the fetch is started by hand. The endpoint may be
        // restored only after it has finished, because the replies must come from the address set
        // above.
        card.refresh();
        QTRY_VERIFY(!card.isFetching());
        Endpoints::setBase(QStringLiteral("gameNews"), m_server.baseUrl());
        QCOMPARE(labelTexts(card, "newsErrorText"), QStringList{message});
        auto* retry = card.findChild<QWidget*>("newsRetry");
        QVERIFY(retry);
        QVERIFY(card.findChildren<QLabel*>("newsTitle").isEmpty());
        // The hint is looked up by its text among all labels of the card, and it is expected for
        // an empty feed as well as for a failed connection.
        bool hintShown = false;
        for (const QLabel* label : card.findChildren<QLabel*>())
            hintShown = hintShown || label->text() == QStringLiteral("检查网络或代理后重试");
        QVERIFY(hintShown);
    }
};

// Widgets and pixmaps need a full QApplication, so the variant without a GUI cannot be used here.
QTEST_MAIN(HomeNewsTest)
#include "tst_news.moc"
