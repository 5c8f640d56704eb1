// The feature tours on the real main window with their times shortened: the
// captions in order with rising times, the window closed at the end, and the
// full tour's own install and launch that leave the player's game-window size
// as it was.
#include "DevWindowFixture.h"
#include "FakePubSub.h"
#include "GameRig.h"
#include "StderrCapture.h"
#include "TempGameDir.h"
#include "TourLog.h"

#include "launch/GameLauncher.h"
#include "online/RoomManager.h"
#include "online/Tunnel.h"
#include "online/UpnpMapper.h"
#include "versions/VersionManager.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtTest>

namespace {

const int kTourWaitMs = 60000;

} // namespace

class FeatureTourTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void quickTourFromTheSettingsButton();
    void fullTourInstallsLaunchesAndKeepsTheGameWindowSize();

private:
    // A shown window whose tours run at scale times the program's pace.
    static std::unique_ptr<MainWindow> makeWindow(double scale);
    // Starts a tour and waits until the window closes (false when it does not); the log comes back.
    static bool runTour(MainWindow& window, const std::function<void()>& start, QString* log);

    TestHttpServer m_server;
    std::unique_ptr<FakePubSub> m_pubsub;
    QUdpSocket m_silent;
    std::unique_ptr<GameRig> m_rig;
    std::unique_ptr<TempGameDir> m_game;
    std::unique_ptr<DevWindowFixture> m_fixture;
};

void FeatureTourTest::initTestCase()
{
    qputenv("DOSK_SHOT_CLEAN", "1");
    m_rig = std::make_unique<GameRig>();
    QVERIFY2(m_rig->isReady(), qPrintable(m_rig->error()));
    // The tours open a room: it meets only the test's pub/sub server and a silent port.
    m_pubsub = std::make_unique<FakePubSub>(m_server);
    QVERIFY(m_silent.bind(QHostAddress::LocalHost, 0));
    RoomManager* room = RoomManager::instance();
    room->mapper()->setSsdpTarget(QHostAddress::LocalHost, m_silent.localPort());
    room->tunnel()->setStunServers({QStringLiteral("127.0.0.1:%1").arg(m_silent.localPort())});
    room->tunnel()->setStunWaitMs(300);
}

void FeatureTourTest::init()
{
    m_fixture = std::make_unique<DevWindowFixture>();
    m_rig->applyEndpoints();
    m_game = std::make_unique<TempGameDir>();
    Config& config = Config::instance();
    config.gameDir = m_game->path();
    config.signalServer = m_pubsub->baseUrl();
    config.javaPath = QStandardPaths::findExecutable(QStringLiteral("java"));
}

void FeatureTourTest::cleanup()
{
    RoomManager::instance()->leave();
    GameLauncher::instance().stop();
    QTRY_VERIFY_WITH_TIMEOUT(!VersionManager::instance().isBusy(), kTourWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!GameLauncher::instance().isRunning(), kTourWaitMs);
    m_fixture.reset();
    m_game.reset();
}

std::unique_ptr<MainWindow> FeatureTourTest::makeWindow(double scale)
{
    auto window = DevWindowFixture::makeWindow();
    MainWindow::DeveloperTimings timings;
    timings.tourScale = scale;
    window->setDeveloperTimings(timings);
    return window;
}

bool FeatureTourTest::runTour(MainWindow& window, const std::function<void()>& start, QString* log)
{
    StderrCapture capture;
    start();
    const bool closed = QTest::qWaitFor([&window] { return !window.isVisible(); }, kTourWaitMs);
    *log = capture.text();
    // DOSK_SHOT_CLEAN: the captions were logged, never shown.
    return closed && DevWindowFixture::caption(window)->isHidden();
}

