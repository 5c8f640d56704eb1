/*
 * Runs small shell scripts in place of the game through GameLauncher::startProgram() and checks
 * how their output, exit and stopping become signals, log lines and errors. RunRecorder turns the
 * signals into one ordered list of tagged strings, so a test can compare the order as well as the
 * content. It has to be created before the start, as some signals are emitted while startProgram()
 * is still running. The launcher is shared and runs one program at a time, so a run must have
 * ended before the next begins; runToEnd() waits for that. The last test starts its script from a
 * separate host process and checks that it outlives the host.
 */
#include "launch/GameLauncher.h"

#include "TempGameDir.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

// Scripts are passed to the shell as an argument, so the files need no execute permission.
const QString kShell = QStringLiteral("/bin/sh");
const int kRunTimeoutMs = 15000;

// Everything the launcher reports during one test, in order.
class RunRecorder : public QObject
{
public:
    // The recorder is the context object of all connections, so they end with it. A later recorder
    // starts empty and sees just the runs of its own lifetime.
    RunRecorder()
    {
        GameLauncher& launcher = GameLauncher::instance();
        connect(&launcher, &GameLauncher::logLine, this,
                [this](const QString& line) { events << QStringLiteral("line:") + line; });
        connect(&launcher, &GameLauncher::started, this, [this] { events << QStringLiteral("started"); });
        connect(&launcher, &GameLauncher::windowReady, this, [this] { events << QStringLiteral("window"); });
        connect(&launcher, &GameLauncher::crashed, this, [this](const CrashAnalysis& analysis) {
            events << QStringLiteral("crashed:") + analysis.title;
            // Kept whole, since the event string holds nothing but the title.
            lastCrash = analysis;
        });
        connect(&launcher, &GameLauncher::exited, this,
                [this](int code) { events << QStringLiteral("exited:%1").arg(code); });
    }

    // The game's own output lines, without the launcher's.
    QStringList gameLines() const
    {
        QStringList lines;
        for (const QString& event : events) {
            if (event.startsWith(QLatin1String("line:")) && !event.startsWith(QStringLiteral("line:[启动器]")))
                lines << event.mid(5);
        }
        return lines;
    }
    // Counts by prefix: "exited:" matches any exit code, while "exited:0" would match a single
    // one.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& event : events)
            n += event.startsWith(prefix) ? 1 : 0;
        return n;
    }

    // One string for each signal in the order of arrival, tagged line:, started, window, crashed:
    // or exited:.
    QStringList events;
    CrashAnalysis lastCrash;
};

// The name is fixed, so a second script in the same directory replaces the first.
QString writeScript(const TempGameDir& game, const QByteArray& body)
{
    return game.writeFile(QStringLiteral("game.sh"), body);
}

// Runs a shell script as the game and waits until the run has ended.
void runToEnd(const TempGameDir& game, const QByteArray& body)
{
    QSignalSpy exited(&GameLauncher::instance(), &GameLauncher::exited);
    QString error;
    // On failure the macro leaves this helper but not the calling test, whose own comparisons then
    // run on what was recorded.
    QVERIFY2(GameLauncher::instance().startProgram(QStringLiteral("1.20.1"), kShell, {writeScript(game, body)},
                                                   game.path(), &error),
             qPrintable(error));
    QVERIFY(exited.wait(kRunTimeoutMs));
}

} // namespace

class TestGameProcess : public QObject
{
    Q_OBJECT

private slots:
    void failedStartExitsOnce();
    void linesAcrossChunks();
    void runawayLineIsFlushed();
    void tailKeepsLast400Lines();
    void windowReadyOncePerRun();
    void unfinishedLineStaysInItsRun();
    void endOfRun_data();
    void endOfRun();
    void stop_data();
    void stop();
    void gameOutlivesLauncher();
};

