// The window developer modes: which mode a command line and an environment
// start, the values they read, the fixed places they write to, the modes run
// over a window of the test's own with short waits, and the real program where
// a mode ends the process.
#include "DevWindowFixture.h"
#include "GameRig.h"
#include "LauncherHome.h"
#include "StderrCapture.h"

#include "app/Config.h"
#include "program/ModeFiles.h"
#include "program/WindowModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

Q_DECLARE_METATYPE(WindowModes::Mode)

namespace {

using Modes = QList<WindowModes::Mode>;
using Env = QHash<QString, QString>;

const int kWaitMs = 60000;

CommandLine commandLine(const QStringList& options)
{
    return CommandLine(QStringList{QStringLiteral("VarnLauncher")} + options);
}

QProcessEnvironment environment(const QStringList& names)
{
    QProcessEnvironment env;
    for (const QString& name : names) {
        const int equals = name.indexOf(QLatin1Char('='));
        env.insert(name.left(equals < 0 ? name.size() : equals), equals < 0 ? QString() : name.mid(equals + 1));
    }
    return env;
}

// Every wait of the modes a few milliseconds long.
WindowModes::Timings shortTimings()
{
    WindowModes::Timings t;
    t.winAnimTick = 5;
    t.tourStart = 10;
    t.animStart = 10;
    t.animFrame = 5;
    // The combo check is a timed script: its steps keep room for a loaded machine.
    t.combo.settings = 20;
    t.combo.scroll = 200;
    t.combo.pick = 3000;
    t.combo.panel = 1500;
    t.combo.outside = 800;
    return t;
}

QStringList linesWith(const QString& text, const QString& prefix)
{
    QStringList found;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

} // namespace

class WindowModesTest : public QObject
{
    Q_OBJECT

private slots:
    void selection_data();
    void selection();
    void recordSeconds_data();
    void recordSeconds();
    void javaMajor_data();
    void javaMajor();
    void fixedPlacesRefuseLinks();

    // Over a window of the test's own.
    void windowAnimationPrintsTwentyEightLines();
    void comboPanelOpensAndCloses();
    void quickTourWinsOverTheFullOne();
    void realTourKeepsThreadsOutOfTheSettingsFile();
    void animationFramesDoNotFollowALinkAtTheFixedFolder();

    // The real program.
    void gateRefusesOptionsButNotHooks();
    void importCheckPlacesEverySample();
    void javaHookFetchesJava17ForAWord();
};

void WindowModesTest::selection_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<Modes>("modes");

    QTest::newRow("nothing") << QStringList() << QStringList() << Modes();
    QTest::newRow("Terracotta before Java") << QStringList() << QStringList{"DOSK_JAVA_DL=21", "DOSK_TC_DL"}
                                            << Modes{WindowModes::TerracottaDownload};
    QTest::newRow("a hook before every option")
        << QStringList{"--modtest", "--shot", "out"} << QStringList{"DOSK_DROP_TEST"} << Modes{WindowModes::ImportCheck};
    QTest::newRow("an empty variable is set") << QStringList() << QStringList{"DOSK_XLATE_TEST="}
                                              << Modes{WindowModes::TranslationCheck};
    QTest::newRow("integrity shot before the download show")
        << QStringList{"--dlshow", "http://h", "3", "10", "--integrityshot"} << QStringList()
        << Modes{WindowModes::IntegrityShot};
    QTest::newRow("download show with three values")
        << QStringList{"--modtest", "--dlshow", "http://h", "3", "10"} << QStringList() << Modes{WindowModes::DownloadShow};
    QTest::newRow("download show with two values runs the window")
        << QStringList{"--dlshow", "http://h", "3"} << QStringList() << Modes();
    QTest::newRow("download show with two values passes on")
        << QStringList{"--multidl", "--dlshow", "http://h", "3"} << QStringList() << Modes{WindowModes::MultiDownload};
    QTest::newRow("update check before the LAN shots")
        << QStringList{"--lanshot", "--modtest"} << QStringList() << Modes{WindowModes::UpdateCheck};
    QTest::newRow("install show before the recording")
        << QStringList{"--record", "5", "--dltest"} << QStringList() << Modes{WindowModes::InstallShow};
    QTest::newRow("recording before the tours") << QStringList{"--tour", "--record"} << QStringList()
                                                << Modes{WindowModes::Recording};
    QTest::newRow("launch tour before the real one")
        << QStringList{"--tour=real", "--tour=launch"} << QStringList() << Modes{WindowModes::LaunchTour};
    QTest::newRow("real tour before the feature tour")
        << QStringList{"--tour", "--tour=real"} << QStringList() << Modes{WindowModes::RealTour};
    QTest::newRow("quick tour with the full one") << QStringList{"--tour", "--tour=quick"} << QStringList()
                                                  << Modes{WindowModes::FeatureTour};
    QTest::newRow("tour before the demo") << QStringList{"--demo", "--tour=quick"} << QStringList()
                                          << Modes{WindowModes::FeatureTour};
    QTest::newRow("demo before the window hooks") << QStringList{"--demo"} << QStringList{"DOSK_WIN_ANIM_TEST"}
                                                  << Modes{WindowModes::LanDemo};
    QTest::newRow("every window hook that is set")
        << QStringList() << QStringList{"DOSK_COMBO_TEST", "DOSK_ANIM_TEST", "DOSK_WIN_ANIM_TEST"}
        << Modes{WindowModes::AnimationFrames, WindowModes::WindowAnimation, WindowModes::ComboPanelCheck};
    QTest::newRow("page export without the swap benchmark")
        << QStringList{"--shot", "out"} << QStringList{"DOSK_SWAP_BENCH"} << Modes{WindowModes::PageExport};
    QTest::newRow("hooks and the page export")
        << QStringList{"--shot", "out"} << QStringList{"DOSK_WIN_ANIM_TEST"}
        << Modes{WindowModes::WindowAnimation, WindowModes::PageExport};
    QTest::newRow("swap benchmark alone") << QStringList() << QStringList{"DOSK_SWAP_BENCH"}
                                          << Modes{WindowModes::SwapBenchmark};
    QTest::newRow("an unknown form runs the window") << QStringList{"--record=5"} << QStringList() << Modes();
}

