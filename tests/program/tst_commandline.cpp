// Runs the real VarnLauncher program the way a script would and checks what it
// prints and how it ends: the developer-option gate, usage errors and the
// command-line actions.
#include "GameRig.h"
#include "LauncherHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The complete error output of a refused run, line break included. The tests compare it for
// equality, so any further output on that stream fails them.
const QString kRefusal = QStringLiteral("调试参数已被禁用：请先在 设置 → 开发者 打开「调试模式」。\n");

} // namespace

// Each test makes its own LauncherHome, runs the program in it as a separate process, and judges
// it by exit code, output and the files left behind. Exit code 2 stands for a refused or malformed
// command line, 1 for an action that failed and 0 for success. Tests that need downloads or game
// files get them from the rig, which they share.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // The spies on QProcess::finished in twoLaunchersOnOneGameDirectory need this type registered
    // to record it.
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }
    void refusesDeveloperOptionsOutsideDebugMode_data();
    void refusesDeveloperOptionsOutsideDebugMode();
    void debugModeUnlocksDeveloperOptions_data();
    void debugModeUnlocksDeveloperOptions();
    void missingValuesAreUsageErrors_data();
    void missingValuesAreUsageErrors();
    void showDebugTracesTheSettings();
    void startUpMigratesTheAccentInMemory_data();
    void startUpMigratesTheAccentInMemory();
    void windowPathShowsTheWindow_data();
    void windowPathShowsTheWindow();
    void installsFromTheCatalogue_data();
    void installsFromTheCatalogue();
    void twoLaunchersOnOneGameDirectory_data();
    void twoLaunchersOnOneGameDirectory();
    void failedInstallEndsWithOne();
    void javaDownloadsTheRuntime_data();
    void javaDownloadsTheRuntime();
    void launchRunsTheGameToItsEnd();
    void launchFailureEndsWithOne();
    void launchTest_data();
    void launchTest();
    void installsFabric();

private:
    // Puts the rig's complete install of id into the home's game directory.
    void installFromRig(const LauncherHome& home, const QString& id);
    // A home whose DOSK_ENDPOINTS file points at the rig; the run's environment in env.
    QHash<QString, QString> rigEnvironment(const LauncherHome& home);

    // Made by the first rigEnvironment() call and kept for the following tests, so a test that
    // changes the rig has to undo it. It is null until then: call rigEnvironment() before using it
    // directly or through installFromRig().
    std::unique_ptr<GameRig> m_rig;
};

// Returns an empty table when the rig is not ready or the file cannot be written. QVERIFY cannot
// be used here, as it returns without a value, so callers check the result for emptiness before
// they run anything.
QHash<QString, QString> TestCommandLine::rigEnvironment(const LauncherHome& home)
{
    if (!m_rig)
        m_rig = std::make_unique<GameRig>();
    if (!m_rig->isReady())
        qWarning("game rig: %s", qPrintable(m_rig->error()));
    if (!m_rig->isReady() || !m_rig->writeEndpointsFile(home.endpointsFile()))
        return {};
    return {{QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile()}};
}

void TestCommandLine::refusesDeveloperOptionsOutsideDebugMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("benchmark") << QStringList{QStringLiteral("--dltest")};
    QTest::newRow("tour variant") << QStringList{QStringLiteral("--tour=quick")};
    QTest::newRow("p2p self-test") << QStringList{QStringLiteral("--p2ptest")};
    // The gate looks at the whole line, so an action beside a developer option does not run either.
    QTest::newRow("beside an action") << QStringList{QStringLiteral("--install"), QStringLiteral("1.20.4"),
                                                     QStringLiteral("--dlspeed")};
}

void TestCommandLine::refusesDeveloperOptionsOutsideDebugMode()
{
    QFETCH(QStringList, arguments);
    LauncherHome home;
    const RunResult result = home.run(arguments);
    // Usage errors end with 2 as well, so the exact text below is what identifies the refusal.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, kRefusal);
    QCOMPARE(result.out, QString());
    // The game directory is made before the gate.
    QVERIFY(QFileInfo(home.defaultGameDir()).isDir());
    // For the row with --install this shows that the action was held back too: an install would
    // have created the folder.
    QVERIFY(!QFileInfo::exists(home.defaultGameDir() + QStringLiteral("/versions")));
}