// No event loop runs between the start and the checks, so both events must have been emitted
// before startProgram() returned.
void TestGameProcess::failedStartExitsOnce()
{
    TempGameDir game;
    RunRecorder run;
    QString error;
    QVERIFY(!GameLauncher::instance().startProgram(QStringLiteral("1.20.1"), game.filePath(QStringLiteral("no-java")),
                                                   {}, game.path(), &error));
    // The prefix is 12 characters long, so a longer text means that a reason follows it.
    QVERIFY2(error.startsWith(QStringLiteral("Java 进程启动失败：")) && error.size() > 12, qPrintable(error));
    // 0 is the value of QProcess::FailedToStart. There is no started event, and the exit is
    // reported once, with -1.
    QCOMPARE(run.events, (QStringList{QStringLiteral("line:[启动器] 进程错误：0"), QStringLiteral("exited:-1")}));
    QVERIFY(!GameLauncher::instance().isRunning());
}

void TestGameProcess::linesAcrossChunks()
{
    TempGameDir game;
    RunRecorder run;
    // The pauses make the output arrive in separate reads. One cut falls inside a line, the other
    // inside a character: \344\270 are the first two of the three UTF-8 bytes of 中, and \255
    // follows after the pause. Decoding each read by itself would garble it.
    runToEnd(game, "printf 'first part'; sleep 0.3\n"
                   "printf ' joined\\r\\nsecond\\n\\303\\251\\344\\270'; sleep 0.3\n"
                   "printf '\\255 end\\n'\n"
                   "printf 'two cr\\r\\r\\n\\n'\n"
                   "echo to stderr >&2\n");
    // One carriage return before the line feed belongs to the line end and is dropped; a second
    // one stays. The blank line is kept, and error output arrives as lines like any other.
    const QStringList expected{QStringLiteral("first part joined"),
                               QStringLiteral("second"),
                               QStringLiteral("é中 end"),
                               QStringLiteral("two cr\r"),
                               QString(),
                               QStringLiteral("to stderr")};
    QCOMPARE(run.gameLines(), expected);
    // The tail holds the game's lines without the launcher's own.
    QCOMPARE(GameLauncher::instance().logTail(), expected);
    QCOMPARE(run.events.first(), QStringLiteral("line:[启动器] 游戏已启动"));
    QCOMPARE(run.events.mid(run.events.size() - 2),
             (QStringList{QStringLiteral("line:[启动器] 游戏进程已退出（代码 0）"), QStringLiteral("exited:0")}));
}

void TestGameProcess::runawayLineIsFlushed()
{
    TempGameDir game;
    RunRecorder run;
    // 70000 characters without a line end pass the limit of 65536, so a piece must be emitted
    // early. The pause keeps the rest from arriving together with it.
    runToEnd(game, "head -c 70000 /dev/zero | tr '\\0' x; sleep 0.3; printf 'after\\n'\n");
    const QStringList lines = run.gameLines();
    QVERIFY(lines.size() >= 2);
    // The exact size depends on how the pipe was read, so the test fixes just the lower bound.
    QVERIFY(lines.first().size() > 65536);
    QCOMPARE(lines.first(), QString(lines.first().size(), QLatin1Char('x')));
    QVERIFY(lines.last().endsWith(QStringLiteral("after")));
    // Every byte arrives exactly once; the flushed piece stays out of the tail.
    QCOMPARE(lines.join(QString()), QString(70000, QLatin1Char('x')) + QStringLiteral("after"));
    QCOMPARE(GameLauncher::instance().logTail(), QStringList{lines.last()});
}

void TestGameProcess::tailKeepsLast400Lines()
{
    TempGameDir game;
    RunRecorder run;
    runToEnd(game, "i=1; while [ $i -le 401 ]; do echo \"line $i\"; i=$((i+1)); done\n");
    QCOMPARE(run.gameLines().size(), 401);
    const QStringList tail = GameLauncher::instance().logTail();
    QCOMPARE(tail.size(), 400);
    QCOMPARE(tail.first(), QStringLiteral("line 2"));
    QCOMPARE(tail.last(), QStringLiteral("line 401"));
}

