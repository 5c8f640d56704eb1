/*
 * Drives a HomePage widget against a temporary game folder and checks what it displays, what it
 * logs and what reaches the settings file. Config, ModManager and VersionManager are singletons
 * shared by the whole process, so init() gives each test a new folder and resets the settings
 * named there. The usual order is to write version folders, mods and settings first and build the
 * page afterwards, because the page takes its starting state from them while it is constructed.
 * Later changes are driven by clicks, by direct calls or by emitting the managers' signals, so no
 * real download or game start is needed.
 */
#include "accounts/AccountDialog.h"
#include "launch/HomePage.h"
#include "launch/QuickHero.h"

#include "TempGameDir.h"
#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/SteveAvatar.h"
#include "mods/ModManager.h"
#include "kit/ToolDialog.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "versions/VersionManager.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A version folder with a JSON that names its release time.
void installFake(const TempGameDir& game, const QString& id, const QString& releaseTime)
{
    // The type is "release" for Fabric ids too, so the loader shown by the page has to come from
    // the id. One arg() call fills both places of %1: "1.20.4" becomes
    // versions/1.20.4/1.20.4.json.
    const QJsonObject json{{"id", id}, {"type", "release"}, {"releaseTime", releaseTime}};
    game.writeFile(QStringLiteral("versions/%1/%1.json").arg(id), QJsonDocument(json).toJson());
}

// Reads the settings file into a Config of its own. Asking Config::instance() would show only what
// is in memory and would pass even if the page had forgotten to save.
QString storedLastVersion()
{
    Config stored;
    stored.load(configPath());
    return stored.lastVersion;
}

// The disk counterpart of currentAccount().name. value() yields a default account when the stored
// index is out of range, so a bad index shows up as a wrong name and not as a crash.
QString storedCurrentName()
{
    Config stored;
    stored.load(configPath());
    return stored.accounts.value(stored.currentAccountIndex).name;
}