// Three ways past the gate and one refusal for the same option, then two options that merely
// resemble it.
void TestCommandLine::debugModeUnlocksDeveloperOptions_data()
{
    QTest::addColumn<bool>("debugSetting");
    QTest::addColumn<QString>("debugVariable");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("refused");
    QTest::newRow("locked") << false << QString() << QStringLiteral("--record") << true;
    QTest::newRow("setting") << true << QString() << QStringLiteral("--record") << false;
    QTest::newRow("variable") << false << QStringLiteral("1") << QStringLiteral("--record") << false;
    QTest::newRow("empty variable") << false << QString(QLatin1String("")) << QStringLiteral("--record") << false;
    // Only exact developer options are gated.
    QTest::newRow("lookalike") << false << QString() << QStringLiteral("--record=5") << false;
    QTest::newRow("other case") << false << QString() << QStringLiteral("--RECORD") << false;
}

// Runs the option together with an incomplete --launch, so a run that passes the gate ends at
// once, without a window, a game or a download.
void TestCommandLine::debugModeUnlocksDeveloperOptions()
{
    QFETCH(bool, debugSetting);
    QFETCH(QString, debugVariable);
    QFETCH(QString, option);
    QFETCH(bool, refused);
    LauncherHome home;
    home.writeConfig({{QStringLiteral("debugMode"), debugSetting}});
    QHash<QString, QString> env;
    // A null string leaves the variable unset. An empty one is still inserted, because being
    // present is enough to unlock the options.
    if (!debugVariable.isNull())
        env.insert(QStringLiteral("VOKLAUNCHER_DEBUG"), debugVariable);
    // "--launch" without a version: once past the gate the run ends in its usage error.
    const RunResult result = home.run({option, QStringLiteral("--launch")}, env);
    // Both outcomes end with 2, so only the message below tells refused from unlocked.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, refused ? kRefusal : QStringLiteral("用法：VarnLauncher --launch <版本号>\n"));
}

void TestCommandLine::missingValuesAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");
    QTest::newRow("install") << QStringList{QStringLiteral("--install")} << QStringLiteral("--install <版本号>");
    QTest::newRow("launch") << QStringList{QStringLiteral("--launch")} << QStringLiteral("--launch <版本号>");
    QTest::newRow("fabric with one value") << QStringList{QStringLiteral("--install-fabric"), QStringLiteral("1.20.4")}
                                           << QStringLiteral("--install-fabric <游戏版本> <加载器版本>");
    QTest::newRow("mod") << QStringList{QStringLiteral("--install-mod")}
                         << QStringLiteral("--install-mod <项目名或 ID>");
    QTest::newRow("java") << QStringList{QStringLiteral("--java")} << QStringLiteral("--java <主版本号> [jdk]");
    // A major that is no whole number from 8 to 99 asks nothing of the network.
    const QString javaUsage = QStringLiteral("--java <主版本号> [jdk]");
    // 7 and 100 lie just outside the accepted range of 8 to 99, and 99999999999 does not fit into
    // a 32-bit integer. The quotation marks in the row name keep the empty value readable.
    for (const char* major : {"abc", "-5", "7", "100", "99999999999", "17.0", ""})
        QTest::newRow(qPrintable(QStringLiteral("java '%1'").arg(QLatin1String(major))))
            << QStringList{QStringLiteral("--java"), QLatin1String(major)} << javaUsage;
}

void TestCommandLine::missingValuesAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);
    LauncherHome home;
    const RunResult result = home.run(arguments);
    QCOMPARE(result.exitCode, 2);
    // The rows hold only the part after the program's name. The whole message is compared, so
    // nothing may be printed before or after it.
    QCOMPARE(result.err, QStringLiteral("用法：VarnLauncher ") + usage + QLatin1Char('\n'));
    QCOMPARE(result.out, QString());
}