void WindowModesTest::selection()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, variables);
    QFETCH(Modes, modes);
    QCOMPARE(WindowModes::select(commandLine(options), environment(variables)), modes);
}

void WindowModesTest::recordSeconds_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("seconds");
    QTest::newRow("zero") << QStringList{"--record", "0"} << 30;
    QTest::newRow("601") << QStringList{"--record", "601"} << 30;
    QTest::newRow("a word") << QStringList{"--record", "five"} << 30;
    QTest::newRow("no value") << QStringList{"--record"} << 30;
    QTest::newRow("one") << QStringList{"--record", "1"} << 1;
    QTest::newRow("600") << QStringList{"--record", "600"} << 600;
}

void WindowModesTest::recordSeconds()
{
    QFETCH(QStringList, options);
    QFETCH(int, seconds);
    QCOMPARE(WindowModes::recordSeconds(commandLine(options)), seconds);
}

void WindowModesTest::javaMajor_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("major");
    QTest::newRow("a word") << "yes" << 17;
    QTest::newRow("zero") << "0" << 17;
    QTest::newRow("negative") << "-8" << 17;
    QTest::newRow("empty") << "" << 17;
    QTest::newRow("21") << "21" << 21;
}

void WindowModesTest::javaMajor()
{
    QFETCH(QString, value);
    QFETCH(int, major);
    QCOMPARE(WindowModes::javaMajor(value), major);
}

void WindowModesTest::fixedPlacesRefuseLinks()
{
    QTemporaryDir shared;
    QTemporaryDir elsewhere;
    const QString missing = shared.filePath(QStringLiteral("made"));
    QCOMPARE(modefiles::folder(missing), missing);
    QCOMPARE(QFileInfo(missing).permissions() & 0x0077, QFileDevice::Permissions());

    const QString own = shared.filePath(QStringLiteral("own"));
    QVERIFY(QDir().mkdir(own));
    QCOMPARE(modefiles::folder(own), own);
    QCOMPARE(modefiles::file(own + QStringLiteral("/a.png")), own + QStringLiteral("/a.png"));

    const QString linkedFolder = shared.filePath(QStringLiteral("anim"));
    const QString linkedFile = shared.filePath(QStringLiteral("combo.log"));
    QVERIFY(QFile::link(elsewhere.path(), linkedFolder));
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("target.log")), linkedFile));
    StderrCapture capture;
    const QString standInFolder = modefiles::folder(linkedFolder);
    const QString standInFile = modefiles::file(linkedFile);
    QVERIFY(!standInFolder.isEmpty());
    QVERIFY(!standInFolder.startsWith(elsewhere.path()));
    QCOMPARE(QFileInfo(standInFolder).fileName(), QStringLiteral("anim"));
    QCOMPARE(QFileInfo(standInFile).fileName(), QStringLiteral("combo.log"));
    QVERIFY(!QFileInfo(standInFile).absolutePath().startsWith(shared.path()));
    QVERIFY(capture.text().contains(QFileInfo(standInFolder).absolutePath()));
    QVERIFY(modefiles::saveBytes(standInFile, "log"));
    QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("target.log"))));
    QDir(QFileInfo(standInFolder).absolutePath()).removeRecursively();
}

