#include "FakePubSub.h"
#include "FakeTerracottaRig.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "launch/GameLauncher.h"
#include "kit/ChromeSwitches.h"
#include "kit/EdgeHandle.h"
#include "kit/EdgeShadow.h"
#include "kit/NavButton.h"
#include "kit/PageSwap.h"
#include "kit/TitleBar.h"
#include "launch/HomePage.h"
#include "mods/ModsPage.h"
#include "online/LanPage.h"
#include "online/RoomManager.h"
#include "online/Signal.h"
#include "online/Terracotta.h"
#include "online/Tunnel.h"
#include "online/UpnpMapper.h"
#include "window/FilesPage.h"
#include "window/MainWindow.h"
#include "window/SettingsPage.h"
#include "versions/VersionManager.h"
#include "versions/VersionsPage.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QTimer>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Reaches into the window the way its own slots do.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void switchesWithoutAnimation_data();
    void switchesWithoutAnimation();
    void secondSwitchStartsFromTheFirstTarget();
    void ctrlFourShowsTheDownloadPage();
    void ctrlThreeShowsTheModsPage();
    void modsChangedRefreshesTheHomePage();
    void ctrlFiveShowsTheOnlinePage();
    void narrowWindowsUseTheLeftRail();
    void tabPositionFollowsTheSettings();
    void maximisingDropsTheMargin();
    void shadowStripsFollowTheSwitch();
    void closeWithoutAnimationsEndsAtOnce();
    void secondCloseDuringTheFadeClosesAtOnce();
    void closingLeavesAnOpenRoom();
    void closingWhileHostingEndsTheGuestsLink();
    void closingStopsARunningTerracotta();
    void launchDisablesTheNavigationButtons();
    void gameDirSwitchIsAnnouncedOnce();
    void pagesPastTheHomePageAreBuiltOnFirstUse();
    void theCatalogueIsAskedForOnceAtStart();
    void closesOnceTheGameWindowIsUp_data();
    void closesOnceTheGameWindowIsUp();

private:
    std::unique_ptr<MainWindow> makeWindow(int width = 1200);
    static int checkedButton(const MainWindow& window);

    Config m_saved;
};

void MainWindowTest::initTestCase()
{
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
}

void MainWindowTest::init()
{
    m_saved = Config::instance();
    Config::instance().animations = false;
    // The home page's news stays off: no test reaches the internet.
    Config::instance().showNews = false;
    Config::instance().tabPosition = QStringLiteral("top");
}

void MainWindowTest::cleanup()
{
    Config::instance() = m_saved;
}

std::unique_ptr<MainWindow> MainWindowTest::makeWindow(int width)
{
    auto window = std::make_unique<MainWindow>();
    window->resize(width, 780);
    window->show();
    QTest::qWait(0);
    return window;
}

int MainWindowTest::checkedButton(const MainWindow& window)
{
    int checked = -1;
    for (int i = 0; i < window.m_navButtons.size(); ++i) {
        if (window.m_navButtons.at(i)->isChecked()) {
            if (checked != -1)
                return -2; // more than one
            checked = i;
        }
    }
    return checked;
}

void MainWindowTest::switchesWithoutAnimation_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");

    QTest::newRow("the page already shown") << 0 << 0;
    QTest::newRow("download page") << 3 << 3;
    QTest::newRow("last page") << 6 << 6;
    QTest::newRow("below the range") << -1 << 0;
    QTest::newRow("past the range") << 7 << 0;
}

void MainWindowTest::switchesWithoutAnimation()
{
    QFETCH(int, index);
    QFETCH(int, shown);
    auto window = makeWindow();
    window->switchPage(index);
    QCOMPARE(window->currentPage(), shown);
    QCOMPARE(checkedButton(*window), shown);
    QVERIFY(!window->m_pageSwap->isRunning());
    const bool inRange = index >= 0 && index < MainWindow::PageCount;
    QCOMPARE(window->m_refreshTimer != nullptr, inRange);
    if (inRange) {
        QCOMPARE(window->m_refreshTimer->interval(), 0);
        QVERIFY(window->m_refreshTimer->isActive());
    }
}

