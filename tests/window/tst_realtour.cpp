// The real-work tour against the local game rig with its waits shortened: the
// whole road with DOSK_TOUR_DLONLY (a real mod install, two Java downloads and a
// vanilla install, then the close), where DOSK_TOUR_NOMOD starts, a step that
// never finishes, and the launch step with the rig's fake game.
#include "DevWindowFixture.h"
#include "GameRig.h"
#include "StderrCapture.h"
#include "TempGameDir.h"
#include "TourLog.h"

#include "launch/GameLauncher.h"
#include "mods/ModManager.h"
#include "versions/VersionManager.h"
#include "window/RealTour.h"
#include "window/TourClock.h"

#include <QComboBox>
#include <QStandardPaths>
#include <QtTest>

namespace {

const int kTourWaitMs = 120000;

// The captions of the steps' starts and results, without the "… 下载中" lines
// whose showing depends on how long a download takes.
QStringList stepCaptions(const TourLog& tour)
{
    QStringList steps;
    for (const QString& caption : tour.captions) {
        if (!caption.contains(QStringLiteral("下载中")))
            steps << caption;
    }
    return steps;
}

} // namespace

class RealTourTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadOnlyRunsEveryInstallAndCloses();
    void withoutTheModStepItStartsAtTheJre();
    void stepThatNeverEndsTimesOutAndTheTourGoesOn();
    void launchStartsTheSelectedGame();
    void gameThatDoesNotStartIsReported();

private:
    // Runs the tour on a new window; false when the window did not close. The log and the
    // tour's last state come back.
    bool runTour(bool launchOnly, const RealTour::Timings& timings, QString* log, int* endState = nullptr);
    static RealTour::Timings shortTimings();

    std::unique_ptr<GameRig> m_rig;
    std::unique_ptr<TempGameDir> m_game;
    std::unique_ptr<DevWindowFixture> m_fixture;
};

void RealTourTest::initTestCase()
{
    qputenv("DOSK_SHOT_CLEAN", "1");
    m_rig = std::make_unique<GameRig>();
    QVERIFY2(m_rig->isReady(), qPrintable(m_rig->error()));
}

void RealTourTest::init()
{
    m_fixture = std::make_unique<DevWindowFixture>();
    m_rig->applyEndpoints();
    m_game = std::make_unique<TempGameDir>();
    Config& config = Config::instance();
    config.gameDir = m_game->path();
    config.javaPath = QStandardPaths::findExecutable(QStringLiteral("java"));
}

void RealTourTest::cleanup()
{
    GameLauncher::instance().stop();
    // Work a step left behind ends before the next test's game directory.
    QTRY_VERIFY_WITH_TIMEOUT(!ModManager::instance()->isInstalling(), kTourWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!VersionManager::instance().isBusy(), kTourWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!GameLauncher::instance().isRunning(), kTourWaitMs);
    m_rig->modrinth().setFault(QStringLiteral("/v2/project/sodium"), FakeModrinth::Fault());
    m_fixture.reset();
    m_game.reset();
    for (const char* name : {"DOSK_TOUR_NOMOD", "DOSK_TOUR_DLONLY", "DOSK_TOUR_VERSION"})
        qunsetenv(name);
}

RealTour::Timings RealTourTest::shortTimings()
{
    RealTour::Timings timings;
    timings.tickMs = 20;
    timings.searchMs = 50;
    timings.installAfterMs = 50;
    timings.javaProgressMs = 50;
    timings.vanillaProgressMs = 50;
    timings.playDelayMs = 50;
    timings.closeMs = 50;
    timings.downloadOnlyCloseMs = 50;
    timings.launchMs = 12000;
    return timings;
}

bool RealTourTest::runTour(bool launchOnly, const RealTour::Timings& timings, QString* log, int* endState)
{
    tourclock::start();
    StderrCapture capture;
    auto window = DevWindowFixture::makeWindow();
    window->realTour()->setTimings(timings);
    window->startRealTour(launchOnly);
    const bool closed = QTest::qWaitFor([&window] { return !window->isVisible(); }, kTourWaitMs);
    *log = capture.text();
    if (endState)
        *endState = window->realTour()->state();
    return closed;
}