void WindowModesTest::windowAnimationPrintsTwentyEightLines()
{
    DevWindowFixture fixture;
    auto window = DevWindowFixture::makeWindow();
    WindowModes modes(*window, commandLine({}), environment({"DOSK_WIN_ANIM_TEST"}), shortTimings());
    QSignalSpy finished(&modes, &WindowModes::finished);
    StderrCapture capture;
    QVERIFY(!modes.start());
    QVERIFY(finished.wait(kWaitMs));
    const QStringList lines = linesWith(capture.text(), QStringLiteral("[winanim]"));
    QCOMPARE(lines.size(), 28);
    QCOMPARE(lines.first(), QStringLiteral("[winanim] t=   0ms vis=1 opacity=1.00 y=%1").arg(window->y()));
    QVERIFY(lines.last().startsWith(QStringLiteral("[winanim] t=1350ms vis=1 ")));
    QCOMPARE(finished.first().first().toInt(), 0);
}

void WindowModesTest::comboPanelOpensAndCloses()
{
    // The log and the picture go to the temporary folder: one of this test's own.
    QTemporaryDir temp;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto restoreTemp = qScopeGuard([&savedTemp] {
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    });
    DevWindowFixture fixture;
    auto window = DevWindowFixture::makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    WindowModes modes(*window, commandLine({}), environment({"DOSK_COMBO_TEST"}), shortTimings());
    QSignalSpy finished(&modes, &WindowModes::finished);
    QVERIFY(!modes.start());
    QVERIFY(finished.wait(kWaitMs));

    QFile log(temp.filePath(QStringLiteral("combo_test.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    const QStringList logged = text.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(logged.first(), QStringLiteral("切到设置页"));
    QVERIFY2(logged.last() == QStringLiteral("OK 已收起"), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("面板=有 可见=是")));
    QVERIFY(QFileInfo(temp.filePath(QStringLiteral("combo_win.png"))).size() > 0);
}

void WindowModesTest::quickTourWinsOverTheFullOne()
{
    DevWindowFixture fixture;
    auto window = DevWindowFixture::makeWindow();
    MainWindow::DeveloperTimings tourTimings;
    tourTimings.tourScale = 0.02;
    window->setDeveloperTimings(tourTimings);
    qputenv("DOSK_SHOT_CLEAN", "1");
    WindowModes modes(*window, commandLine({"--tour", "--tour=quick"}), environment({}), shortTimings());
    StderrCapture capture;
    QVERIFY(!modes.start());
    QVERIFY(!window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs); // the quick tour closes the window at its end
    qunsetenv("DOSK_SHOT_CLEAN");
    const QString text = capture.text();
    QVERIFY2(text.contains(QStringLiteral("① 启动页 · 版本 / 账号 / 运行环境")), qPrintable(text.left(400)));
    QVERIFY(!text.contains(QStringLiteral("① 启动页 · 离线账号")));
}

void WindowModesTest::realTourKeepsThreadsOutOfTheSettingsFile()
{
    DevWindowFixture fixture;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("config.json"));
    Config& config = Config::instance();
    config.threads = 24;
    QVERIFY(config.save(file));
    config.load(file);

    auto window = DevWindowFixture::makeWindow();
    WindowModes::Timings timings = shortTimings();
    timings.tourStart = 3600000; // only the setting matters here, not the tour
    WindowModes modes(*window, commandLine({"--tour=real"}), environment({}), timings);
    QVERIFY(!modes.start());
    QCOMPARE(config.threads, 8);
    QVERIFY(config.save(file)); // a later save in the same run
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(saved.readAll()).object().value(QStringLiteral("threads")).toInt(), 24);
}