void MainWindowTest::secondSwitchStartsFromTheFirstTarget()
{
    Config::instance().animations = true;
    auto window = makeWindow();
    window->switchPage(3);
    QVERIFY(window->m_pageSwap->isRunning());
    QCOMPARE(window->m_refreshTimer->interval(), 340);
    const qint64 firstTarget = window->m_pageSwap->toPixmap().cacheKey();
    QVERIFY(firstTarget != 0);

    QSignalSpy finished(window->m_pageSwap, &PageSwap::finished);
    window->switchPage(5);
    // The first transition was cut short and the second one runs towards page 5.
    QCOMPARE(finished.count(), 1);
    QVERIFY(window->m_pageSwap->isRunning());
    QCOMPARE(window->currentPage(), 5);
    QCOMPARE(checkedButton(*window), 5);
    QVERIFY(window->m_refreshTimer->isActive());
    QVERIFY(finished.wait(2000));
    QVERIFY(window->m_pageStack->updatesEnabled());
}

void MainWindowTest::ctrlFourShowsTheDownloadPage()
{
    auto window = makeWindow();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(window->currentPage(), 3);
    QVERIFY(window->findChild<NavButton*>(QStringLiteral("tab3"))->isChecked());
}

void MainWindowTest::ctrlThreeShowsTheModsPage()
{
    auto window = makeWindow();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(window->currentPage(), 2);
    QVERIFY(window->findChild<NavButton*>(QStringLiteral("tab2"))->isChecked());
    QVERIFY(window->m_pageStack->currentWidget()->isAncestorOf(window->modsPage()));
    QVERIFY(window->modsPage()->isVisible());
}