void TestGameProcess::windowReadyOncePerRun()
{
    TempGameDir game;
    // The second line announces the window; the third comes later in the startup and must not
    // announce it again.
    const QByteArray body = "echo '[main/INFO]: Loading'\n"
                            "echo '[Render thread/INFO]: Setting user: Steve'\n"
                            "echo '[Render thread/INFO]: Backend library: LWJGL version 3.3.1'\n";
    // The second round shows that the once-per-run state is reset when a new run starts.
    for (int round = 0; round < 2; ++round) {
        RunRecorder run;
        runToEnd(game, body);
        QCOMPARE(run.count(QStringLiteral("window")), 1);
        const int window = run.events.indexOf(QStringLiteral("window"));
        // The window event sits between the two lines, so it is emitted before the line that
        // caused it.
        QCOMPARE(run.events.at(window - 1), QStringLiteral("line:[main/INFO]: Loading"));
        QCOMPARE(run.events.at(window + 1), QStringLiteral("line:[Render thread/INFO]: Setting user: Steve"));
    }
}

void TestGameProcess::unfinishedLineStaysInItsRun()
{
    TempGameDir game;
    {
        RunRecorder run;
        // The \n here ends the shell command; the output itself has no line end. The text must
        // still be delivered when the process exits, and must not be put in front of the next
        // run's output as "last wordsfresh".
        runToEnd(game, "printf 'last words'\n");
        QCOMPARE(run.gameLines(), QStringList{QStringLiteral("last words")});
    }
    RunRecorder run;
    runToEnd(game, "echo fresh\n");
    QCOMPARE(run.gameLines(), QStringList{QStringLiteral("fresh")});
}

// An empty crashTitle means that no crash may be reported. The rows show the rule: an announced
// crash report counts even with exit code 0, a non-zero exit counts without a report, and an
// exception in the log with exit code 0 does not count.
void TestGameProcess::endOfRun_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("crashTitle");

    // The script runs in the game directory, so the relative path lands there. The title expected
    // for this report drops the package: java.lang.NullPointerException becomes
    // NullPointerException.
    const QByteArray writeReport = "mkdir -p crash-reports\n"
                                   "printf -- '---- Minecraft Crash Report ----\\nDescription: Ticking entity\\n\\n"
                                   "java.lang.NullPointerException: boom\\n' > crash-reports/crash-client.txt\n"
                                   "echo '#@!@# Game crashed! Crash report saved to: crash-reports/crash-client.txt'\n";
    QTest::newRow("crash report and exit 1") << writeReport + "exit 1\n"
                                             << 1 << QStringLiteral("NullPointerException: boom");
    QTest::newRow("crash report and exit 0") << writeReport + "exit 0\n"
                                             << 0 << QStringLiteral("NullPointerException: boom");
    QTest::newRow("non-zero exit without report")
        << QByteArray("echo bye\nexit 3\n") << 3 << QStringLiteral("游戏进程异常退出（代码 3）");
    QTest::newRow("exception logged but exit 0")
        << QByteArray("echo 'Exception in thread \"main\" java.lang.IllegalStateException: x'\nexit 0\n") << 0
        << QString();
    QTest::newRow("clean exit") << QByteArray("echo '[Render thread/INFO]: Stopping!'\n") << 0 << QString();
}

void TestGameProcess::endOfRun()
{
    QFETCH(QByteArray, body);
    QFETCH(int, exitCode);
    QFETCH(QString, crashTitle);

    TempGameDir game;
    RunRecorder run;
    runToEnd(game, body);
    const QString exited = QStringLiteral("exited:%1").arg(exitCode);
    QCOMPARE(run.count(QStringLiteral("exited:")), 1);
    QCOMPARE(run.events.last(), exited);
    if (crashTitle.isEmpty()) {
        QCOMPARE(run.count(QStringLiteral("crashed:")), 0);
        return;
    }
    // The log line comes first, then the crash, then the exit. Whoever handles exited can
    // therefore rely on the crash having been reported.
    QCOMPARE(run.events.mid(run.events.size() - 3),
             (QStringList{QStringLiteral("line:[启动器] 检测到异常退出：") + crashTitle,
                          QStringLiteral("crashed:") + crashTitle, exited}));
    QCOMPARE(run.lastCrash.summary.contains(QStringLiteral("版本：1.20.1")), true);
    if (body.contains("crash-reports"))
        QCOMPARE(run.lastCrash.reportPath, game.filePath(QStringLiteral("crash-reports/crash-client.txt")));
}