void FeatureTourTest::quickTourFromTheSettingsButton()
{
    Config::instance().simplifiedUi = false;
    auto window = makeWindow(0.02);
    // The settings page's developer button runs the quick tour.
    window->switchPage(MainWindow::MoreIndex);
    auto* button = window->findChild<QPushButton*>(QStringLiteral("debugTour"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("自检巡演"));
    QVERIFY(button->isEnabled());
    window->switchPage(MainWindow::HomeIndex);
    QString text;
    QVERIFY(runTour(
        *window, [button] { button->click(); }, &text));

    QVERIFY2(QRegularExpression(QStringLiteral("^\\[tour\\] epoch \\d{10}\\.\\d{3}\n")).match(text).hasMatch(),
             qPrintable(text.left(200)));
    const TourLog tour(text);
    QCOMPARE(tour.captions, (QStringList{"① 启动页 · 版本 / 账号 / 运行环境", "② 版本页 · 在线清单与关键字过滤",
                                         "③ 光影 · Modrinth 在线搜索", "④ 已安装模组 · 批量启用 / 禁用",
                                         "⑤ 下载管理 · 多线程任务与速度", "⑥ 联机 · Vok 直连（房间码 + NAT 穿透）",
                                         "⑦ 文件管理 · 版本 / 模组 / 光影 / 缓存", "⑧ 陶瓦联机 · 一键组网，无需公网 IP",
                                         "⑨ 设置 · 主题色自定义", "⑩ 性能 · 内存滑块拖动", "⑪ 简洁模式 · 首页同步生效",
                                         "⑫ 演示结束 · 关闭窗口"}));
    QVERIFY(tour.timesRise());
    // The first step found the switch already off and left it alone.
    QVERIFY(text.contains(QStringLiteral("  ① 启动页 · 版本 / 账号 / 运行环境\n[tour] 开关 toggleSimple 已是 0\n")));
    QVERIFY(text.contains(QStringLiteral("[tour] 开关 toggleSimple -> 1\n")));
    QVERIFY(text.contains(QStringLiteral("[tour] 输入 modSearch = complementary\n")));
    QVERIFY(text.contains(QStringLiteral("[tour] 滚动到 memory\n")));
    QVERIFY(text.contains(QStringLiteral("[tour] 滑块 memory ")));
    QVERIFY(text.contains(QStringLiteral("[tour] 点击 createRoom ")));
    // Terracotta is not installed here: its two steps skip themselves.
    QVERIFY(!text.contains(QStringLiteral("tcPower")));
    QVERIFY(!text.contains(QStringLiteral("tcHost")));
}

void FeatureTourTest::fullTourInstallsLaunchesAndKeepsTheGameWindowSize()
{
    // The catalogue is at hand, so the versions page lists "1.20.6" from the start.
    m_game->writeFile(QStringLiteral("versions/version_manifest_v2.json"), m_rig->catalogueBytes());
    Config& config = Config::instance();
    config.windowWidth = 1500;
    config.windowHeight = 900;
    QVERIFY(config.save());
    QSignalSpy installs(&VersionManager::instance(), &VersionManager::installFinished);
    auto window = makeWindow(0.05);
    // The game-window size when the tour presses Play (an animated click is pressed at once).
    auto* play = window->findChild<QAbstractButton*>(QStringLiteral("playGame"));
    QVERIFY(play);
    QList<QSize> sizesAtPlay;
    connect(play, &QAbstractButton::pressed, this,
            [&sizesAtPlay] { sizesAtPlay << QSize(Config::instance().windowWidth, Config::instance().windowHeight); });
    QString text;
    QVERIFY(runTour(
        *window, [&window] { window->startFeatureTour(false); }, &text));
    const TourLog tour(text);

    // In the table's order also where a slow step holds the event loop up.
    QCOMPARE(
        tour.captions,
        (QStringList{"① 启动页 · 离线账号 / 版本选择 / 运行环境", "② 版本页 · 在线版本清单与关键字过滤",
                     "③ 安装原版 1.20.6 · 镜像加速 + 多线程", "④ 下载管理 · 59 个文件并发 / 实时速度 / 剩余时间",
                     "⑤ 下载完成 · 已完成文件清单", "⑥ 版本页 · 1.20.6 已安装并可直接启动",
                     "⑦ 启动页 · 切换回 Fabric 1.20.1", "⑧ 设置 · Java 运行时下载（Eclipse Temurin）",
                     "⑨ 下载管理 · JRE 17 实时进度", "⑩ 模组页 · Modrinth 在线搜索", "⑪ 已安装模组 · 批量启用",
                     "⑫ 已安装模组 · 批量禁用", "⑬ 已安装模组 · 在线检查更新", "⑭ 启动页 · 内存优化",
                     "⑮ 联机页 · P2P 房间码与 NAT 穿透", "⑯ 设置 · 主题色自定义", "⑰ 设置 · 简洁模式（首页可开关）",
                     "⑱ 启动游戏 · JVM 参数 / 内存 / 渲染后端", "⑲ 演示结束 · 关闭窗口"}));
    QVERIFY(tour.timesRise());
    // At this pace the filtered list may still be laying its rows out: the row is there and enabled.
    QVERIFY(text.contains(QStringLiteral("[tour] 点击 installVer_1.20.6 (enabled=1 ")));
    QVERIFY(text.contains(QStringLiteral("[tour] 选择 verCombo = 1.20.1-fabric-0.16.9\n")));
    QVERIFY(text.contains(QStringLiteral("[tour] 点击 javaDownload ")));
    QVERIFY(text.contains(QStringLiteral("[tour] 输入 modSearch = sodium\n")));

    // The tour's own launch ran at 1120 x 640; afterwards the player's size is back, also on disk.
    QCOMPARE(sizesAtPlay, QList<QSize>{QSize(1120, 640)});
    QCOMPARE(config.windowWidth, 1500);
    QCOMPARE(config.windowHeight, 900);
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(saved.value(QStringLiteral("windowWidth")).toInt(), 1500);
    QCOMPARE(saved.value(QStringLiteral("windowHeight")).toInt(), 900);

    // The versions page's install button really installed 1.20.6 from the rig.
    const auto installOf1206 = [&installs] {
        for (const QList<QVariant>& install : qAsConst(installs)) {
            if (install.at(1).toString() == QLatin1String("1.20.6"))
                return install;
        }
        return QList<QVariant>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!installOf1206().isEmpty(), kTourWaitMs);
    QVERIFY2(installOf1206().at(0).toBool(), qPrintable(installOf1206().at(2).toString()));
}

QTEST_MAIN(FeatureTourTest)
#include "tst_featuretour.moc"