// Keeps the order of the box, since the tests compare the sorting as well as the contents.
QStringList comboItems(VokComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

class HomePageTest : public QObject
{
    Q_OBJECT

private:
    // The folder of the running test. init() replaces it, which destroys the previous test's
    // object, so paths from one test must not be used in the next.
    std::unique_ptr<TempGameDir> m_game;

    // The page has no parent and belongs to the returned pointer. It is sized here because it is
    // usually not shown, and clicks are aimed at the centre of a child widget.
    std::unique_ptr<HomePage> makePage()
    {
        auto page = std::make_unique<HomePage>(nullptr);
        page->resize(1040, 720);
        return page;
    }

private slots:
    void initTestCase()
    {
        // The backend has to be chosen before the first QQuickWindow exists; a later call comes
        // too late. Software rendering lets the Quick scene work on machines without a usable GPU.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // The news card stays off: no test reaches the internet.
        Endpoints::setBase(QStringLiteral("gameNews"), QStringLiteral("http://127.0.0.1:1"));
    }

    // Qt Test runs this before each test function and again before each data row, so rows of
    // refresh() do not see each other's versions. The accounts are not reset: one added by a test
    // stays in the singleton for those that follow.
    void init()
    {
        m_game = std::make_unique<TempGameDir>();
        Config& config = Config::instance();
        config.gameDir = m_game->path();
        config.showNews = false;
        // Without this the version chosen by an earlier test would count as the last one used.
        config.lastVersion.clear();
        // In megabytes; refresh() expects it on the page as 6144 / 1024 = "6.0".
        config.maxMemory = 6144;
        // Saving gives the stored...() helpers a file with known contents even if the page itself
        // writes nothing.
        QVERIFY(config.save());
    }

    void avatarOpensTheAccountManager()
    {
        auto page = makePage();
        QSignalSpy changed(page.get(), &HomePage::accountChanged);
        bool opened = false;
        // Queued before the click because the account dialog is modal: mouseClick() does not
        // return until the dialog is closed. The timer fires inside the dialog's own event loop,
        // where it is the active modal widget.
        QTimer::singleShot(0, [&opened] {
            auto* dialog = qobject_cast<AccountDialog*>(QApplication::activeModalWidget());
            opened = dialog != nullptr;
            if (!dialog)
                return;
            // Nothing else in the test closes the dialog, so the click returns only because
            // saveAccounts() ends it.
            dialog->addOfflineAccount();
            dialog->saveAccounts();
        });
        QTest::mouseClick(page->findChild<SteveAvatar*>("homeAvatar"), Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(changed.count(), 1);
        // Memory and file must agree: the new account is both current and stored. The next check
        // pins only the start of the generated name.
        QCOMPARE(Config::instance().currentAccount().name, storedCurrentName());
        QVERIFY(Config::instance().currentAccount().name.startsWith("Player"));
    }

    // The first two columns are the starting state, the others what the page must make of it. The
    // box is enabled only when there is more than one version to choose from.
    void refresh_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("lastVersion");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("none") << QStringList() << QString() << QStringList{"未安装版本"} << QString() << QString()
                              << false;
        // With nothing installed the old choice is kept, in the page and on disk, while the box
        // shows its placeholder entry.
        QTest::newRow("none, stale last version")
            << QStringList() << "1.20.4" << QStringList{"未安装版本"} << "1.20.4" << "1.20.4" << false;
        // A single installed version is selected and saved without the user choosing it.
        QTest::newRow("one, nothing chosen")
            << QStringList{"1.20.4"} << QString() << QStringList{"1.20.4"} << "1.20.4" << "1.20.4" << false;
        // "1.19" is not installed, so the first entry of the list is taken. The list runs from the
        // newest release time to the oldest: December 2023, June 2023, 2017, although the folders
        // are created in another order.
        QTest::newRow("three, removed last version")
            << QStringList{"1.12.2", "1.20.4", "1.20.1-fabric-0.15.11"} << "1.19"
            << QStringList{"1.20.4", "1.20.1-fabric-0.15.11", "1.12.2"} << "1.20.4" << "1.20.4" << true;
        QTest::newRow("three, kept last version")
            << QStringList{"1.12.2", "1.20.4", "1.20.1-fabric-0.15.11"} << "1.20.1-fabric-0.15.11"
            << QStringList{"1.20.4", "1.20.1-fabric-0.15.11", "1.12.2"} << "1.20.1-fabric-0.15.11"
            << "1.20.1-fabric-0.15.11" << true;
    }

    void refresh()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, lastVersion);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        QFETCH(QString, stored);
        QFETCH(bool, enabled);

        const QHash<QString, QString> times{{"1.12.2", "2017-09-18T08:39:46+00:00"},
                                            {"1.20.4", "2023-12-07T12:56:20+00:00"},
                                            {"1.20.1-fabric-0.15.11", "2023-06-12T13:25:51+00:00"}};
        for (const QString& id : installed)
            installFake(*m_game, id, times.value(id));
        Config::instance().lastVersion = lastVersion;
        // Puts the starting choice on disk, so that the later comparison with "stored" shows what
        // the page changed or left alone.
        QVERIFY(Config::instance().save());

        auto page = makePage();
        auto* combo = page->findChild<VokComboBox*>("verCombo");
        QCOMPARE(comboItems(combo), items);
        QCOMPARE(combo->isEnabled(), enabled);
        QCOMPARE(page->selectedVersion(), selected);
        QCOMPARE(storedLastVersion(), stored);
        // Skipped when nothing is installed: in the stale row the box shows the placeholder while
        // selectedVersion() is still "1.20.4".
        if (!selected.isEmpty() && !installed.isEmpty())
            QCOMPARE(combo->currentText(), selected);
        // The loader is saved along with the version and is empty for a plain one. An empty and a
        // null QString compare equal, so either form passes.
        QCOMPARE(Config::instance().lastLoader,
                 selected.contains("-fabric-") ? QStringLiteral("fabric") : QString());
        QCOMPARE(page->m_versionsStat->text(), QString::number(installed.size()));
        QCOMPARE(page->m_memoryStat->text(), QStringLiteral("6.0"));

        auto* play = page->findChild<VokButton*>("playGame");
        // The button and the title follow the selected id, not the number of installed versions.
        // In the stale row nothing is installed, yet the button offers to start the game and the
        // title is "1.20.4".
        QCOMPARE(play->text(), selected.isEmpty() ? QStringLiteral("安装游戏版本") : QStringLiteral("启动游戏"));
        QCOMPARE(page->m_hero->prop("title").toString(),
                 selected.isEmpty() ? QStringLiteral("尚未安装任何版本") : selected);
    }

    void choosingAVersionSavesIt()
    {
        installFake(*m_game, "1.12.2", "2017-09-18T08:39:46+00:00");
        installFake(*m_game, "1.20.1-fabric-0.15.11", "2023-06-12T13:25:51+00:00");
        auto page = makePage();
        auto* combo = page->findChild<VokComboBox*>("verCombo");
        // The Fabric version is newer and takes index 0, where the page starts. Index 1 is
        // therefore a real change, and going back to 0 below is a second one.
        combo->setCurrentIndex(1);
        QCOMPARE(page->selectedVersion(), QStringLiteral("1.12.2"));
        QCOMPARE(storedLastVersion(), QStringLiteral("1.12.2"));
        QCOMPARE(page->m_hero->prop("loader").toString(), QStringLiteral("VANILLA"));
        combo->setCurrentIndex(0);
        QCOMPARE(page->m_hero->prop("loader").toString(), QStringLiteral("FABRIC"));
        // The badge shows the part of the id in front of "-fabric-": "1.20.1-fabric-0.15.11" gives
        // 1.20.1.
        QCOMPARE(page->m_hero->prop("typeBadge").toString(), QStringLiteral("Minecraft 1.20.1"));
        QCOMPARE(Config::instance().lastLoader, QStringLiteral("fabric"));
    }

    // init() leaves no version and no last choice, so the play button leads to the versions page
    // and logs why nothing was started.
    void playWithoutVersionGoesToVersions()
    {
        auto page = makePage();
        QSignalSpy versions(page.get(), &HomePage::gotoVersions);
        QTest::mouseClick(page->findChild<VokButton*>("playGame"), Qt::LeftButton);
        QCOMPARE(versions.count(), 1);
        QVERIFY(page->logLines().last().endsWith(QStringLiteral("[启动器] 还没有可启动的版本")));
    }

    void statusNamesAccountModsAndFolder()
    {
        installFake(*m_game, "1.20.4", "2023-12-07T12:56:20+00:00");
        m_game->writeFile("mods/a.jar", "x");
        // A disabled mod counts as well, hence 2 in the status line and on the card.
        m_game->writeFile("mods/b.jar.disabled", "x");
        // The name looks like markup on purpose. It must appear letter for letter, which is why
        // the label's text format is checked too: with automatic detection Qt would render it in
        // bold. It is changed in memory only and put back at the end, as init() does not touch
        // accounts.
        Config::instance().currentAccount().name = QStringLiteral("<b>Alex</b>");
        auto page = makePage();
        QCOMPARE(page->statusText(),
                 QStringLiteral("离线账号 <b>Alex</b>　·　2 个模组　·　目录 ") + m_game->path());
        QCOMPARE(page->m_modsStat->text(), QStringLiteral("2"));
        QCOMPARE(page->m_nameLabel->text(), QStringLiteral("<b>Alex</b>"));
        QCOMPARE(page->m_nameLabel->textFormat(), Qt::PlainText);
        QVERIFY(page->m_accountLine->text().startsWith(QStringLiteral("离线登录 · UUID ")));
        Config::instance().currentAccount().name = QStringLiteral("Steve");
    }

    // The mod count is the mod manager's list of the mods folder, and follows its changes.
    void modCountFollowsTheModManager()
    {
        installFake(*m_game, "1.20.4", "2023-12-07T12:56:20+00:00");
        m_game->writeFile("mods/a.jar", "a");
        m_game->writeFile("mods/b.jar", "b");
        m_game->writeFile("mods/c.jar.disabled", "c");
        // Only the three jars count, the disabled one included; the text file does not.
        m_game->writeFile("mods/readme.txt", "not a mod");
        auto page = makePage();
        QVERIFY(page->statusText().contains(QStringLiteral("　·　3 个模组　·　")));
        QCOMPARE(page->m_modsStat->text(), QStringLiteral("3"));
        QVERIFY(ModManager::instance()->deleteMod(QStringLiteral("b.jar"), nullptr));
        // Checked directly after the deletion, with no refresh call and no waiting, so the page
        // has to react to the mod manager by itself.
        QCOMPARE(page->m_modsStat->text(), QStringLiteral("2"));
    }

    void modInstallIsLogged()
    {
        auto page = makePage();
        // Written after the page was built, so the page has to look at the folder again when the
        // signal arrives. The card then shows 1, the jar really there, and not the 2 successes
        // that the signal reports.
        m_game->writeFile("mods/new.jar", "n");
        emit ModManager::instance()->installFinished(2, 1, QStringLiteral("Sodium"));
        QVERIFY(page->logLines().last().endsWith(QStringLiteral("] [模组] Sodium 安装完成：成功 2，失败 1")));
        QCOMPARE(page->m_modsStat->text(), QStringLiteral("1"));
    }

    void logKeeps400LinesAndShowsThem()
    {
        auto page = makePage();
        QVERIFY(page->logLines().first().endsWith(QStringLiteral("] [启动器] 已就绪")));
        for (int i = 1; i <= 400; ++i)
            page->appendLog(QStringLiteral("line %1").arg(i));
        QCOMPARE(page->logLines().size(), 400);
        QVERIFY(page->logLines().first().endsWith(QStringLiteral("] line 1")));
        page->showLog();
        auto* view = page->findChild<QPlainTextEdit*>("runLog");
        QVERIFY(view && view->isReadOnly());
        // One text block for each log line, so the view was filled with the whole log when it
        // opened.
        QCOMPARE(view->blockCount(), 400);
        // Appended while the dialog is open: the view has to follow, and the tags must come out as
        // plain characters.
        page->appendLog(QStringLiteral("<i>after</i>"));
        QVERIFY(view->toPlainText().endsWith(QStringLiteral("] <i>after</i>")));
        page->m_logDialog->close();
    }

    void optimiserReportsAndClearsItsNote()
    {
        auto page = makePage();
        // Sizes in bytes; 300LL << 20 is 300 MB. Each run takes two readings, before and after:
        // 300 and 200, then 200 and 200. takeFirst() must not be called on an empty list, so a
        // further reading would break the test.
        QList<qint64> readings{300LL << 20, 200LL << 20, 200LL << 20, 200LL << 20};
        int released = 0;
        page->setMemoryProbe({[&] { return readings.takeFirst(); }, [&] { ++released; }, [] {}});
        // The first delay comes before the result, the second is how long the note stays. With 0
        // the result still waits for the event loop, which is why the "in progress" text can be
        // checked first.
        page->setMemoryDelays(0, 200);
        page->optimizeMemory();
        QCOMPARE(released, 1);
        QCOMPARE(page->m_hero->memStatus(), QStringLiteral("正在回收…"));
        // 300 - 200 = 100 MB freed, and 100 / 300 gives 33%.
        QTRY_COMPARE(page->m_hero->memStatus(), QStringLiteral("已释放 100 MB（300 MB → 200 MB，33%）"));
        QVERIFY(page->logLines().last().endsWith(QStringLiteral("[内存] 优化完成，释放 100 MB（300 MB → 200 MB，33%）")));

        // A newer note is left alone by the older note's timer.
        page->setMemoryDelays(0, 60000);
        page->optimizeMemory();
        QTRY_COMPARE(page->m_hero->memStatus(), QStringLiteral("已是最省状态（已用 200 MB）"));
        // Longer than the first run's 200 ms and far shorter than the second run's 60 s, so only
        // the older timer can fire during this wait.
        QTest::qWait(300);
        QCOMPARE(page->m_hero->memStatus(), QStringLiteral("已是最省状态（已用 200 MB）"));
    }

    void optimiserNoteIsClearedLater()
    {
        auto page = makePage();
        // A constant reading means nothing was freed, which gives the short note. The second delay
        // of 50 ms then empties it.
        page->setMemoryProbe({[] { return qint64(50) << 20; }, [] {}, [] {}});
        page->setMemoryDelays(0, 50);
        page->optimizeMemory();
        QTRY_COMPARE(page->m_hero->memStatus(), QStringLiteral("已是最省状态（已用 50.0 MB）"));
        QTRY_COMPARE(page->m_hero->memStatus(), QString());
    }

    void installReactions()
    {
        auto page = makePage();
        VersionManager& versions = VersionManager::instance();
        // The signals are emitted on the shared manager without an install running. The page
        // handles them before emit returns, so the checks need no waiting.
        emit versions.stageChanged(QStringLiteral("下载 1.20.4 的文件"));
        emit versions.installProgress(5, 20, 1024, 4096);
        QCOMPARE(page->m_hero->prop("installStatus").toString(), QStringLiteral("下载中 5 / 20　1.0 KB / 4.0 KB"));
        // Files and bytes agree on purpose: 5 / 20 and 1024 / 4096 are both 0.25.
        QCOMPARE(page->m_hero->prop("progress").toDouble(), 0.25);

        // A refusal concerns a second install, so the running one keeps its text, its bar and its
        // progress; the refusal goes to the log only.
        emit versions.installRefused(QStringLiteral("1.12.2"), QStringLiteral("已有安装任务正在进行"));
        QCOMPARE(page->m_hero->prop("installStatus").toString(), QStringLiteral("下载中 5 / 20　1.0 KB / 4.0 KB"));
        QCOMPARE(page->m_hero->prop("progressVisible").toBool(), true);
        QCOMPARE(page->m_hero->prop("progress").toDouble(), 0.25);
        QVERIFY(page->logLines().last().endsWith(QStringLiteral("[启动器] 1.12.2：已有安装任务正在进行")));

        // The signal carries just the id and a message, so the folder is created first, as it
        // would be after a real install.
        installFake(*m_game, "1.20.4", "2023-12-07T12:56:20+00:00");
        emit versions.installFinished(true, QStringLiteral("1.20.4"), QStringLiteral("安装完成"));
        QCOMPARE(page->m_hero->prop("installStatus").toString(), QStringLiteral("安装完成"));
        QCOMPARE(page->m_hero->prop("progressVisible").toBool(), false);
        QCOMPARE(storedLastVersion(), QStringLiteral("1.20.4"));
        QCOMPARE(page->selectedVersion(), QStringLiteral("1.20.4"));

        // A failed install is logged but must not replace the stored choice.
        emit versions.installFinished(false, QStringLiteral("1.12.2"), QStringLiteral("下载失败"));
        QCOMPARE(storedLastVersion(), QStringLiteral("1.20.4"));
        QVERIFY(page->logLines().last().endsWith(QStringLiteral("[启动器] 1.12.2：下载失败")));
    }

    void versionCardHoldsAnInstallsTexts()
    {
        auto page = makePage();
        // The scene lays its column out only while it is shown.
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QWidget* card = page->m_hero->parentWidget();
        // The height is 0 until the scene has been laid out; reading the idle height earlier would
        // make the comparison below meaningless.
        QTRY_VERIFY(page->m_hero->neededHeight() > 0);
        QCOMPARE(card->height(), 196);
        const int idle = page->m_hero->neededHeight();

        VersionManager& versions = VersionManager::instance();
        emit versions.stageChanged(QStringLiteral("下载 1.20.4 的文件"));
        emit versions.installProgress(5, 20, 1024, 4096);
        // The bar's height settles after its animation; the card follows it.
        QTRY_VERIFY(page->m_hero->neededHeight() > idle + 20);
        // Waiting for the scene to grow first matters: while it still has its idle height, this
        // check could pass before the card has reacted.
        QTRY_VERIFY(card->height() >= page->m_hero->neededHeight() + 36);
    }

    void failedSaveIsLogged()
    {
        installFake(*m_game, "1.20.4", "2023-12-07T12:56:20+00:00");
        // A folder where the settings file should be: the save cannot replace it.
        QFile::remove(configPath());
        QVERIFY(QDir().mkpath(configPath()));
        // Building the page selects the only installed version and tries to save it, which fails
        // because of the folder.
        auto page = makePage();
        // Removed at once so that the save in the next init() can succeed; the warning is already
        // in the log.
        QDir(configPath()).removeRecursively();
        bool warned = false;
        // Other lines may follow the warning, so the whole log is searched and not just its end.
        for (const QString& line : page->logLines())
            warned = warned || line.contains(QStringLiteral("[警告] 没能保存当前版本 1.20.4："));
        QVERIFY2(warned, qPrintable(page->logLines().join('\n')));
    }
};

QTEST_MAIN(HomePageTest)
#include "tst_homepage.moc"
