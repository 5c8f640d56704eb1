/*
 * Runs whole launches through the shared GameLauncher, with a real Java and versions supplied by
 * GameRig, and checks the signals, the log, the error texts and what the started program saw.
 * init() builds a new game directory with two versions, resets Config and installs services that
 * probe the system Java and download nothing; a test then changes one of these and calls
 * launchToEnd() or launch(). The started program leaves rig-args.txt and rig-jvm.txt in the game
 * directory, and the tests read its arguments and JVM properties from there. Launcher and Config
 * outlive a test, so cleanup() stops a run that is still going before the next init().
 */
#include "launch/GameLauncher.h"

#include "GameRig.h"
#include "SlowMachine.h"
#include "TempGameDir.h"
#include "app/Config.h"
#include "versions/JavaProbe.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Upper bound of a wait, not a delay: QSignalSpy::wait() returns as soon as the signal arrives.
const int kRunTimeoutMs = 60000;
// Distinctive text that the signed-in test searches for in the log, so it must not resemble
// ordinary output.
const QString kToken = QStringLiteral("eyJhbGciOi.secret-access-token.sig");

// Moves a file's modification time without touching its content: ReadWrite does not truncate, and
// setFileTime() needs an open file. A failed QVERIFY returns from this helper alone; the calling
// test is marked as failed but runs on.
void setTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Reads key=value lines. The split is at the first '=' and the rest stays whole, so "a=b=c" gives
// key "a" and value "b=c". A line without '=' gives an empty value, and a repeated key keeps its
// last value.
QMap<QString, QString> propertiesOf(const QByteArray& text)
{
    QMap<QString, QString> values;
    for (const QString& line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts))
        values.insert(line.section('=', 0, 0), line.section('=', 1));
    return values;
}

} // namespace

// QtTest calls initTestCase() once and then wraps init() and cleanup() around every test, and
// around every row of the tests that have a _data() slot. A row therefore never sees files or
// settings changed by the row before it.
class TestGameLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modernVersionRuns();
    void legacyVersionWithSignedInAccount();
    void classpathCacheReusedThenRebuilt();
    void nativesRestoredAfterTruncation();
    void secondLaunchWhileRunning();
    void failures_data();
    void failures();
    void javaChoice_data();
    void javaChoice();
    void reentrantLaunchAndCancelDuringJavaDownload();

private:
    void install(const QString& id);
    // Launches and waits for the end of the run; the lines logged on the way.
    QStringList launchToEnd(const QString& id, int* exitCode = nullptr);

    // Source of the version files and their contents, built once and shared by the tests.
    QScopedPointer<GameRig> m_rig;
    // Replaced by init(), so paths taken from it are valid for the current test or row alone.
    QScopedPointer<TempGameDir> m_game;
    // Path of the system Java. javaChoice_data() expects it to be Java 17, because a warning there
    // quotes that number.
    QString m_java;
};

void TestGameLaunch::initTestCase()
{
    m_rig.reset(new GameRig);
    // A failure in initTestCase() keeps QtTest from running the tests, so they can rely on a ready
    // rig and a Java path that is not empty.
    QVERIFY2(m_rig->isReady(), qPrintable(m_rig->error()));
    m_java = QStandardPaths::findExecutable(QStringLiteral("java"));
    QVERIFY(!m_java.isEmpty());
}

void TestGameLaunch::init()
{
    m_game.reset(new TempGameDir);
    install(QStringLiteral("1.20.4"));
    install(QStringLiteral("1.12.2"));

    Config& config = Config::instance();
    // Assigning a fresh object resets all settings in place; references to the singleton stay
    // valid.
    config = Config();
    config.gameDir = m_game->path();
    Account steve;
    steve.name = QStringLiteral("Steve");
    // Tests that need another kind of account change this entry through currentAccount().
    config.accounts = {steve};
    config.currentAccountIndex = 0;

    LaunchServices services = LaunchServices::standard();
    // The lambda runs during a later launch, when init() has long returned, so it holds its own
    // copy of the path.
    const QString java = m_java;
    services.findJava = [java](int) { return probeJava(java, kSlowMachineProbeMs); };
    // An empty path means that no Java was obtained, which keeps a test from passing by way of a
    // download.
    services.downloadJava = [](int) { return QString(); };
    GameLauncher::instance().setServices(services);
}