void TestCommandLine::showDebugTracesTheSettings()
{
    LauncherHome home;
    home.writeConfig({{QStringLiteral("animations"), false}});
    // The variable is passed without a value, since its presence switches the trace on. --launch
    // without a version then ends the run right after start-up.
    const RunResult result = home.run({QStringLiteral("--launch")}, {{QStringLiteral("DOSK_SHOW_DEBUG"), QString()}});
    QCOMPARE(result.exitCode, 2);
    // The settings trace must be the first thing on the error stream. The rest is left open
    // because the usage error follows it.
    QVERIFY2(result.err.startsWith(QStringLiteral("[cfg] animations=0 path=") + home.configFile() + QLatin1Char('\n')),
             qPrintable(result.err));
}

void TestCommandLine::startUpMigratesTheAccentInMemory_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("applied");
    // Only the old green is replaced. The second row shows that a colour the user picked passes
    // through unchanged.
    QTest::newRow("former green") << QStringLiteral("#4c9a24") << QStringLiteral("#1D5BD6");
    QTest::newRow("own colour") << QStringLiteral("#ff8800") << QStringLiteral("#ff8800");
}

// The program's own start-up (not only the helper it calls) applies the migrated accent,
// and leaves "config.json" as it was: the new value reaches the file with the next save.
void TestCommandLine::startUpMigratesTheAccentInMemory()
{
    QFETCH(QString, stored);
    QFETCH(QString, applied);
    LauncherHome home;
    home.writeConfig({{QStringLiteral("accentColor"), stored}});
    QFile config(home.configFile());
    QVERIFY(config.open(QIODevice::ReadOnly));
    // Taken before the run as the reference for the comparison at the end, byte for byte, so even
    // a rewrite with the same settings but another layout would be noticed.
    const QByteArray written = config.readAll();
    config.close();

    const RunResult result = home.run({QStringLiteral("--launch")}, {{QStringLiteral("DOSK_SHOW_DEBUG"), QString()}});
    QCOMPARE(result.exitCode, 2);
    // The leading line break requires the theme line to start a line of its own, after earlier
    // output.
    QVERIFY2(result.err.contains(QStringLiteral("\n[theme] accent=") + applied + QStringLiteral(" bg=#f2f6fd\n")),
             qPrintable(result.err));
    // Opened again so that reading starts at the beginning and sees the file as the run left it.
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), written);
}

// The splash has to appear for any time setting, including zero, a negative number and a word that
// is no number; none of these may keep the main window from showing.
void TestCommandLine::windowPathShowsTheWindow_data()
{
    QTest::addColumn<bool>("splash");
    QTest::addColumn<QString>("splashMs"); // "-": not set

    QTest::newRow("no splash") << false << "-";
    QTest::newRow("splash, default time") << true << "-";
    QTest::newRow("splash, 0 ms") << true << "0";
    QTest::newRow("splash, -5 ms") << true << "-5";
    QTest::newRow("splash, a word") << true << "soon";
    QTest::newRow("splash, 3000 ms") << true << "3000";
}

// Without an action the program shows the splash (when asked) and then the main window; it
// runs until closed, so the test ends it once the window's first show is reported.
void TestCommandLine::windowPathShowsTheWindow()
{
    QFETCH(bool, splash);
    QFETCH(QString, splashMs);
    LauncherHome home;
    home.writeConfig({{QStringLiteral("splashAnim"), splash}});
    // Has to be written before the run, because DOSK_ENDPOINTS below names this file.
    home.writeClosedEndpoints();
    QHash<QString, QString> env{{QStringLiteral("DOSK_SHOW_DEBUG"), QString()},
                                {QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile()}};
    if (splashMs != QLatin1String("-"))
        env.insert(QStringLiteral("DOSK_SPLASH_MS"), splashMs);
    // Ends the program as soon as the text "[show] " appears, since it would not end by itself.
    const RunResult result = home.runUntil({}, env, QStringLiteral("[show] "));
    QVERIFY2(!result.err.isEmpty(), "the main window was never shown");
    // Positions in the error output stand in for time: the splash line must come first, and it
    // must report the main window as still hidden.
    const int splashLine = result.err.indexOf(QStringLiteral("[splash] w.visible=0 splash.visible=1\n"));
    const int showLine = result.err.indexOf(QStringLiteral("[show] windowAnim=system geo=0,0 "));
    QVERIFY2(showLine >= 0, qPrintable(result.err));
    // Without the splash setting, not even a stray splash line is allowed.
    if (splash)
        QVERIFY2(splashLine >= 0 && splashLine < showLine, qPrintable(result.err));
    else
        QVERIFY2(!result.err.contains(QStringLiteral("[splash]")), qPrintable(result.err));
}