void WindowModesTest::animationFramesDoNotFollowALinkAtTheFixedFolder()
{
    const QString fixed = QStringLiteral("/tmp/anim2");
    const QFileInfo present(fixed);
    if (present.exists() || present.isSymLink()) {
        if (!present.isSymLink() && present.isDir() && present.ownerId() == ::getuid())
            QDir(fixed).removeRecursively();
        else
            QSKIP("/tmp/anim2 is there already and not this test's to remove");
    }
    QTemporaryDir target;
    QVERIFY(QFile::link(target.path(), fixed));
    const auto unlink = qScopeGuard([&fixed] { QFile::remove(fixed); });

    DevWindowFixture fixture;
    auto window = DevWindowFixture::makeWindow();
    WindowModes modes(*window, commandLine({}), environment({"DOSK_ANIM_TEST"}), shortTimings());
    QSignalSpy finished(&modes, &WindowModes::finished);
    QTest::ignoreMessage(QtInfoMsg, "[anim] captured 18 frames");
    StderrCapture capture;
    QVERIFY(!modes.start());
    QVERIFY(finished.wait(kWaitMs));
    const QString text = capture.text();
    QVERIFY(QDir(target.path()).isEmpty());
    const QRegularExpressionMatch standIn =
        QRegularExpression(QStringLiteral("改用 (\\S+)\n")).match(text);
    QVERIFY2(standIn.hasMatch(), qPrintable(text));
    const QDir frames(standIn.captured(1) + QStringLiteral("/anim2"));
    QCOMPARE(frames.entryList({QStringLiteral("f*.png")}, QDir::Files).size(), 18);
    QVERIFY(frames.exists(QStringLiteral("f00.png")) && frames.exists(QStringLiteral("f17.png")));
    QDir(standIn.captured(1)).removeRecursively();
}

void WindowModesTest::gateRefusesOptionsButNotHooks()
{
    LauncherHome home;
    home.writeClosedEndpoints();
    home.writeConfig(QJsonObject{{"splashAnim", false}, {"showNews", false}});
    const Env closed{{QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile()}};

    const RunResult refused = home.run({QStringLiteral("--shot"), home.path() + QStringLiteral("/shots")}, closed);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY(refused.err.contains(QStringLiteral("调试参数已被禁用")));
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/shots")));

    Env hook = closed;
    hook.insert(QStringLiteral("DOSK_WIN_ANIM_TEST"), QStringLiteral("1"));
    const RunResult ran = home.run({}, hook);
    QCOMPARE(ran.exitCode, 0);
    QCOMPARE(linesWith(ran.err, QStringLiteral("[winanim]")).size(), 28);
}

void WindowModesTest::importCheckPlacesEverySample()
{
    LauncherHome home;
    home.writeClosedEndpoints();
    home.writeConfig(QJsonObject{{"splashAnim", false}, {"showNews", false}});
    const QString temp = home.path() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(temp));
    const RunResult run = home.run({}, {{QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile()},
                                        {QStringLiteral("DOSK_DROP_TEST"), QStringLiteral("1")},
                                        {QStringLiteral("TMPDIR"), temp}});
    QCOMPARE(run.exitCode, 0);
    const QStringList checks = linesWith(run.err, QStringLiteral("[drop] check "));
    QCOMPARE(checks.size(), 4);
    for (const QString& check : checks)
        QVERIFY2(check.endsWith(QStringLiteral(" OK")), qPrintable(run.err));
    QVERIFY(QRegularExpression(QStringLiteral("\\[drop\\] FakeMod.jar {10}-> 模组\n")).match(run.err).hasMatch());
    QVERIFY(run.err.contains(QStringLiteral("[drop] installed=")));
    QVERIFY(QFileInfo::exists(temp + QStringLiteral("/varn_drop_game/saves/world/level.dat")));
    // The check leaves the moment it is done, before the window would ever be shown.
    QVERIFY(!run.err.contains(QStringLiteral("[winanim]")));
}

void WindowModesTest::javaHookFetchesJava17ForAWord()
{
    GameRig rig;
    QVERIFY2(rig.isReady(), qPrintable(rig.error()));
    LauncherHome home;
    QVERIFY(rig.writeEndpointsFile(home.endpointsFile()));
    home.writeConfig(QJsonObject{{"splashAnim", false}, {"showNews", false}});
    rig.server(QStringLiteral("adoptium")).clearRequests();
    const RunResult run = home.run({}, {{QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile()},
                                        {QStringLiteral("DOSK_JAVA_DL"), QStringLiteral("yes")}});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(QStringLiteral("[java] DONE ok=1 path=")), qPrintable(run.err));
    bool asked17 = false;
    for (const TestHttpServer::Request& request : rig.server(QStringLiteral("adoptium")).requests())
        asked17 = asked17 || request.path.contains("/latest/17/");
    QVERIFY(asked17);

    // Each tenth once, rising.
    int lastTenth = -1;
    const QStringList progress = linesWith(run.err, QStringLiteral("[java] ")).filter(QRegularExpression("%  "));
    QVERIFY(!progress.isEmpty());
    for (const QString& line : progress) {
        const int percent = QRegularExpression(QStringLiteral("^\\[java\\] (\\d+)%  \\d+/\\d+$")).match(line).captured(1).toInt();
        QVERIFY2(percent / 10 > lastTenth, qPrintable(line));
        lastTenth = percent / 10;
    }
}

QTEST_MAIN(WindowModesTest)
#include "tst_windowmodes.moc"
