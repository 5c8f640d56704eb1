// The mod center page against the fake Modrinth service: pages of results and
// further pages, replies that come late, the tabs and their filters, the search
// box's pause, the result cards, and installs through an answered version picker.
#include "ModService.h"

#include "app/Config.h"
#include "download/DownloadQueue.h"
#include "mods/ModCenterRules.h"
#include "mods/ModManager.h"
#include "mods/ModsPage.h"
#include "kit/Badge.h"
#include "kit/Card.h"
#include "kit/SmoothBar.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// Upper limit in milliseconds for waits on searches and installs; a wait ends as soon as its
// condition holds.
const int kWaitMs = 20000;

// A mod project "<id>" titled title, with one Fabric 1.20.1 version "<id>-v1" whose file is "<id>.jar".
FakeModrinth::Version addMod(FakeModrinth& fake, const QString& id, const QString& title,
                             const QStringList& categories = {"fabric"}, const QString& type = "mod")
{
    FakeModrinth::Project project;
    project.id = project.slug = id;
    project.title = title;
    project.type = type;
    project.description = QStringLiteral("About ") + title;
    project.author = QStringLiteral("someone");
    project.downloads = 12345;
    project.categories = categories;
    // Only the project is registered here. The version is returned unregistered so that a test can
    // change its files or dependencies first, and the caller has to pass it to addVersion()
    // itself.
    fake.addProject(project);
    FakeModrinth::Version version;
    version.id = id + QStringLiteral("-v1");
    version.projectId = id;
    version.number = QStringLiteral("1.0");
    version.gameVersions = QStringList{QStringLiteral("1.20.1")};
    version.loaders = QStringList{QStringLiteral("fabric")};
    // The extension follows the project type: "alpha" as a mod gives alpha.jar holding "alpha
    // bytes", while any other type gives alpha.zip.
    version.files = {{id + (type == QLatin1String("mod") ? QStringLiteral(".jar") : QStringLiteral(".zip")),
                      (id + QStringLiteral(" bytes")).toUtf8(), true}};
    return version;
}

void addMods(FakeModrinth& fake, int count)
{
    for (int i = 0; i < count; ++i) {
        // Pads the number to two digits, so 0 becomes m00 and 12 becomes m12. With equal widths, a
        // search for m01 cannot also match a longer id such as m010 while count stays at 100 or
        // below.
        const QString id = QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
        fake.addVersion(addMod(fake, id, QStringLiteral("Mod ") + id));
    }
}

// The cards in the grid now, in grid order (cards of an earlier grid may still wait for deletion).
QList<Card*> shownCards(const ModsPage& page)
{
    QList<Card*> cards;
    QLayout* grid = page.resultsScrollArea()->widget()->layout();
    for (int i = 0; i < grid->count(); ++i) {
        // The layout can also hold a plain label, such as the error text of a failed search, and
        // the cast skips it.
        if (auto* card = qobject_cast<Card*>(grid->itemAt(i)->widget()))
            cards << card;
    }
    return cards;
}

QString cardTitle(const Card* card)
{
    return card->findChild<QLabel*>(QStringLiteral("modTitle"))->text();
}

// Looks through the page's whole window, since toast cards need not be children of the page. The
// label text must match exactly.
bool windowShowsToast(QWidget* page, const QString& text)
{
    for (const QWidget* card : page->window()->findChildren<QWidget*>(QStringLiteral("toastCard"))) {
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text() == text)
                return true;
        }
    }
    return false;
}

// The offsets the searches since the last clearing asked for, each once (a failed request is asked again).
QStringList searchOffsets(FakeModrinth& fake)
{
    QStringList offsets;
    for (const FakeModrinth::Logged& request : fake.requests(QStringLiteral("/v2/search")))
        offsets << request.param(QStringLiteral("offset"));
    offsets.removeDuplicates();
    // Emptying the log makes each call report only what was asked since the previous one, so
    // calling this twice in a row gives an empty list the second time.
    fake.clearRequests();
    return offsets;
}

} // namespace

class ModsPageTest : public QObject
{
    Q_OBJECT

private:
    // Holds the fake service and the temporary game folder, renewed for every test and data row.
    std::unique_ptr<ModService> m_env;