void TestCommandLine::installsFromTheCatalogue_data()
{
    QTest::addColumn<bool>("mirror");
    QTest::newRow("mirror off") << false;
    QTest::newRow("mirror on") << true;
}

// A fresh game directory has no cached catalogue: the install fetches it
// (and caches it) before it looks the version up, with the mirror on or off.
void TestCommandLine::installsFromTheCatalogue()
{
    QFETCH(bool, mirror);
    LauncherHome home;
    const QHash<QString, QString> env = rigEnvironment(home);
    // Stops here if the rig could not be set up, before the program is run without its endpoints.
    QVERIFY(!env.isEmpty());
    home.writeConfig({{QStringLiteral("useBmclapi"), mirror}});
    const QString id = QStringLiteral("1.20.4");
    const RunResult result = home.run({QStringLiteral("--install"), id}, env);
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // The catalogue's presence proves the fetch, as the home started without one.
    QVERIFY(QFileInfo::exists(home.defaultGameDir() + QStringLiteral("/versions/version_manifest_v2.json")));

    // Empty parts are dropped so that first() and last() are real lines. The blank line before the
    // result is therefore checked on the raw output further down.
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().startsWith(QStringLiteral("[阶段] ")), qPrintable(result.out));
    QVERIFY2(lines.last().startsWith(QStringLiteral("[安装结果] 成功 1.20.4: ")), qPrintable(result.out));
    QVERIFY(result.out.contains(QStringLiteral("\n\n[安装结果] ")));
    // The rig's files are far below 16 MiB: only the report of each batch's last file is printed.
    const QRegularExpression progress(QStringLiteral("^  (\\d+)/(\\d+)  \\S+ \\S+/\\S+ \\S+$"));
    // The pattern captures the finished and the total count. A line such as "  5/5  ..." passes
    // the loop below, while "  3/5  ..." would mean that a report from the middle of a batch was
    // printed.
    const QStringList progressLines = lines.filter(progress);
    QVERIFY2(!progressLines.isEmpty(), qPrintable(result.out));
    for (const QString& line : progressLines) {
        const QRegularExpressionMatch match = progress.match(line);
        QCOMPARE(match.captured(1), match.captured(2));
    }

    const QStringList files = m_rig->installedFiles(id);
    // An empty list would let the loop below pass without comparing a single file.
    QVERIFY(!files.isEmpty());
    for (const QString& relative : files) {
        QFile file(home.defaultGameDir() + QLatin1Char('/') + relative);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(relative));
        // Compared inside QVERIFY2 rather than with QCOMPARE, so a mismatch names the file instead
        // of printing its contents.
        QVERIFY2(file.readAll() == m_rig->expectedContent(relative), qPrintable(relative));
    }
}

// In the second row the first process is killed in mid-download, so it cannot tidy up and the
// second must cope with what it left.
void TestCommandLine::twoLaunchersOnOneGameDirectory_data()
{
    QTest::addColumn<bool>("killFirst");
    QTest::newRow("both run to their end") << false;
    QTest::newRow("the first is killed") << true;
}