// Matters mostly after a failed check: a failing QVERIFY leaves the test at once, perhaps with the
// game still running, and the launcher would refuse the next launch.
void TestGameLaunch::cleanup()
{
    GameLauncher& launcher = GameLauncher::instance();
    if (launcher.isRunning()) {
        // The spy has to exist before stop(), or the exit could go by unrecorded.
        QSignalSpy exited(&launcher, &GameLauncher::exited);
        launcher.stop();
        QVERIFY(exited.wait(kRunTimeoutMs));
    }
}

// Puts the rig's files for one version at the same relative paths in the game directory, so that
// the version counts as installed. Tests that damage a file start from this complete state.
void TestGameLaunch::install(const QString& id)
{
    for (const QString& file : m_rig->installedFiles(id))
        m_game->writeFile(file, m_rig->expectedContent(file));
}

// The exit code is -2 if no exited signal came, be it that launch() refused or that the wait timed
// out; this differs from the -1 reported for a process that failed to start. A refused launch adds
// its error as the last line, so it shows up when a test prints the lines.
QStringList TestGameLaunch::launchToEnd(const QString& id, int* exitCode)
{
    GameLauncher& launcher = GameLauncher::instance();
    QStringList lines;
    const QMetaObject::Connection log =
        connect(&launcher, &GameLauncher::logLine, this, [&lines](const QString& line) { lines << line; });
    // Connected before launch(), like the log, because signals can already be emitted while
    // launch() runs.
    QSignalSpy exited(&launcher, &GameLauncher::exited);
    QString error;
    const bool started = launcher.launch(id, &error);
    // The result of wait() is not needed: after a timeout the spy is empty and the exit code
    // becomes -2.
    if (started)
        exited.wait(kRunTimeoutMs);
    // The lambda writes to the local list by reference, while its context object is the test
    // object, which lives on. Without this, log lines of a later launch would go to a destroyed
    // list.
    disconnect(log);
    if (!started)
        lines << QStringLiteral("launch failed: ") + error;
    if (exitCode)
        *exitCode = exited.isEmpty() ? -2 : exited.first().first().toInt();
    return lines;
}