    // A shown page whose first search has answered.
    std::unique_ptr<ModsPage> openPage()
    {
        auto page = std::make_unique<ModsPage>(nullptr);
        page->resize(1040, 720);
        page->show();
        // Showing the page starts its first search by itself, so tests can read results straight
        // after this returns.
        waitIdle(*page);
        return page;
    }
    static void waitIdle(const ModsPage& page) { QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), kWaitMs); }
    // Scrolls the results to their end, once the grid is laid out far enough to scroll.
    static void scrollToEnd(ModsPage& page)
    {
        QScrollBar* bar = page.resultsScrollArea()->verticalScrollBar();
        // Until the layout has run, the maximum is 0 and setting the bar to its end would change
        // nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        // A scroll bar reports only real changes of value. Going back to the top first makes the
        // jump to the end a change even when the bar already stood there, as after a failed
        // further page.
        bar->setValue(0);
        bar->setValue(bar->maximum());
    }

private slots:
    void init()
    {
        m_env = std::make_unique<ModService>();
        Config& config = Config::instance();
        // Config is one object for the whole process, so a version or loader set by an earlier
        // test would otherwise filter this test's searches.
        config.lastVersion.clear();
        config.lastLoader.clear();
    }
    void cleanup()
    {
        // The page installs through the shared ModManager, which outlives the test. Its running
        // job has to end before the service and folder it uses are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!ModManager::instance()->isInstalling(), kWaitMs);
        m_env.reset();
    }

    void furtherPages_data()
    {
        QTest::addColumn<int>("projects");
        QTest::addColumn<int>("announcedTotal"); // -1: the real count
        QTest::addColumn<int>("failStatus");     // the further page's answer, 200: fine
        QTest::addColumn<int>("resultsAfter");
        QTest::addColumn<bool>("moreAfter");
        QTest::addColumn<QString>("statusAfter");
        QTest::addColumn<QString>("nextOffset"); // what the next scroll to the end asks, empty: nothing
        // 30 projects with 24 to a page: the second page brings the last 6, 24 + 6 reaches the
        // total, and a further scroll asks nothing.
        QTest::newRow("last page") << 30 << -1 << 200 << 30 << false << "找到 30 个模组"
                                   << "";
        // The service announces 30 but has only 24, so the page at offset 24 comes back empty.
        // More is still expected because 24 is below 30, and the next request moves on to 48. The
        // offset thus advances by page size, not by results received, and the same empty page
        // isn't asked for again.
        QTest::newRow("empty page") << 24 << 30 << 200 << 24 << true << "找到 30 个模组"
                                    << "48";
        // A failed page keeps the 24 results and leaves the offset alone, so the next scroll to
        // the end asks for 24 again.
        QTest::newRow("failed page") << 30 << -1 << 503 << 24 << true << "加载更多失败：服务器出错，请稍后再试（HTTP 503）"
                                     << "24";
    }
    void furtherPages()
    {
        QFETCH(int, projects);
        QFETCH(int, announcedTotal);
        QFETCH(int, failStatus);
        QFETCH(int, resultsAfter);
        QFETCH(bool, moreAfter);
        QFETCH(QString, statusAfter);
        QFETCH(QString, nextOffset);
        FakeModrinth& fake = m_env->fake;
        addMods(fake, projects);
        FakeModrinth::Fault answer;
        answer.totalHits = announcedTotal;
        // Set before the page opens, because the first reply already has to carry the announced
        // total.
        fake.setFault(QStringLiteral("/v2/search"), answer);

        auto page = openPage();
        QCOMPARE(page->results().size(), 24);
        QVERIFY(page->hasMore());
        QCOMPARE(shownCards(*page).size(), 24);
        // Reading the offsets also clears the log, so the check after the scroll sees only the
        // further page's request.
        QCOMPARE(searchOffsets(fake), QStringList{"0"});

        answer.status = failStatus;
        fake.setFault(QStringLiteral("/v2/search"), answer);
        scrollToEnd(*page);
        // Loading must begin within the scroll itself; otherwise the wait below could return
        // before the request had even started.
        QVERIFY(page->isLoading());
        waitIdle(*page);
        QCOMPARE(searchOffsets(fake), QStringList{"24"});
        QCOMPARE(page->results().size(), resultsAfter);
        QCOMPARE(page->hasMore(), moreAfter);
        QCOMPARE(page->statusText(), statusAfter);
        // The cards may be laid out a little later than the results are stored, hence the retrying
        // comparison.
        QTRY_COMPARE(shownCards(*page).size(), resultsAfter);
        QCOMPARE(cardTitle(shownCards(*page).first()), QStringLiteral("Mod m00"));

        // A default Fault replaces both the failure status and the announced total, so the last
        // scroll meets a normally answering service.
        fake.setFault(QStringLiteral("/v2/search"), FakeModrinth::Fault());
        scrollToEnd(*page);
        waitIdle(*page);
        QCOMPARE(searchOffsets(fake), nextOffset.isEmpty() ? QStringList() : QStringList{nextOffset});
    }

    void failedFirstPageShowsTheError()
    {
        addMods(m_env->fake, 3);
        m_env->fake.setFault(QStringLiteral("/v2/search"), FakeModrinth::Fault(503));
        auto page = openPage();
        QCOMPARE(page->statusText(), QStringLiteral("搜索失败：服务器出错，请稍后再试（HTTP 503）"));
        QVERIFY(shownCards(*page).isEmpty());
        // The error takes the place of the cards as the first item of the results layout, in
        // addition to the status line, which words it differently.
        QLayoutItem* shown = page->resultsScrollArea()->widget()->layout()->itemAt(0);
        QCOMPARE(qobject_cast<QLabel*>(shown->widget())->text(),
                 QStringLiteral("没拉取到模组列表：服务器出错，请稍后再试（HTTP 503）"));
    }

    void lateReplyNeverReplacesALaterOne()
    {
        FakeModrinth& fake = m_env->fake;
        fake.addVersion(addMod(fake, "alpha", "Alpha"));
        fake.addVersion(addMod(fake, "beta", "Beta"));
        auto page = openPage();
        auto* search = page->findChild<QLineEdit*>(QStringLiteral("modSearch"));

        FakeModrinth::Fault slow;
        // Long enough for the second search to be sent and answered while the first is still held
        // back.
        slow.delayMs = 800;
        fake.setFault(QStringLiteral("/v2/search"), slow);
        search->setText(QStringLiteral("Alpha"));
        // Emits the line edit's signal by name, as pressing Enter would, so the search starts
        // without waiting for the typing pause.
        QMetaObject::invokeMethod(search, "returnPressed");
        // The two requests are the opening search and the one for Alpha. The delay may be lifted
        // only after the service has logged the Alpha request, or that reply could come back fast
        // and nothing would be late.
        QTRY_COMPARE(fake.requests(QStringLiteral("/v2/search")).size(), 2);
        fake.setFault(QStringLiteral("/v2/search"), FakeModrinth::Fault());
        search->setText(QStringLiteral("Beta"));
        QMetaObject::invokeMethod(search, "returnPressed");
        waitIdle(*page);
        QCOMPARE(page->results().size(), 1);
        QCOMPARE(page->results().first().title, QStringLiteral("Beta"));

        // The late reply arrives and is dropped.
        QThreadPool::globalInstance()->waitForDone();
        // Once the pool's threads are done, their replies may still be queued for this thread.
        // Handling events delivers them, so the checks below run after the late reply had its
        // chance to do harm.
        QCoreApplication::processEvents();
        QCOMPARE(page->results().size(), 1);
        QCOMPARE(page->results().first().title, QStringLiteral("Beta"));
        QTRY_COMPARE(shownCards(*page).size(), 1);
        QCOMPARE(cardTitle(shownCards(*page).first()), QStringLiteral("Beta"));
    }

    void setTab_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loaderShown");
        QTest::addColumn<QString>("folderText");
        QTest::addColumn<QString>("placeholder");
        // Indexes are clamped to the range 0 to 5: -1 selects the first tab here, and 9 selects
        // the last one below.
        QTest::newRow("below the first") << -1 << 0 << "mod" << true << "打开 mods"
                                         << "搜索模组，例如 Sodium / JEI / 小地图";
        QTest::newRow("modpack") << 1 << 1 << "modpack" << true << "打开 modpacks"
                                 << "搜索整合包，例如 Fabulously Optimized / Cobblemon";
        QTest::newRow("datapack") << 2 << 2 << "datapack" << false << "打开 datapacks"
                                  << "搜索数据包，例如 Terralith / 更好的结构";
        QTest::newRow("resourcepack") << 3 << 3 << "resourcepack" << false << "打开 resourcepacks"
                                      << "搜索资源包，例如 Bare Bones / Faithful";
        QTest::newRow("shader") << 4 << 4 << "shader" << false << "打开 shaderpacks"
                                << "搜索光影，例如 Complementary / BSL / SEUS";
        // The installed tab has no kind of its own. It reports "mod", together with that kind's
        // folder button, loader box and placeholder.
        QTest::newRow("above the last") << 9 << 5 << "mod" << true << "打开 mods"
                                        << "搜索模组，例如 Sodium / JEI / 小地图";
    }
    void setTab()
    {
        QFETCH(int, index);
        QFETCH(int, tab);
        QFETCH(QString, kind);
        QFETCH(bool, loaderShown);
        QFETCH(QString, folderText);
        QFETCH(QString, placeholder);
        // A remembered loader is needed to show that the kinds without one really drop it from the
        // filter.
        Config::instance().lastLoader = QStringLiteral("fabric");
        auto page = openPage();
        page->setTab(index);
        waitIdle(*page);

        QCOMPARE(page->currentTab(), tab);
        QCOMPARE(page->kind(), kind);
        // Five tabs share the results view at index 0; the installed tab alone shows index 1.
        QCOMPARE(page->findChild<QStackedWidget*>()->currentIndex(), tab == 5 ? 1 : 0);
        // Asks whether the box would be visible if the page were, so the answer doesn't depend on
        // the state of the window.
        QCOMPARE(page->findChild<VokComboBox*>(QStringLiteral("modLoader"))->isVisibleTo(page.get()), loaderShown);
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("modSearch"))->placeholderText(), placeholder);
        bool folderShown = false;
        for (VokButton* button : page->findChildren<VokButton*>())
            folderShown = folderShown || button->text() == folderText;
        QVERIFY(folderShown);
        // The order is that of the tab indexes, since the loop compares i with the current tab.
        static const char* const names[] = {"modsTabMod",      "modsTabModpack", "modsTabDatapack",
                                            "modsTabResource", "modsTabShader",  "modsTabInstalled"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(page->findChild<VokButton*>(QLatin1String(names[i]))->kind(),
                     i == tab ? int(VokButton::SegOn) : int(VokButton::Seg));
        }

        // The loader goes out with the kinds that name one, and only with them.
        QCOMPARE(page->currentFilter().loader, loaderShown ? QStringLiteral("fabric") : QString());
        // For the rows that end on kind "mod" no new search follows the tab change, so the last
        // request is the one made when the page opened.
        const FakeModrinth::Logged last = m_env->fake.requests(QStringLiteral("/v2/search")).last();
        QCOMPARE(last.param(QStringLiteral("facets")).contains(QStringLiteral("categories:fabric")), loaderShown);
        QVERIFY(last.param(QStringLiteral("facets")).contains(QStringLiteral("project_type:") + kind));
    }

    void sameKindKeepsResultsAndText()
    {
        FakeModrinth& fake = m_env->fake;
        fake.addVersion(addMod(fake, "alpha", "Alpha"));
        fake.addVersion(addMod(fake, "beta", "Beta"));
        auto page = openPage();
        auto* search = page->findChild<QLineEdit*>(QStringLiteral("modSearch"));
        search->setText(QStringLiteral("Alpha"));
        QMetaObject::invokeMethod(search, "returnPressed");
        waitIdle(*page);
        // Baseline of two searches, the opening one and the one for Alpha. Later checks compare
        // against it.
        const int searches = fake.requests(QStringLiteral("/v2/search")).size();

        page->setTab(0);
        page->setTab(5);
        // Clamped to 0. All three calls therefore stay with kind "mod", even though the installed
        // tab was shown in between.
        page->setTab(-3);
        QCoreApplication::processEvents();
        QCOMPARE(fake.requests(QStringLiteral("/v2/search")).size(), searches);
        QCOMPARE(search->text(), QStringLiteral("Alpha"));
        QCOMPARE(page->results().size(), 1);
        // A running timer would mean that a search was merely postponed, which the request count
        // above could not show.
        QVERIFY(!page->searchTimer()->isActive());

        // Another kind starts over: empty text, its own search.
        page->setTab(4);
        waitIdle(*page);
        QCOMPARE(search->text(), QString());
        QCOMPARE(fake.requests(QStringLiteral("/v2/search")).size(), searches + 1);
        // Both projects are mods, so a search for shaders finds none.
        QVERIFY(page->results().isEmpty());
        QCOMPARE(page->statusText(), QStringLiteral("找到 0 个光影"));
    }

    void editsWithinThePauseSearchOnce()
    {
        addMods(m_env->fake, 3);
        auto page = openPage();
        // Shortens the typing pause to keep the test quick. Both edits below happen without
        // returning to the event loop, so the timer cannot fire between them.
        page->setSearchDelayMs(20);
        const int searches = m_env->fake.requests(QStringLiteral("/v2/search")).size();
        // Has to be watching before the first edit, or a timeout could be missed.
        QSignalSpy fired(page->searchTimer(), &QTimer::timeout);
        auto* search = page->findChild<QLineEdit*>(QStringLiteral("modSearch"));
        search->setText(QStringLiteral("m0"));
        search->setText(QStringLiteral("m01"));
        QVERIFY(page->searchTimer()->isActive());
        QVERIFY(fired.wait(kWaitMs));
        waitIdle(*page);
        QCOMPARE(fired.count(), 1);
        const QList<FakeModrinth::Logged> requests = m_env->fake.requests(QStringLiteral("/v2/search"));
        // The second edit restarts the pause instead of adding another one, so two edits cost one
        // request, and it carries the later text.
        QCOMPARE(requests.size(), searches + 1);
        QCOMPARE(requests.last().param(QStringLiteral("query")), QStringLiteral("m01"));
        QCOMPARE(page->results().size(), 1);
    }

    void cardBadge_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("badge");
        // Fabric wins over Forge even when Forge comes first in the list, and only one badge is
        // shown.
        QTest::newRow("fabric and forge") << QStringList{"forge", "fabric"} << "FABRIC";
        QTest::newRow("forge") << QStringList{"forge", "utility"} << "FORGE";
        // NeoForge projects share the Forge badge.
        QTest::newRow("neoforge") << QStringList{"neoforge"} << "FORGE";
        // Category names are matched with their case, so these two give no badge at all.
        QTest::newRow("other case") << QStringList{"Fabric", "FORGE"} << "";
        QTest::newRow("none") << QStringList{"utility"} << "";
    }
    void cardBadge()
    {
        QFETCH(QStringList, categories);
        QFETCH(QString, badge);
        m_env->fake.addVersion(addMod(m_env->fake, "one", "one", categories));
        auto page = openPage();
        QCOMPARE(shownCards(*page).size(), 1);
        // Badges are counted over the whole card, so a second badge anywhere on it would fail the
        // test too.
        const QList<Badge*> badges = shownCards(*page).first()->findChildren<Badge*>();
        QCOMPARE(badges.size(), badge.isEmpty() ? 0 : 1);
        if (!badge.isEmpty())
            QCOMPARE(badges.first()->text(), badge);
    }

    void tileLetter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letter");
        // The letter is the first character in upper case. Empty text gives a question mark, and a
        // character without case stays as it is.
        QTest::newRow("lower case") << "sodium"
                                    << "S";
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("chinese") << "小地图"
                                 << "小";
    }
    void tileLetter()
    {
        QFETCH(QString, text);
        QFETCH(QString, letter);
        QCOMPARE(modcenter::tileLetter(text), letter);
        // An empty text must still yield a tile of the full size.
        QCOMPARE(letterTile(text, QString(), 32).size(), QSize(32, 32));
    }

    void outsideTextStaysPlain()
    {
        FakeModrinth& fake = m_env->fake;
        // The title looks like markup, as text from an outside service may.
        FakeModrinth::Version version = addMod(fake, "odd", "<b>x</b>");
        fake.addVersion(version);
        auto page = openPage();
        QLabel* title = shownCards(*page).first()->findChild<QLabel*>(QStringLiteral("modTitle"));
        QCOMPARE(title->text(), QStringLiteral("<b>x</b>"));
        // A QLabel guesses the format by default and would render this title as a bold x, hence
        // the explicit plain format.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        // Tooltips have no such format setting and detect rich text themselves, so the title has
        // to be escaped there.
        QVERIFY(title->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    }

    void install_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("landed"); // a file the install put in place, empty: none
        QTest::newRow("installed") << "fresh"
                                   << "mod"
                                   << "Alpha 安装完成（1 个文件）"
                                   << "已安装"
                                   << "Alpha：成功 1 个，失败 0 个"
                                   << "mods/alpha.jar";
        // The kind picked on the page decides the target folder: the file lands in resourcepacks,
        // not in mods.
        QTest::newRow("resource pack keeps its kind") << "fresh"
                                                      << "resourcepack"
                                                      << "Alpha 安装完成（1 个文件）"
                                                      << "已安装"
                                                      << "Alpha：成功 1 个，失败 0 个"
                                                      << "resourcepacks/alpha.zip";
        // The file is already in place with the same bytes, so nothing is downloaded, and the card
        // still ends as installed.
        QTest::newRow("up to date") << "present"
                                    << "mod"
                                    << "Alpha 已是最新"
                                    << "已安装"
                                    << "Alpha 已是最新"
                                    << "mods/alpha.jar";
        // Without a file the button returns to its first text so that the user can try again; the
        // status also names the game version that was searched for.
        QTest::newRow("nothing found") << "no file"
                                       << "mod"
                                       << "Alpha：没有可用的版本文件"
                                       << "安装"
                                       << "Alpha：没有找到可用的版本文件（当前 1.20.1），换个关键词或切换游戏版本再试"
                                       << "";
        // The mod itself lands while its library fails. One failure is enough to keep the card
        // from being marked as installed.
        QTest::newRow("partial") << "dependency without hash"
                                 << "mod"
                                 << "Alpha 部分安装：成功 1 个，失败 1 个"
                                 << "安装"
                                 << "Alpha：成功 1 个，失败 1 个"
                                 << "mods/alpha.jar";
    }
    void install()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, kind);
        QFETCH(QString, toast);
        QFETCH(QString, button);
        QFETCH(QString, status);
        QFETCH(QString, landed);
        // A full profile name. The page has to reduce it to the game version, since the picker's
        // preset is expected to say 1.20.1.
        Config::instance().lastVersion = QStringLiteral("1.20.1-fabric-0.15.11");
        Config::instance().lastLoader = QStringLiteral("fabric");
        FakeModrinth& fake = m_env->fake;
        FakeModrinth::Version version = addMod(fake, "alpha", "Alpha", {"fabric"}, kind);
        if (scenario == QLatin1String("dependency without hash")) {
            FakeModrinth::Version library = addMod(fake, "lib", "Lib");
            // Without the hash the library's file counts as failed, which gives one success and
            // one failure together with the mod's own file.
            library.files.first().withSha1 = false;
            fake.addVersion(library);
            version.dependencies = {FakeModrinth::Dependency(QString(), QStringLiteral("lib"))};
        }
        if (scenario == QLatin1String("no file"))
            version.files.clear();
        if (scenario == QLatin1String("present"))
            m_env->dir.writeFile(QStringLiteral("mods/alpha.jar"), version.files.first().bytes);
        fake.addVersion(version);

        auto page = openPage();
        if (kind != QLatin1String("mod")) {
            // Tab 3 is the resource pack tab, the only other kind the rows use. The card appears
            // only after that tab's own search.
            page->setTab(3);
            waitIdle(*page);
        }
        struct Asked
        {
            QString projectId, title, kind;
            ModFilter preset;
        };
        QList<Asked> asked;
        const QString chosen = version.id;
        // Stands in for the version dialog: it records what the page passed and answers at once
        // with a fixed choice. It captures locals by reference, so asked and chosen have to stay
        // alive while the page can call it.
        page->setVersionPicker([&](QWidget*, const QString& projectId, const QString& title, const QString& kindAsked,
                                   const ModFilter& preset, ModsPage::PickedVersion* picked) {
            asked.append({projectId, title, kindAsked, preset});
            picked->versionId = chosen;
            picked->filter = ModFilter{QStringLiteral("1.20.1"), QStringLiteral("fabric")};
            return true;
        });
        QSignalSpy changed(page.get(), &ModsPage::modsChanged);
        // Both spies are in place before the click, so no signal of this install can be missed.
        QSignalSpy finished(ModManager::instance(), &ModManager::installFinished);
        auto* install = shownCards(*page).first()->findChild<VokButton*>(QStringLiteral("installMod"));
        install->click();

        // The picker runs within click(), so its record can be read without waiting.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().projectId, QStringLiteral("alpha"));
        QCOMPARE(asked.first().kind, kind);
        QCOMPARE(asked.first().preset.gameVersion, QStringLiteral("1.20.1"));
        // For a kind that doesn't use loaders, the preset leaves the loader empty although Config
        // remembers fabric.
        QCOMPARE(asked.first().preset.loader, modcenter::usesLoader(kind) ? QStringLiteral("fabric") : QString());
        // The button is locked before any reply has come, so a second click on the same card
        // cannot start the install again.
        QCOMPARE(install->text(), QStringLiteral("解析中"));
        QVERIFY(!install->isEnabled());

        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(install->text(), button);
        // Only a finished install keeps the button disabled; with nothing found or a partial
        // result it can be clicked again.
        QCOMPARE(install->isEnabled(), button == QStringLiteral("安装"));
        QCOMPARE(page->statusText(), status);
        QVERIFY2(windowShowsToast(page.get(), toast), qPrintable(toast));
        QVERIFY(page->progressBar()->isHidden());
        // An id of 0 means that no progress toast is held any longer; the toast with the outcome
        // is a separate one.
        QCOMPARE(page->toastId(), 0);
        // The signal comes once for every outcome, including those that put no new file in place.
        QCOMPARE(changed.count(), 1);
        if (!landed.isEmpty())
            QVERIFY(m_env->dir.exists(landed));
    }

    void installWhileAnotherRuns()
    {
        Config::instance().lastVersion = QStringLiteral("1.20.1");
        FakeModrinth& fake = m_env->fake;
        const FakeModrinth::Version slow = addMod(fake, "alpha", "Alpha");
        fake.addVersion(slow);
        fake.addVersion(addMod(fake, "beta", "Beta"));
        FakeModrinth::Fault throttled;
        // "alpha bytes" is 11 bytes, so at 2 bytes a second the download lasts for seconds and the
        // first install is still running when the second is tried.
        throttled.bytesPerSecond = 2;
        fake.setFault(QStringLiteral("/cdn/alpha-v1/0"), throttled);

        auto page = openPage();
        int pickerRuns = 0;
        page->setVersionPicker([&](QWidget*, const QString& projectId, const QString&, const QString&, const ModFilter&,
                                   ModsPage::PickedVersion* picked) {
            ++pickerRuns;
            // Follows the naming of addMod(), so each card gets its own project's version.
            picked->versionId = projectId + QStringLiteral("-v1");
            return true;
        });
        const QList<Card*> cards = shownCards(*page);
        QCOMPARE(cards.size(), 2);
        auto* first = cards.at(0)->findChild<VokButton*>(QStringLiteral("installMod"));
        auto* second = cards.at(1)->findChild<VokButton*>(QStringLiteral("installMod"));
        first->click();
        // Waits for the download itself to start, so that the toast and the progress bar exist
        // before they are compared.
        QTRY_VERIFY(page->statusText().startsWith(QStringLiteral("正在下载 ")));
        const int toast = page->toastId();
        QVERIFY(toast != 0);

        second->click();
        // The count is still 1 from the first card: a running install turns the click away before
        // the picker opens, so the user isn't asked to choose in vain.
        QCOMPARE(pickerRuns, 1);
        QCOMPARE(second->text(), QStringLiteral("安装"));
        QVERIFY(windowShowsToast(page.get(), QStringLiteral("已有模组安装任务正在进行，请等它结束")));

        // A refusal of someone else's request leaves the running install's state alone.
        ModManager::instance()->installVersion("beta", "beta-v1", "Beta", "mod", ModFilter());
        QCOMPARE(page->toastId(), toast);
        // The page must be able to tell a refused request from the end of its own install, or it
        // would unlock this button and hide the bar too early.
        QCOMPARE(first->text(), QStringLiteral("解析中"));
        QVERIFY(!page->progressBar()->isHidden());

        // The throttle is lifted before the cancel so that the transfer no longer crawls while the
        // job winds down.
        fake.setFault(QStringLiteral("/cdn/alpha-v1/0"), FakeModrinth::Fault());
        ModManager::instance()->queue()->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!ModManager::instance()->isInstalling(), kWaitMs);
        // A cancelled install has to release its toast just as a finished one does.
        QCOMPARE(page->toastId(), 0);
    }
};

QTEST_MAIN(ModsPageTest)
#include "tst_modspage.moc"