// Two launchers install one version into one game directory at once: the
// second waits for the first one's files instead of writing over them, and
// takes over a file the first left half done when it is killed. Whatever a
// launcher reports as installed is intact.
void TestCommandLine::twoLaunchersOnOneGameDirectory()
{
    QFETCH(bool, killFirst);
    LauncherHome home;
    const QHash<QString, QString> env = rigEnvironment(home);
    QVERIFY(!env.isEmpty());
    // The file both processes compete for. It is slowed down so that the first launcher is still
    // busy with it when the second one starts.
    const QString jar = QStringLiteral("versions/1.20.4/1.20.4.jar");
    // About four seconds for the client jar, never below libcurl's stall limit.
    m_rig->throttleFile(jar, qMax(1024, m_rig->expectedContent(jar).size() / 4));
    // The name the jar has while it is being downloaded. Its appearance shows that the first
    // launcher is in the middle of the file; at the end it must be gone.
    const QString part = home.defaultGameDir() + QLatin1Char('/') + jar + QStringLiteral(".odl-part");
    const QStringList arguments = {QStringLiteral("--install"), QStringLiteral("1.20.4")};

    QProcess first;
    QProcess second;
    QSignalSpy firstDone(&first, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    QSignalSpy secondDone(&second, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    home.start(first, arguments, env);
    // The second launcher may start only after this point. Otherwise it could be the one that gets
    // to the jar first, and killing the first would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(part), 60000);
    home.start(second, arguments, env);
    QString secondOut;
    // Reading takes the text out of the process, so each poll appends to secondOut instead of
    // replacing it. Without that, the phase line could be lost between two polls, and the result
    // check below would miss earlier text.
    QTRY_VERIFY_WITH_TIMEOUT((secondOut += QString::fromUtf8(second.readAllStandardOutput()))
                                 .contains(QStringLiteral("[阶段] 正在下载核心文件")),
                             60000);
    // kill() gives the process no chance to clean up, which leaves the half-done file behind.
    if (killFirst)
        first.kill();
    // The second launcher ends last in the normal row because it waits for the first, hence the
    // generous limit on top of the slowed download.
    QTRY_VERIFY_WITH_TIMEOUT(!secondDone.isEmpty(), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(!firstDone.isEmpty(), 120000);
    // The rig is shared with the tests that follow, so the jar goes back to its normal speed once
    // both processes have ended.
    m_rig->restoreFile(jar);
    // Collects what was printed since the last poll. Both processes have ended, so this is the
    // remainder of their output.
    secondOut += QString::fromUtf8(second.readAllStandardOutput());
    const QString firstOut = QString::fromUtf8(first.readAllStandardOutput());

    // The second launcher has to succeed in both rows. A killed first one cannot report anything,
    // so its result is checked only in the other row.
    QVERIFY2(secondOut.contains(QStringLiteral("[安装结果] 成功 1.20.4: ")), qPrintable(secondOut + firstOut));
    if (!killFirst)
        QVERIFY2(firstOut.contains(QStringLiteral("[安装结果] 成功 1.20.4: ")), qPrintable(firstOut));
    for (const QString& relative : m_rig->installedFiles(QStringLiteral("1.20.4"))) {
        QFile file(home.defaultGameDir() + QLatin1Char('/') + relative);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(relative));
        QVERIFY2(file.readAll() == m_rig->expectedContent(relative), qPrintable(relative));
    }
    // A leftover partial file would mean that the takeover wrote the jar but did not finish the
    // clean-up.
    QVERIFY(!QFileInfo::exists(part));
}

// Asks for a version the catalogue does not have. The run gets as far as the lookup, so it ends
// with 1 and a result line, not with a usage error.
void TestCommandLine::failedInstallEndsWithOne()
{
    LauncherHome home;
    const QHash<QString, QString> env = rigEnvironment(home);
    QVERIFY(!env.isEmpty());
    const RunResult result = home.run({QStringLiteral("--install"), QStringLiteral("9.9.9")}, env);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains(QStringLiteral("\n[安装结果] 失败 9.9.9: ")), qPrintable(result.out));
    // A failed lookup may not leave a version file that would make 9.9.9 look installed.
    QVERIFY(!QFileInfo::exists(home.defaultGameDir() + QStringLiteral("/versions/9.9.9/9.9.9.json")));
}

void TestCommandLine::javaDownloadsTheRuntime_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("folder"); // empty: the download fails
    QTest::newRow("jre") << QStringList{QStringLiteral("17")} << QStringLiteral("java-17-jre");
    QTest::newRow("jdk") << QStringList{QStringLiteral("17"), QStringLiteral("jdk")} << QStringLiteral("java-17-jdk");
    // The word is compared with case: anything but "jdk" in lower case gets the smaller runtime,
    // without an error.
    QTest::newRow("JDK is no jdk") << QStringList{QStringLiteral("17"), QStringLiteral("JDK")}
                                   << QStringLiteral("java-17-jre");
    // 16 is within the accepted range, so the run passes the usage check and fails in the download
    // instead.
    QTest::newRow("no such runtime") << QStringList{QStringLiteral("16")} << QString();
}