void RealTourTest::downloadOnlyRunsEveryInstallAndCloses()
{
    qputenv("DOSK_TOUR_DLONLY", "1");
    QString text;
    int endState = -1;
    QVERIFY(runTour(false, shortTimings(), &text, &endState));
    const TourLog tour(text);
    QCOMPARE(endState, 12);
    QCOMPARE(stepCaptions(tour),
             (QStringList{"① 下载模组 · Modrinth 搜 Sodium", "② 安装 Sodium · 真实下载并解压到 mods/",
                          "② Sodium 已安装", "③ 下载 JRE 25 · Eclipse Temurin（26.3 需要 Java 25）", "③ JRE 25 就绪",
                          "④ 下载 JDK 21 · 带编译器，方便做模组", "④ JDK 21 就绪",
                          "⑤ 安装原版 26.3 · 客户端 + 依赖库 + 资源索引", "⑤ 26.3 已安装 · 四类真实下载完成"}));
    QVERIFY(tour.timesRise());
    QVERIFY(text.contains(QStringLiteral("[tour] 输入 modSearch = sodium\n")));
    QVERIFY(text.contains(QStringLiteral("[real] mod: ")));
    QVERIFY(text.contains(QStringLiteral("[real] java ok=1 path=")));
    QVERIFY(text.contains(QStringLiteral("[real] install 26.3 ok=1 ")));
    // The Java card's version box is there (its items read "Java 25", so nothing matches); it has no type box.
    QVERIFY(text.contains(QStringLiteral("[tour] 选择 jreMajor = 25\n")));

    // What the steps really put into the game directory.
    QVERIFY(m_game->exists(QStringLiteral("mods/") + GameRig::sodiumFile()));
    const QString java = QLatin1Char('/') + GameRig::javaTopFolder() + QStringLiteral("/bin/java");
    QVERIFY(m_game->exists(QStringLiteral("runtime/java-25-jre") + java));
    QVERIFY(m_game->exists(QStringLiteral("runtime/java-21-jdk") + java));
    QVERIFY(m_game->exists(QStringLiteral("versions/26.3/26.3.json")));
    QCOMPARE(Config::instance().lastVersion, QStringLiteral("26.3"));
    QVERIFY(!GameLauncher::instance().isRunning());
}

void RealTourTest::withoutTheModStepItStartsAtTheJre()
{
    qputenv("DOSK_TOUR_NOMOD", "1");
    qputenv("DOSK_TOUR_DLONLY", "1");
    QString text;
    QVERIFY(runTour(false, shortTimings(), &text));
    const TourLog tour(text);
    QVERIFY(!tour.captions.isEmpty());
    QCOMPARE(tour.captions.first(), QStringLiteral("③ 下载 JRE 25 · Eclipse Temurin（26.3 需要 Java 25）"));
    QCOMPARE(stepCaptions(tour).last(), QStringLiteral("⑤ 26.3 已安装 · 四类真实下载完成"));
    QVERIFY(!text.contains(QStringLiteral("Sodium")));
    QVERIFY(!text.contains(QStringLiteral("modSearch")));
    QVERIFY(!m_game->exists(QStringLiteral("mods/") + GameRig::sodiumFile()));
}

void RealTourTest::stepThatNeverEndsTimesOutAndTheTourGoesOn()
{
    qputenv("DOSK_TOUR_DLONLY", "1");
    // The mod service holds its answer far beyond the mod step's limit.
    FakeModrinth::Fault slow;
    slow.delayMs = 5000;
    m_rig->modrinth().setFault(QStringLiteral("/v2/project/sodium"), slow);
    RealTour::Timings timings = shortTimings();
    timings.modMs = 300;
    QString text;
    QVERIFY(runTour(false, timings, &text));
    const TourLog tour(text);

    QCOMPARE(
        stepCaptions(tour).mid(0, 5),
        (QStringList{"① 下载模组 · Modrinth 搜 Sodium", "② 安装 Sodium · 真实下载并解压到 mods/", "② Sodium 安装超时",
                     "③ 下载 JRE 25 · Eclipse Temurin（26.3 需要 Java 25）", "③ JRE 25 就绪"}));
    QCOMPARE(stepCaptions(tour).last(), QStringLiteral("⑤ 26.3 已安装 · 四类真实下载完成"));
}

void RealTourTest::launchStartsTheSelectedGame()
{
    QVERIFY(m_rig->layOutVersion(m_game->path(), QStringLiteral("26.3")));
    // A version the home page does not list: the tour says so and launches what is selected.
    qputenv("DOSK_TOUR_VERSION", "9.9.9");
    QString text;
    int endState = -1;
    QVERIFY(runTour(true, shortTimings(), &text, &endState));
    const TourLog tour(text);
    QCOMPARE(endState, 12);
    QCOMPARE(tour.captions, (QStringList{"⑥ 真实启动 9.9.9 · 组装 classpath 与 JVM 参数",
                                         "⑥ 游戏进程已启动 · 等待主菜单", "⑦ 测试完成 · 关闭游戏"}));
    QVERIFY(text.contains(QStringLiteral("[tour] 选择 verCombo = 9.9.9\n")));
    QVERIFY(text.contains(QStringLiteral("[tour] 点击 playGame (enabled=1 visible=1)\n")));
    QVERIFY(text.contains(QStringLiteral("[game] [main/INFO]: Fake game starting")));
    // The tour's end stopped the game.
    QTRY_VERIFY_WITH_TIMEOUT(!GameLauncher::instance().isRunning(), 10000);
}

void RealTourTest::gameThatDoesNotStartIsReported()
{
    // Nothing installed: Play starts no game within the step's limit.
    RealTour::Timings timings = shortTimings();
    timings.launchMs = 600;
    QString text;
    QVERIFY(runTour(true, timings, &text));
    const TourLog tour(text);
    QVERIFY(text.contains(QStringLiteral("[tour] 选择 verCombo = 26.3\n")));
    QCOMPARE(tour.captions, (QStringList{"⑥ 真实启动 26.3 · 组装 classpath 与 JVM 参数", "⑦ 启动失败，查看日志"}));
}

QTEST_MAIN(RealTourTest)
#include "tst_realtour.moc"