// Sets the options that leave a trace in the log, the arguments or the files, runs once, and then
// compares each trace.
void TestGameLaunch::modernVersionRuns()
{
    Config& config = Config::instance();
    config.extraJvmArgs = QStringLiteral("-Dvarn.test=1");
    // The doubled space must still split into two arguments, as expectedArgs below shows.
    config.extraGameArgs = QStringLiteral("--quickPlayPath  saves");
    config.renderer = QStringLiteral("vulkan");
    // Fullscreen is turned on in the file while the launcher's settings are at their defaults; the
    // launch is expected to rewrite this one line and keep the language line.
    m_game->writeFile("options.txt", "lang:zh_cn\nfullscreen:true\n");
    // One enabled and one disabled mod give the counts 1 and 1 in the log. Neither is VulkanMod,
    // so choosing the Vulkan renderer above must produce the notice about OpenGL.
    m_game->writeFile("mods/sodium.jar", "x");
    m_game->writeFile("mods/old.jar.disabled", "x");

    GameLauncher& launcher = GameLauncher::instance();
    QSignalSpy prepared(&launcher, &GameLauncher::prepared);
    QSignalSpy started(&launcher, &GameLauncher::started);
    QSignalSpy windowReady(&launcher, &GameLauncher::windowReady);
    QSignalSpy crashed(&launcher, &GameLauncher::crashed);
    int exitCode = -2;
    const QStringList lines = launchToEnd(QStringLiteral("1.20.4"), &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(prepared.size(), 1);
    QCOMPARE(prepared.first().at(0).toString(), m_java);
    // This is the major version that the game requires, not the one of the Java found: in
    // javaChoice() it is 21 although Java 17 is started.
    QCOMPARE(prepared.first().at(1).toInt(), 17);
    QCOMPARE(prepared.first().at(2).toString(), QStringLiteral("1.20.4"));
    QCOMPARE(started.size(), 1);
    QCOMPARE(windowReady.size(), 1);
    QCOMPARE(crashed.size(), 0);
    // The answer comes from the native library, so the line stands for natives that were unpacked
    // and could be loaded.
    QVERIFY2(lines.contains(QStringLiteral("[Render thread/INFO]: Native library answered 42")),
             qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(QStringLiteral("[启动器] 模组：1 个启用，1 个已禁用　·　加载器：无（原版不读取 mods）")));
    QVERIFY(
        lines.contains(QStringLiteral("[启动器] 已选择 Vulkan 后端，但 mods 里没有 VulkanMod —— 游戏仍会使用 OpenGL")));
    // The test sets neither memory nor threads; these are the figures for a fresh Config.
    QVERIFY(lines.contains(QStringLiteral("[启动器] 版本: 1.20.4    内存: 4096MB    线程: 32")));
    QVERIFY(lines.contains(QStringLiteral("[启动器] JVM: ") + m_java));
    QCOMPARE(m_game->readFile("options.txt"), QByteArray("lang:zh_cn\nfullscreen:false\n"));

    const QString gd = m_game->path();
    // The order counts, since whole lists are compared: the arguments of the version come first,
    // then the player's extra arguments, then the window size. The offline account has no uuid of
    // its own here, so the expected one is asked from Config.
    const QStringList expectedArgs{"--username",    "Steve",   "--version",       "1.20.4",
                                   "--gameDir",     gd,        "--assetsDir",     gd + "/assets",
                                   "--assetIndex",  "rig-12",  "--uuid",          Config::instance().currentUuid(),
                                   "--accessToken", "***",     "--clientId",      "dosklauncher",
                                   "--xuid",        "0",       "--userType",      "legacy",
                                   "--versionType", "release", "--quickPlayPath", "saves",
                                   "--width",       "1280",    "--height",        "720"};
    QCOMPARE(QString::fromUtf8(m_game->readFile("rig-args.txt")).split('\n', Qt::SkipEmptyParts), expectedArgs);

    const QMap<QString, QString> jvm = propertiesOf(m_game->readFile("rig-jvm.txt"));
    QCOMPARE(jvm.value("java.library.path"), gd + "/versions/1.20.4/natives");
    // The game has to run inside the game directory, where the relative paths it uses are
    // resolved.
    QCOMPARE(jvm.value("user.dir"), gd);
    const QString classpath = QString::fromUtf8(m_game->readFile("versions/1.20.4/.classpath"));
    // The cache file holds one entry per line, while the JVM gets the same entries in the same
    // order joined by ':'.
    QCOMPARE(jvm.value("java.class.path"), classpath.split('\n').join(':'));
    // The client jar leads and the libraries follow. The archive with the natives is installed
    // too, but is unpacked and does not appear on the classpath.
    QCOMPARE(classpath.split('\n'),
             (QStringList{gd + "/versions/1.20.4/1.20.4.jar", gd + "/libraries/com/mojang/rigutil/1.0/rigutil-1.0.jar",
                          gd + "/libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar"}));
}

// Counterpart to the offline test: a signed-in account gives the user type msa, and its uuid is
// passed on as it stands. The older version has no --clientId or --xuid among its arguments, even
// though the account has an xuid.
void TestGameLaunch::legacyVersionWithSignedInAccount()
{
    // A reference into Config, so the changes below apply to the launch without being stored back.
    Account& account = Config::instance().currentAccount();
    account.name = QStringLiteral("Alex");
    account.offline = false;
    account.uuid = QStringLiteral("00112233445566778899aabbccddeeff");
    account.accessToken = kToken;
    account.xuid = QStringLiteral("2535400000000000");
    // Old games print their session id; the token must not reach the log this way either.
    Config::instance().extraGameArgs = QStringLiteral("--rigMode exit0");
    // Brings the token in by a second way, as part of a JVM argument, so hiding just the value
    // after --accessToken would not be enough.
    Config::instance().extraJvmArgs = QStringLiteral("-Dsession=") + kToken;

    int exitCode = -2;
    const QStringList lines = launchToEnd(QStringLiteral("1.12.2"), &exitCode);
    QCOMPARE(exitCode, 0);
    for (const QString& line : lines)
        QVERIFY2(!line.contains(kToken), qPrintable(line));
    // The tail is kept by the launcher apart from the emitted lines and can still be read after
    // the run, so it is searched as well.
    for (const QString& line : GameLauncher::instance().logTail())
        QVERIFY2(!line.contains(kToken), qPrintable(line));

    const QString gd = m_game->path();
    const QStringList expectedArgs{
        "--username",    "Alex",         "--version",    "1.12.2", "--gameDir",     gd,
        "--assetsDir",   gd + "/assets", "--assetIndex", "rig-12", "--uuid",        "00112233445566778899aabbccddeeff",
        "--accessToken", "***",          "--userType",   "msa",    "--versionType", "release",
        "--rigMode",     "exit0",        "--width",      "1280",   "--height",      "720"};
    QCOMPARE(QString::fromUtf8(m_game->readFile("rig-args.txt")).split('\n', Qt::SkipEmptyParts), expectedArgs);
    QVERIFY(lines.contains(QStringLiteral("[Render thread/INFO]: Native library answered 42")));
}

// Three launches of one child version: the first builds the classpath cache, the second must reuse
// it, and the third must rebuild it. File times decide between the last two, so they are set by
// hand instead of relying on how fast the test runs.
void TestGameLaunch::classpathCacheReusedThenRebuilt()
{
    // A version inheriting from 1.20.4 runs with its parent's jar.
    m_game->writeFile("versions/child/child.json",
                      "{\"id\": \"child\", \"inheritsFrom\": \"1.20.4\", \"type\": \"release\","
                      " \"mainClass\": \"net.minecraft.client.main.Main\"}");
    int exitCode = -2;
    QStringList lines = launchToEnd(QStringLiteral("child"), &exitCode);
    QCOMPARE(exitCode, 0);
    const QString gd = m_game->path();
    const QString cachePath = QStringLiteral("versions/child/.classpath");
    // Kept as the reference for the rebuilt cache at the end.
    const QStringList built = QString::fromUtf8(m_game->readFile(cachePath)).split('\n');
    QCOMPARE(built.first(), gd + "/versions/1.20.4/1.20.4.jar");

    // A cache that is newer than the chain is used as it is.
    const QString marker = gd + "/libraries/marker/marker.jar";
    // The marker jar does not exist on disk; Java ignores such an entry. It can reach
    // java.class.path from the edited cache alone, which makes reuse visible.
    m_game->writeFile(cachePath, (built + QStringList{marker}).join('\n').toUtf8());
    const QDateTime now = QDateTime::currentDateTime();
    // Done after the cache was written, since writing sets a new time. Both JSON files end up 100
    // seconds old and the cache 50, so the cache is the newest of the three.
    setTime(m_game->filePath("versions/child/child.json"), now.addSecs(-100));
    setTime(m_game->filePath("versions/1.20.4/1.20.4.json"), now.addSecs(-100));
    setTime(m_game->filePath(cachePath), now.addSecs(-50));
    lines = launchToEnd(QStringLiteral("child"), &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY(propertiesOf(m_game->readFile("rig-jvm.txt")).value("java.class.path").endsWith(":" + marker));
    // The log was collected anew for this launch, so one line means that the preparation time is
    // reported once even when the cache is reused.
    QCOMPARE(lines.filter(QStringLiteral("[启动器] 准备耗时 ")).size(), 1);

    // A changed parent JSON makes it stale.
    setTime(m_game->filePath("versions/1.20.4/1.20.4.json"), now.addSecs(-10));
    lines = launchToEnd(QStringLiteral("child"), &exitCode);
    QCOMPARE(exitCode, 0);
    // The marker is gone from the file as well as from the JVM's classpath, so the rebuilt list
    // was written back.
    QCOMPARE(QString::fromUtf8(m_game->readFile(cachePath)).split('\n'), built);
    QVERIFY(!propertiesOf(m_game->readFile("rig-jvm.txt")).value("java.class.path").contains(marker));
}

void TestGameLaunch::nativesRestoredAfterTruncation()
{
    int exitCode = -2;
    launchToEnd(QStringLiteral("1.20.4"), &exitCode);
    QCOMPARE(exitCode, 0);
    const QString library = QStringLiteral("versions/1.20.4/natives/libfakenative.so");
    const QByteArray original = m_game->readFile(library);
    // Makes sure that the half written below is a real, non-empty fragment.
    QVERIFY(original.size() > 1000);

    // The file still exists under its name, so a check for mere presence would accept it and the
    // game would fail to load it.
    m_game->writeFile(library, original.left(original.size() / 2));
    m_game->writeFile("versions/1.20.4/natives/stale.txt", "left from before");
    const QStringList lines = launchToEnd(QStringLiteral("1.20.4"), &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(m_game->readFile(library), original);
    QVERIFY(!m_game->exists("versions/1.20.4/natives/stale.txt")); // the broken folder was cleared
    QVERIFY(lines.contains(QStringLiteral("[Render thread/INFO]: Native library answered 42")));
}

// The launcher runs one game at a time whatever the version: with 1.20.4 running, 1.12.2 is
// refused too.
void TestGameLaunch::secondLaunchWhileRunning()
{
    // Keeps the game running until stop(), so the second launch is sure to meet a live process.
    Config::instance().extraGameArgs = QStringLiteral("--rigMode wait");
    GameLauncher& launcher = GameLauncher::instance();
    QSignalSpy windowReady(&launcher, &GameLauncher::windowReady);
    QSignalSpy crashed(&launcher, &GameLauncher::crashed);
    QString error;
    QVERIFY2(launcher.launch(QStringLiteral("1.20.4"), &error), qPrintable(error));
    QVERIFY(windowReady.wait(kRunTimeoutMs));
    QVERIFY(!launcher.launch(QStringLiteral("1.12.2"), &error));
    QCOMPARE(error, QStringLiteral("游戏已在运行中"));

    QSignalSpy exited(&launcher, &GameLauncher::exited);
    launcher.stop();
    QVERIFY(exited.wait(kRunTimeoutMs));
    // An end asked for by stop() must not be reported as a crash.
    QCOMPARE(crashed.size(), 0);
}

// Each row names a damage, the version to launch and the start of the expected error. %1 stands
// for the game directory, which failures() fills in, because the rows are built before init()
// creates that directory.
void TestGameLaunch::failures_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("message");

    QTest::newRow("not installed") << QString() << "1.8.9"
                                   << "版本 1.8.9 未安装或 JSON 损坏";
    QTest::newRow("client jar missing") << "remove:versions/1.20.4/1.20.4.jar"
                                        << "1.20.4"
                                        << "缺少客户端 jar：%1/versions/1.20.4/1.20.4.jar";
    QTest::newRow("no main class") << "nomain"
                                   << "nomain"
                                   << "版本 JSON 缺少 mainClass";
    QTest::newRow("no java") << "nojava"
                             << "1.20.4"
                             << "未找到可用的 Java（需要 Java 17）。请在设置中下载或指定 Java 路径";
    QTest::newRow("library cut short") << "cut:libraries/com/mojang/rigutil/1.0/rigutil-1.0.jar"
                                       << "1.20.4"
                                       << "有 1 个运行库文件不完整（例：rigutil-1.0.jar）。请重新下载该版本，或删除 "
                                          "libraries 目录后重装。";
    QTest::newRow("natives archive missing")
        << "remove:libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-linux.jar"
        << "1.20.4"
        << "缺少运行库（natives），请重新下载该版本。缺失 1 个文件，例如：lwjgl-3.3.3-natives-linux.jar";
    // The expected text stops at the opening bracket; the detail after it is left open. The next
    // row likewise ends at the colon before the system's reason.
    QTest::newRow("natives archive damaged") << "garble:libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-linux.jar"
                                             << "1.20.4"
                                             << "运行库解压失败，文件可能已损坏。请删除后重装该版本。\norg/lwjgl/lwjgl/"
                                                "3.3.3/lwjgl-3.3.3-natives-linux.jar（";
    QTest::newRow("java does not start") << "badjava"
                                         << "1.20.4"
                                         << "Java 进程启动失败：";
}

void TestGameLaunch::failures()
{
    QFETCH(QString, damage);
    QFETCH(QString, version);
    QFETCH(QString, message);

    // Everything after the first colon: "cut:libraries/a.jar" gives "libraries/a.jar", and a
    // damage without a colon gives an empty target.
    const QString target = damage.section(':', 1);
    if (damage.startsWith("remove:")) {
        QVERIFY(QFile::remove(m_game->filePath(target)));
    } else if (damage.startsWith("cut:")) {
        // Ten bytes are left, so the file is present but incomplete.
        m_game->writeFile(target, m_game->readFile(target).left(10));
    } else if (damage.startsWith("garble:")) {
        // The size stays the same and just the content is ruined, so comparing sizes finds nothing
        // and the error has to come from unpacking.
        m_game->writeFile(target, QByteArray(m_game->readFile(target).size(), 'g'));
    } else if (damage == "nomain") {
        // The copy gets its own id and jar, so the lack of mainClass is the one thing wrong with
        // it.
        QJsonObject own = m_rig->versionJson("1.20.4");
        own.remove("mainClass");
        own.insert("id", "nomain");
        m_game->writeFile("versions/nomain/nomain.json", QJsonDocument(own).toJson());
        m_game->writeFile("versions/nomain/nomain.jar", m_game->readFile("versions/1.20.4/1.20.4.jar"));
    } else if (damage == "nojava") {
        // Replaces the services from init(), which installs working ones again before the next
        // row.
        LaunchServices services = LaunchServices::standard();
        services.findJava = [](int) { return JavaRuntime(); };
        services.downloadJava = [](int) { return QString(); };
        GameLauncher::instance().setServices(services);
    } else if (damage == "badjava") {
        // The file exists, so the path looks usable and the failure comes when the process is
        // started.
        Config::instance().javaPath = m_game->writeFile("not-java", "neither a program nor a script");
    }

    GameLauncher& launcher = GameLauncher::instance();
    QSignalSpy started(&launcher, &GameLauncher::started);
    QString error;
    QVERIFY(!launcher.launch(version, &error));
    // Replaces in a copy because replace() changes the string it is called on.
    QVERIFY2(error.startsWith(QString(message).replace(QStringLiteral("%1"), m_game->path())), qPrintable(error));
    QCOMPARE(started.size(), 0);
    QVERIFY(!launcher.isRunning());
    // A failure leaves no launch half-prepared behind.
    QVERIFY(!launcher.launch(QStringLiteral("1.8.9"), &error));
    // A preparation that was still marked as active would answer with 正在准备启动… instead.
    QCOMPARE(error, QStringLiteral("版本 1.8.9 未安装或 JSON 损坏"));
}

// findCalls is how often the launcher must ask findJava: 0 if the configured Java is used
// directly, 1 if it is passed over.
void TestGameLaunch::javaChoice_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<int>("requiredMajor");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("findCalls");

    QTest::newRow("configured java fits") << "system" << 17 << QString() << 0;
    // Java 17 is below 21, so a warning is logged and findJava(21) is asked once. It returns
    // nothing, because 17 >= 21 is false, and the download then supplies the path that is
    // launched.
    QTest::newRow("configured java too old")
        << "system" << 21 << "[警告] 设置中的 Java 17 低于此版本需要的 Java 21" << 1;
    QTest::newRow("configured java in the managed folder") << "managed" << 17 << QString() << 1;
    QTest::newRow("configured java missing") << "missing" << 17 << QString() << 1;
}

void TestGameLaunch::javaChoice()
{
    QFETCH(QString, configured);
    QFETCH(int, requiredMajor);
    QFETCH(QString, warning);
    QFETCH(int, findCalls);

    if (configured == "system") {
        Config::instance().javaPath = m_java;
    } else if (configured == "managed") {
        // A copy of a launcher-managed runtime; it is chosen anew, never taken from the setting.
        Config::instance().javaPath = m_game->writeFile("runtime/java-17-jre/bin/java", "");
    } else {
        Config::instance().javaPath = m_game->filePath("nowhere/java");
    }
    // Changes the required Java in the installed version; the rest of its JSON stays as the rig
    // made it.
    QJsonObject json = m_rig->versionJson("1.20.4");
    json.insert("javaVersion", QJsonObject{{"majorVersion", requiredMajor}});
    m_game->writeFile("versions/1.20.4/1.20.4.json", QJsonDocument(json).toJson());

    int calls = 0;
    LaunchServices services = LaunchServices::standard();
    const QString java = m_java;
    // Holds a reference to the local counter and stays installed after this test, so no launch may
    // happen before init() replaces the services.
    services.findJava = [&calls, java](int major) {
        ++calls;
        const JavaRuntime runtime = probeJava(java, kSlowMachineProbeMs);
        return runtime.major >= major ? runtime : JavaRuntime();
    };
    // Hands back the same Java 17 even if 21 was asked for; the launch goes on with it.
    services.downloadJava = [java](int) { return java; };
    GameLauncher::instance().setServices(services);

    GameLauncher& launcher = GameLauncher::instance();
    QSignalSpy prepared(&launcher, &GameLauncher::prepared);
    int exitCode = -2;
    const QStringList lines = launchToEnd(QStringLiteral("1.20.4"), &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(calls, findCalls);
    QCOMPARE(prepared.size(), 1);
    QCOMPARE(prepared.first().at(0).toString(), m_java);
    QCOMPARE(prepared.first().at(1).toInt(), requiredMajor == 21 ? 21 : 17);
    QCOMPARE(lines.filter(QStringLiteral("[警告]")).size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QVERIFY(lines.filter(QStringLiteral("[警告]")).first().startsWith(warning));
        QVERIFY(lines.contains(QStringLiteral("[启动器] 未找到 Java 21，尝试自动下载…")));
    }
}

// The nested launch runs inside the outer one on the same call stack, at a point where the outer
// one is preparing but no process exists yet.
void TestGameLaunch::reentrantLaunchAndCancelDuringJavaDownload()
{
    GameLauncher& launcher = GameLauncher::instance();
    QString nestedError;
    // Starts as true so that the test fails if the download callback is not reached.
    bool nestedResult = true;
    LaunchServices services = LaunchServices::standard();
    // Finding no Java is what makes the launcher call downloadJava.
    services.findJava = [](int) { return JavaRuntime(); };
    const QString java = m_java;
    services.downloadJava = [&](int) {
        // The player presses Play again, then cancels, while the download runs.
        nestedResult = launcher.launch(QStringLiteral("1.12.2"), &nestedError);
        launcher.cancelPreparation();
        // A usable path, so the outer launch can end with 启动已取消 only because of the cancel and not
        // for lack of Java.
        return java;
    };
    launcher.setServices(services);

    QSignalSpy started(&launcher, &GameLauncher::started);
    QSignalSpy prepared(&launcher, &GameLauncher::prepared);
    QString error;
    QVERIFY(!launcher.launch(QStringLiteral("1.20.4"), &error));
    QVERIFY(!nestedResult);
    QCOMPARE(nestedError, QStringLiteral("正在准备启动…"));
    QCOMPARE(error, QStringLiteral("启动已取消"));
    QCOMPARE(started.size(), 0);
    // The cancel must take effect before the launcher announces a finished preparation.
    QCOMPARE(prepared.size(), 0);
    QVERIFY(!launcher.isRunning());
}

// Creates a core application without a GUI, so no display is needed; its event loop delivers the
// process signals the tests wait for.
QTEST_GUILESS_MAIN(TestGameLaunch)
#include "tst_gamelaunch.moc"