void TestCommandLine::javaDownloadsTheRuntime()
{
    QFETCH(QStringList, values);
    QFETCH(QString, folder);
    LauncherHome home;
    const QHash<QString, QString> env = rigEnvironment(home);
    QVERIFY(!env.isEmpty());
    const RunResult result = home.run(QStringList{QStringLiteral("--java")} + values, env);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.first().startsWith(QStringLiteral("[Java] ")), qPrintable(result.out));
    // An empty folder marks the failing row. That row asks for 16, which is why the path checked
    // below names java-16-jre.
    if (folder.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(lines.last().startsWith(QStringLiteral("[Java 结果] 失败 ")), qPrintable(result.out));
        QVERIFY(!QFileInfo::exists(home.defaultGameDir() + QStringLiteral("/runtime/java-16-jre")));
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // For the first row this is runtime/java-17-jre, then the archive's own top folder, then
    // bin/java: the archive is unpacked with its top folder kept.
    const QString java = home.defaultGameDir() + QStringLiteral("/runtime/") + folder + QLatin1Char('/') +
                         GameRig::javaTopFolder() + QStringLiteral("/bin/java");
    QVERIFY2(lines.last().startsWith(QStringLiteral("[Java 结果] 成功 ")), qPrintable(result.out));
    // The result line ends in a space and the full path, so a script can take the executable from
    // it.
    QVERIFY2(lines.last().endsWith(QLatin1Char(' ') + java), qPrintable(lines.last()));
    // Unpacking has to keep the file's execute permission, or the runtime could not be started.
    QVERIFY(QFileInfo(java).isExecutable());
}

// Needs a rig made by an earlier rigEnvironment() call. A failed QVERIFY in here leaves this
// helper only: the test is marked as failed, but the caller goes on.
void TestCommandLine::installFromRig(const LauncherHome& home, const QString& id)
{
    for (const QString& relative : m_rig->installedFiles(id)) {
        const QString path = home.defaultGameDir() + QLatin1Char('/') + relative;
        // Opening a file for writing does not create missing folders, so they are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope at the end of each round,
        // before the program is started.
        file.write(m_rig->expectedContent(relative));
    }
}

// Installs the files directly rather than through --install, so a failure here points to launching
// and not to downloading.
void TestCommandLine::launchRunsTheGameToItsEnd()
{
    LauncherHome home;
    const QHash<QString, QString> env = rigEnvironment(home);
    QVERIFY(!env.isEmpty());
    installFromRig(home, QStringLiteral("1.20.4"));
    const RunResult result = home.run({QStringLiteral("--launch"), QStringLiteral("1.20.4")}, env);
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    QVERIFY2(result.out.contains(QStringLiteral("Fake game starting in mode exit0\n")), qPrintable(result.out));
    // The exit report must be the last output, which shows that the launcher stayed until the game
    // had ended and its output was passed on.
    QVERIFY2(result.out.endsWith(QStringLiteral("\n[游戏退出] code=0\n")), qPrintable(result.out));
}