void TestGameProcess::stop_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ignoresTerm");
    // Runs until it is stopped. "ready" is printed after the trap of the second row is set, so the
    // request cannot come too early.
    const QByteArray loop = "echo ready\nwhile :; do sleep 0.1; done\n";
    QTest::newRow("game closes on request") << loop << false;
    QTest::newRow("game ignores the request") << "trap 'echo got-term' TERM\n" + loop << true;
}

void TestGameProcess::stop()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ignoresTerm);

    TempGameDir game;
    RunRecorder run;
    GameLauncher& launcher = GameLauncher::instance();
    QSignalSpy exited(&launcher, &GameLauncher::exited);
    QString error;
    QVERIFY(launcher.startProgram(QStringLiteral("1.20.1"), kShell, {writeScript(game, body)}, game.path(), &error));
    // Waits for the script itself, not just for the process, before anything is asked of it.
    QTRY_VERIFY(run.gameLines().contains(QStringLiteral("ready")));
    QVERIFY(launcher.isRunning());
    QVERIFY(!launcher.startProgram(QStringLiteral("1.20.1"), kShell, {}, game.path(), &error));
    QCOMPARE(error, QStringLiteral("游戏已在运行中"));

    launcher.stop();
    // The script saw the request and kept looping, so the exit awaited below has to be forced by
    // the launcher.
    if (ignoresTerm)
        QTRY_VERIFY(run.gameLines().contains(QStringLiteral("got-term")));
    QVERIFY(exited.wait(kRunTimeoutMs));
    QVERIFY(!launcher.isRunning());
    QCOMPARE(exited.size(), 1);
    // The exit code is not 0, which would count as a crash in endOfRun(); here it must not,
    // because stop() was called.
    QVERIFY(exited.first().first().toInt() != 0);
    QCOMPARE(run.count(QStringLiteral("crashed:")), 0);
    launcher.stop(); // nothing runs: changes nothing
    QCOMPARE(exited.size(), 1);
}

void TestGameProcess::gameOutlivesLauncher()
{
    TempGameDir game;
    // The script records its process id, waits for a file named release and then leaves a trace.
    // The waiting keeps it alive while its session is examined.
    const QString script = writeScript(game, "echo $$ > game.pid\n"
                                             "while [ ! -e release ]; do sleep 0.05; done\n"
                                             "echo alive > survived\n");
    QProcess host;
    // The host starts the script and exits; its end must not take the script with it.
    host.start(QStringLiteral(GAME_HOST_PATH), {game.path(), kShell, script});
    QVERIFY(host.waitForFinished(kRunTimeoutMs));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);

    // The shell creates the file before it writes the id, so the test waits for content and not
    // for the file.
    QTRY_VERIFY(!game.readFile(QStringLiteral("game.pid")).trimmed().isEmpty());
    const pid_t pid = game.readFile(QStringLiteral("game.pid")).trimmed().toInt();
    QCOMPARE(::getsid(pid), pid); // a session and process group of its own
    // 0 stands for the calling process, so this compares the script's group with that of the test.
    QVERIFY(::getpgid(pid) != ::getpgid(0));

    // Written last: once released, the script ends and its process id could no longer be queried.
    game.writeFile(QStringLiteral("release"), "");
    QTRY_VERIFY_WITH_TIMEOUT(game.exists(QStringLiteral("survived")), kRunTimeoutMs);
}

QTEST_GUILESS_MAIN(TestGameProcess)
#include "tst_gameprocess.moc"