void MainWindowTest::modsChangedRefreshesTheHomePage()
{
    // With a version to launch, the home page's status line counts the mods.
    QTemporaryDir gameDir;
    Config::instance().gameDir = gameDir.path();
    Config::instance().lastVersion = QStringLiteral("1.20.1");
    QVERIFY(QDir().mkpath(gameDir.filePath(QStringLiteral("versions/1.20.1"))));
    QFile json(gameDir.filePath(QStringLiteral("versions/1.20.1/1.20.1.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"id":"1.20.1","type":"release"})");
    json.close();
    auto window = makeWindow();
    QVERIFY(window->m_homePage->statusText().contains(QStringLiteral("0 个模组")));
    QVERIFY(QDir().mkpath(gameDir.filePath(QStringLiteral("mods"))));
    QFile jar(gameDir.filePath(QStringLiteral("mods/a.jar")));
    QVERIFY(jar.open(QIODevice::WriteOnly));
    jar.close();
    emit window->modsPage()->modsChanged();
    QVERIFY(window->m_homePage->statusText().contains(QStringLiteral("1 个模组")));
}

void MainWindowTest::ctrlFiveShowsTheOnlinePage()
{
    auto window = makeWindow();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_5, Qt::ControlModifier);
    QCOMPARE(window->currentPage(), 4);
    QTRY_VERIFY(window->lanPage()->isVisible());
    QVERIFY(window->lanPage()->findChild<QWidget*>(QStringLiteral("tcPower")));
}

void MainWindowTest::narrowWindowsUseTheLeftRail()
{
    auto window = makeWindow(939);
    QVERIFY(window->m_navRail && window->m_navRail->isVisible());
    QCOMPARE(window->m_navRail->width(), 62);
    for (NavButton* button : qAsConst(window->m_navButtons))
        QVERIFY(button->isCompact());

    window->resize(940, 780);
    QVERIFY(!window->m_navRail->isVisible());
    for (NavButton* button : qAsConst(window->m_navButtons)) {
        QVERIFY(!button->isCompact());
        QCOMPARE(button->parentWidget(), window->m_titleBar);
    }
}

void MainWindowTest::tabPositionFollowsTheSettings()
{
    auto window = makeWindow();
    QVERIFY(!window->m_navRail);
    // The settings page comes with the more page on its first switch, wired like the others.
    QVERIFY(!window->m_settingsPage);
    window->switchPage(MainWindow::MoreIndex);
    QVERIFY(window->m_settingsPage && window->m_settingsPage->isVisible());
    Config::instance().tabPosition = QStringLiteral("left");
    emit window->m_settingsPage->settingsChanged();
    QVERIFY(window->m_navRail && window->m_navRail->isVisible());
    QCOMPARE(window->m_navButtons.first()->parentWidget(), window->m_navRail);
    Config::instance().tabPosition = QStringLiteral("top");
    window->applySettings();
    QVERIFY(!window->m_navRail->isVisible());
}

void MainWindowTest::maximisingDropsTheMargin()
{
    auto window = makeWindow();
    QCOMPARE(window->layout()->contentsMargins(), QMargins(10, 10, 10, 10));
    QCOMPARE(window->m_titleBar->cornerRadius(), 22);

    window->setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(window->m_maximized);
    QCOMPARE(window->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(window->m_titleBar->cornerRadius(), 0);
    QCOMPARE(window->m_edgeHandles.first()->geometry().topLeft(), QPoint(0, 0));

    window->setWindowState(Qt::WindowNoState);
    QTRY_VERIFY(!window->m_maximized);
    QCOMPARE(window->layout()->contentsMargins(), QMargins(10, 10, 10, 10));
    QCOMPARE(window->m_titleBar->cornerRadius(), 22);
}

void MainWindowTest::shadowStripsFollowTheSwitch()
{
    Config::instance().tabPosition = QStringLiteral("left");
    auto window = makeWindow();
    window->placeShadows();
    QVERIFY(window->m_topShadow->isVisible());
    QVERIFY(window->m_railShadow->isVisible());
    QCOMPARE(window->m_railShadow->width(), 18);
    QCOMPARE(window->m_railShadow->height(), window->m_navRail->height() - 4);

    Config::instance().shadows = false;
    window->applySettings();
    QVERIFY(!shadowsEnabled());
    QVERIFY(!window->m_topShadow->isVisible());
    QVERIFY(!window->m_railShadow->isVisible());
    Config::instance().shadows = true;
    window->applySettings();
}

void MainWindowTest::closeWithoutAnimationsEndsAtOnce()
{
    auto window = makeWindow();
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
}

void MainWindowTest::closingLeavesAnOpenRoom()
{
    auto window = makeWindow();
    RoomManager* room = RoomManager::instance();
    QString error;
    QVERIFY2(room->host(QStringLiteral("房间"), 25599, &error), qPrintable(error));
    QCOMPARE(room->role(), 1);
    window->close();
    QCOMPARE(room->role(), 0);
}

void MainWindowTest::secondCloseDuringTheFadeClosesAtOnce()
{
    Config::instance().animations = true;
    auto window = makeWindow();
    QVERIFY(!window->close()); // the fade runs; the window stays meanwhile
    QVERIFY(window->m_closing);
    QVERIFY(window->isVisible());
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
}

void MainWindowTest::closingWhileHostingEndsTheGuestsLink()
{
    // The window's own room hosts, a second room in the test joins it; both meet only the test's
    // pub/sub server and a silent port for UPnP and STUN.
    TestHttpServer server;
    FakePubSub pubsub(server);
    Config::instance().signalServer = pubsub.baseUrl();
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    const QString silentStun = QStringLiteral("127.0.0.1:%1").arg(silent.localPort());
    RoomManager guest;
    for (RoomManager* room : {RoomManager::instance(), &guest}) {
        room->setMachineLocalPeers(true);
        room->mapper()->setSsdpTarget(QHostAddress::LocalHost, silent.localPort());
        room->tunnel()->setStunServers({silentStun});
        room->tunnel()->setStunWaitMs(300);
        room->signalClient()->setPublishInterval(300);
    }
    auto window = makeWindow();
    RoomManager* host = RoomManager::instance();
    QString error;
    QVERIFY2(host->host(QString(), 25599, &error), qPrintable(error));
    QVERIFY2(guest.join(host->code(), QString(), &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(guest.tunnel()->state, 2, 15000);

    window->close();
    QCOMPARE(host->role(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(guest.tunnel()->state, 4, 10000);
    QCOMPARE(guest.tunnel()->stateText, QStringLiteral("对方已关闭房间"));
    guest.leave();
}

void MainWindowTest::closingStopsARunningTerracotta()
{
    // The stand-in helper, installed where the launcher's own Terracotta looks for it.
    QTemporaryDir work;
    const FakeTerracottaRig rig(work.path());
    Terracotta& terracotta = Terracotta::instance();
    QString error;
    QVERIFY2(rig.installInto(terracotta.toolsDir(), &error), qPrintable(error));
    terracotta.start();
    QTRY_VERIFY_WITH_TIMEOUT(terracotta.controlPort() > 0, 10000);

    auto window = makeWindow();
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.recorded("request /panic?peaceful=true ").isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!terracotta.isRunning(), 10000);
}

void MainWindowTest::launchDisablesTheNavigationButtons()
{
    auto window = makeWindow();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    emit window->m_homePage->launchBusyChanged(true);
    for (NavButton* button : qAsConst(window->m_navButtons))
        QVERIFY(!button->isEnabled());
    // The shortcuts stay usable during a launch.
    QTest::keyClick(window.get(), Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(window->currentPage(), 3);
    emit window->m_homePage->launchBusyChanged(false);
    for (NavButton* button : qAsConst(window->m_navButtons))
        QVERIFY(button->isEnabled());
}

void MainWindowTest::gameDirSwitchIsAnnouncedOnce()
{
    auto window = makeWindow();
    // The versions page lists what the new folder holds, without being shown first.
    QTemporaryDir newGameDir;
    QVERIFY(QDir(newGameDir.path()).mkpath(QStringLiteral("versions/1.20.4")));
    QFile json(newGameDir.filePath(QStringLiteral("versions/1.20.4/1.20.4.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"id":"1.20.4","type":"release","mainClass":"net.minecraft.client.main.Main"})");
    json.close();
    QVERIFY(!window->versionsPage()->rowIds().contains(QStringLiteral("1.20.4")));
    Config::instance().gameDir = newGameDir.path();
    emit window->filesPage()->gameDirChanged();
    QVERIFY(window->versionsPage()->rowIds().contains(QStringLiteral("1.20.4")));
    QStringList toasts;
    for (const QWidget* card : window->findChildren<QWidget*>(QStringLiteral("toastCard"))) {
        for (const QLabel* label : card->findChildren<QLabel*>())
            toasts.append(label->text());
    }
    QCOMPARE(toasts.count(QStringLiteral("游戏目录已切换")), 1);
}

void MainWindowTest::pagesPastTheHomePageAreBuiltOnFirstUse()
{
    auto window = makeWindow();
    QVERIFY(window->findChild<HomePage*>());
    QVERIFY(!window->findChild<VersionsPage*>());
    QVERIFY(!window->findChild<ModsPage*>());
    QVERIFY(!window->findChild<LanPage*>());
    QVERIFY(!window->findChild<FilesPage*>());
    QVERIFY(!window->findChild<SettingsPage*>());

    window->switchPage(MainWindow::FilesIndex);
    auto* files = window->findChild<FilesPage*>();
    QVERIFY(files);
    QVERIFY(window->m_pageStack->currentWidget()->isAncestorOf(files));
    window->switchPage(MainWindow::HomeIndex);
    window->switchPage(MainWindow::FilesIndex);
    QCOMPARE(window->findChildren<FilesPage*>().size(), 1);

    // A game-folder change refreshes the pages that are built and builds none.
    emit files->gameDirChanged();
    QVERIFY(!window->findChild<VersionsPage*>());
    QVERIFY(!window->findChild<ModsPage*>());
}

void MainWindowTest::theCatalogueIsAskedForOnceAtStart()
{
    QTemporaryDir gameDir; // no cached catalogue: it is requested (and fails, nothing listens there)
    Config::instance().gameDir = gameDir.path();
    QSignalSpy failed(&VersionManager::instance(), &VersionManager::manifestFailed);
    auto window = makeWindow();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    QVERIFY(!window->findChild<VersionsPage*>());
}

void MainWindowTest::closesOnceTheGameWindowIsUp_data()
{
    QTest::addColumn<bool>("closeOnLaunch");
    QTest::newRow("setting on") << true;
    QTest::newRow("setting off") << false;
}

void MainWindowTest::closesOnceTheGameWindowIsUp()
{
    QFETCH(bool, closeOnLaunch);
    Config::instance().closeOnLaunch = closeOnLaunch;
    auto window = makeWindow();
    emit GameLauncher::instance().windowReady();
    QCOMPARE(window->isVisible(), !closeOnLaunch);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