void TestCommandLine::launchFailureEndsWithOne()
{
    LauncherHome home;
    // No rig is needed: the new home has no 9.9.9 installed, so there is nothing to start. The
    // reason goes to the error stream, unlike a failed install, which reports in the normal
    // output.
    const RunResult result = home.run({QStringLiteral("--launch"), QStringLiteral("9.9.9")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("[启动失败] ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("9.9.9")), qPrintable(result.err));
}

// Covers the three ways a timed launch can end: the game exits, the time runs out, or there is
// nothing to launch.
void TestCommandLine::launchTest_data()
{
    QTest::addColumn<QString>("lastVersion");
    QTest::addColumn<QString>("gameArgs");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");
    // The game ends by itself long before the default 25 seconds.
    QTest::newRow("game exits") << QStringLiteral("1.20.4") << QString() << QStringList() << 0
                                << QStringLiteral("\n[exit] 0\n");
    // A game that waits is stopped when the seconds are up.
    QTest::newRow("stopped") << QStringLiteral("1.20.4") << QStringLiteral("--rigMode wait")
                             << QStringList{QStringLiteral("1")} << 0 << QStringLiteral("Waiting until stopped\n");
    // 1.20.4 is installed in this row as well, so the failure shows that the launcher does not
    // fall back to another version.
    QTest::newRow("not installed") << QStringLiteral("9.9.9") << QString() << QStringList() << 1
                                   << QStringLiteral("\n[失败] ");
}

void TestCommandLine::launchTest()
{
    QFETCH(QString, lastVersion);
    QFETCH(QString, gameArgs);
    QFETCH(QStringList, values);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    LauncherHome home;
    const QHash<QString, QString> env = rigEnvironment(home);
    QVERIFY(!env.isEmpty());
    installFromRig(home, QStringLiteral("1.20.4"));
    // --launchtest takes no version on the command line, only seconds; the version and the game's
    // arguments come from the settings. This must be written before the run.
    home.writeConfig({{QStringLiteral("lastVersion"), lastVersion}, {QStringLiteral("extraGameArgs"), gameArgs}});
    const RunResult result = home.run(QStringList{QStringLiteral("--launchtest")} + values, env);
    // Stopping the game when the seconds are up counts as success: the "stopped" row expects 0
    // just like a game that exits by itself.
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.out + result.err));
    QVERIFY2(result.out.startsWith(QStringLiteral("[launch] ") + lastVersion + QLatin1Char('\n')), qPrintable(result.out));
    QVERIFY2(result.out.contains(expected), qPrintable(result.out));
}

void TestCommandLine::installsFabric()
{
    LauncherHome home;
    // Called for what it does, not for its result: it makes the rig that installFromRig() needs
    // and writes the endpoints file that is extended below.
    QVERIFY(!rigEnvironment(home).isEmpty());
    installFromRig(home, QStringLiteral("1.20.4"));
    TestHttpServer fabric;
    // The profile inherits from 1.20.4, which is already installed, and lists no libraries, so
    // nothing more has to be downloaded.
    const QJsonObject profile{{QStringLiteral("id"), QStringLiteral("fabric-loader-0.15.11-1.20.4")},
                              {QStringLiteral("inheritsFrom"), QStringLiteral("1.20.4")},
                              {QStringLiteral("mainClass"), QStringLiteral("net.minecraft.client.main.Main")},
                              {QStringLiteral("libraries"), QJsonArray()}};
    // The path names the game version first and the loader version second, the same order as on
    // the command line.
    fabric.setBody("/v2/versions/loader/1.20.4/0.15.11/profile/json", QJsonDocument(profile).toJson());
    QFile file(home.endpointsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The table is read, extended and written back, so the rig's other entries stay in force and
    // only the Fabric address is replaced.
    QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    table.insert(QStringLiteral("fabricMeta"), fabric.baseUrl());
    // The file was closed after reading because an open QFile cannot be opened again. Truncating
    // makes sure no old text remains behind the new.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(table).toJson());
    file.close();

    // Two actions on one line: --install-fabric takes its two values and wins, and the --install
    // after it must be ignored.
    const RunResult result =
        home.run({QStringLiteral("--install-fabric"), QStringLiteral("1.20.4"), QStringLiteral("0.15.11"),
                  QStringLiteral("--install"), QStringLiteral("1.12.2")},
                 {{QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile()}});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // The installed version is named after the game and the loader, 1.20.4-fabric-0.15.11, not
    // after the id in the profile, fabric-loader-0.15.11-1.20.4.
    QVERIFY2(result.out.contains(QStringLiteral("\n[安装结果] 成功 1.20.4-fabric-0.15.11: ")), qPrintable(result.out));
    QVERIFY(QFileInfo::exists(home.defaultGameDir() +
                              QStringLiteral("/versions/1.20.4-fabric-0.15.11/1.20.4-fabric-0.15.11.json")));
    // Only the Fabric install ran.
    QVERIFY(!QFileInfo::exists(home.defaultGameDir() + QStringLiteral("/versions/1.12.2")));
}

// The test itself needs an event loop but no window system; the windows belong to the program it
// starts.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
