/*
 * Runs Terracotta against a fake program that acts out a scenario and notes its arguments and the
 * requests it gets. The path under test goes from start() through the port file to the control
 * port, then on to repeated "/state" requests whose answers become the state object and log lines,
 * and ends with stop(). Each test gets a new folder, rig and Terracotta from init(), and a
 * scenario is set before the program starts. Results are read from signal spies on the client side
 * and from the fake's records on the other, with waits that run the event loop.
 */
#include "FakeTerracottaRig.h"
#include "FileMode.h"

#include "app/HostPlatform.h"
#include "online/Terracotta.h"
#include "online/TerracottaControl.h"
#include "online/TerracottaInstaller.h"
#include "online/TerracottaState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QStringList texts(const QSignalSpy& spy)
{
    QStringList lines;
    for (const QVariantList& args : spy)
        lines << args.at(0).toString();
    return lines;
}

QJsonArray states(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

// The fake program is installed through the real installer from a package
// built here, so every start goes through the installed copy and its digest.
class TerracottaControlTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void portFileContent_data();
    void portFileContent();
    void portFileForms_data();
    void portFileForms();
    void stateAnswers_data();
    void stateAnswers();
    void commands_data();
    void commands();
    void commandsWithoutPortAreNotSent();
    void resetAcceptsAnyIndexAgain();
    void outputBecomesLogLines();
    void startNeedsTheInstalledProgram();
    void modifiedProgramIsNotStarted();
    void portFileLivesInAPrivateFolder();
    void hangingStateKeepsOneRequestOpen();
    void earlyExitStopsThePortPoll();
    void stopEndsTheProgram();
    void stopWithoutProcessKeepsTheState();
    void programIgnoringTermIsKilled();

private:
    void setScenario(const QJsonObject& scenario) { m_rig->setScenario(scenario); }
    // Starts the program and waits for its control port.
    bool startAndAttach();
    QStringList recorded(const QByteArray& prefix) const { return m_rig->recorded(prefix); }
    // Waits until the fake has answered "/state" at least count times.
    bool waitForStateRequests(int count);

    // Destroyed in reverse order: the client first, then the rig, and last the folder that holds
    // the installed program.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeTerracottaRig> m_rig;
    std::unique_ptr<Terracotta> m_tc;
};

void TerracottaControlTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_rig = std::make_unique<FakeTerracottaRig>(m_dir->path());
    // The installer and the rig share the tools folder and the package digest, so the client made
    // below finds a program it accepts.
    const TerracottaInstaller installer(m_dir->filePath("tools"), HostPlatform::forLinux(), m_rig->packageSha256());
    QString error;
    QVERIFY2(m_rig->installInto(installer.toolsDir(), &error), qPrintable(error));

    m_tc = std::make_unique<Terracotta>(installer);
    TerracottaControl& control = m_tc->control();
    // Milliseconds between looks for the port file, then between state requests, then the waits
    // after a stop and after a terminate. Tests that depend on timing set their own values.
    control.setPortInterval(15);
    control.setStateInterval(40);
    control.setStopGrace(50);
    control.setTerminateWait(500);
}

void TerracottaControlTest::cleanup()
{
    if (m_tc && m_tc->isRunning()) {
        QSignalSpy changed(m_tc.get(), &Terracotta::changed);
        m_tc->control().setStopGrace(0);
        m_tc->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!m_tc->isRunning(), 5000);
    }
    m_tc.reset();
}

// A control port of 0 means not attached. Returns false when no port is known after 10 seconds;
// the wait runs the event loop, which the port poll needs.
bool TerracottaControlTest::startAndAttach()
{
    m_tc->start();
    return QTest::qWaitFor([this] { return m_tc->controlPort() > 0; }, 10000);
}

bool TerracottaControlTest::waitForStateRequests(int count)
{
    // The space after "/state" keeps commands such as "/state/scanning" out of the count. As state
    // requests do not overlap, a later one also shows that the answers before it were dealt with.
    return QTest::qWaitFor([this, count] { return recorded("request /state ").size() >= count; }, 10000);
}

void TerracottaControlTest::portFileContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("port");
    // 0 stands for no usable port. A number is accepted as a JSON number or as bare text with
    // blanks around it, and only from 1 to 65535; a quoted number in JSON is refused.
    QTest::newRow("json object") << QByteArray(R"({"port":25600})") << 25600;
    QTest::newRow("bare with line feed") << QByteArray("25600\n") << 25600;
    QTest::newRow("bare with blanks") << QByteArray("  8080  ") << 8080;
    QTest::newRow("json string") << QByteArray(R"({"port":"25600"})") << 0;
    QTest::newRow("json zero") << QByteArray(R"({"port":0})") << 0;
    QTest::newRow("bare zero") << QByteArray("0") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("above 65535") << QByteArray(R"({"port":70000})") << 0;
    QTest::newRow("negative") << QByteArray("-5") << 0;
    QTest::newRow("text") << QByteArray("port") << 0;
}

void TerracottaControlTest::portFileContent()
{
    QFETCH(QByteArray, content);
    QFETCH(int, port);
    QCOMPARE(terracotta::parsePortFile(content), port);
}

void TerracottaControlTest::portFileForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("json") << "json" << true;
    QTest::newRow("bare") << "bare" << true;
    QTest::newRow("json string") << "string" << false;
    QTest::newRow("zero") << "zero" << false;
    QTest::newRow("no file") << "none" << false;
}

void TerracottaControlTest::portFileForms()
{
    QFETCH(QString, form);
    QFETCH(bool, accepted);
    setScenario({{"portForm", form}});
    // Shortened from the 15 ms of init() so that the rows without a usable port reach the timeout
    // sooner.
    m_tc->control().setPortInterval(5);
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    m_tc->start();
    // start() has to leave the program counted as running at once, with no turn of the event loop
    // in between.
    QVERIFY(m_tc->isRunning());
    if (accepted) {
        QTRY_VERIFY_WITH_TIMEOUT(m_tc->controlPort() > 0, 10000);
        const QString ready = QStringLiteral("陶瓦控制端口 %1 已就绪").arg(m_tc->controlPort());
        QVERIFY(texts(lines).contains(ready));
        qInfo().noquote() << ready;
        // Attaching is not enough: the first state request has to follow without a further call.
        QVERIFY(waitForStateRequests(1));
        QVERIFY(recorded("request /state ").first().endsWith(" VarnLauncher"));
    } else {
        // Polling goes on until it gives up; the program is left running.
        const QString timeout = QStringLiteral("等待陶瓦控制端口超时，请检查程序是否被杀毒软件拦截");
        QTRY_VERIFY_WITH_TIMEOUT(texts(lines).contains(timeout), 10000);
        QCOMPARE(m_tc->controlPort(), 0);
        QVERIFY(m_tc->isRunning());
    }
    QCOMPARE(texts(lines).first(), QStringLiteral("正在启动陶瓦 0.4.2 …"));
}

void TerracottaControlTest::stateAnswers_data()
{
    QTest::addColumn<QJsonArray>("answers");
    QTest::addColumn<QStringList>("expected"); // every state line logged, in order

    // The fake repeats the last answer once the list is used up, so a row also shows that a
    // repeated state adds no line.
    QTest::newRow("first answer is waiting")
        << states(R"([{"index":0,"state":"waiting"}])") << QStringList{"陶瓦状态：待机"};
    // Index 3 is lower than the accepted 5, so the answer changes neither the state nor the log.
    QTest::newRow("older index dropped")
        << states(R"([{"index":5,"state":"waiting"},{"index":3,"state":"host-ok"}])")
        << QStringList{"陶瓦状态：待机"};
    // An answer without an index cannot be compared, so it is taken even after index 5.
    QTest::newRow("no index always accepted")
        << states(R"([{"index":5,"state":"waiting"},{"state":"host-ok"}])")
        << QStringList{"陶瓦状态：待机", "陶瓦状态：房间已就绪"};
    QTest::newRow("host road")
        << states(R"([{"index":1,"state":"host-scanning"},{"index":2,"state":"host-starting"},
                      {"index":3,"state":"host-ok","room":"U/AAAA-BBBB-CCCC-DDDD"}])")
        << QStringList{"陶瓦状态：正在扫描本机游戏端口", "陶瓦状态：正在创建房间", "陶瓦状态：房间已就绪"};
    QTest::newRow("guest road")
        << states(R"([{"index":1,"state":"guest-connecting"},{"index":2,"state":"guest-starting"},
                      {"index":3,"state":"guest-ok","url":"10.144.0.1:25565"}])")
        << QStringList{"陶瓦状态：正在连接房主", "陶瓦状态：正在建立隧道", "陶瓦状态：已加入房间"};
    // Only the first exception is logged because the state name stays the same, yet the state
    // object still takes over type 1 of the second.
    QTest::newRow("exception type 3, then another type")
        << states(R"([{"index":1,"state":"exception","type":3},{"index":2,"state":"exception","type":1}])")
        << QStringList{"陶瓦异常：房主 EasyTier 崩溃"};
    QTest::newRow("exception type 9")
        << states(R"([{"index":1,"state":"exception","type":9}])") << QStringList{"陶瓦异常：未知错误"};
    QTest::newRow("exception without type")
        << states(R"([{"index":1,"state":"exception"}])") << QStringList{"陶瓦异常：未知错误"};
    QTest::newRow("unknown state as it is")
        << states(R"([{"index":1,"state":"relay-busy"}])") << QStringList{"陶瓦状态：relay-busy"};
    // An answer without a state name is not logged, and it does not stop the following one from
    // being applied.
    QTest::newRow("empty state, no line")
        << states(R"([{"index":1},{"index":2,"state":"waiting"}])") << QStringList{"陶瓦状态：待机"};
}

void TerracottaControlTest::stateAnswers()
{
    QFETCH(QJsonArray, answers);
    QFETCH(QStringList, expected);
    setScenario({{"states", answers}});
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    QSignalSpy changed(m_tc.get(), &Terracotta::changed);
    QVERIFY(startAndAttach());
    // Every answer was applied, and the last one a few times more.
    QVERIFY(waitForStateRequests(answers.size() + 3));
    QVERIFY(changed.count() >= 2);

    QStringList stateLines;
    for (const QString& line : texts(lines)) {
        if (line.startsWith("陶瓦状态：") || line.startsWith("陶瓦异常："))
            stateLines << line;
    }
    QCOMPARE(stateLines, expected);
    qInfo().noquote() << stateLines.join(QStringLiteral(" | "));

    // The state object is the whole last accepted answer, the keys the page reads included.
    const QJsonObject last = answers.last().toObject();
    if (QTest::currentDataTag() == QLatin1String("guest road"))
        QCOMPARE(m_tc->state().value("url").toString(), QStringLiteral("10.144.0.1:25565"));
    // Here the last answer was refused, so the state must still be the first one, with index 5.
    if (QTest::currentDataTag() == QLatin1String("older index dropped"))
        QCOMPARE(m_tc->state().value("index").toInt(), 5);
    else
        QCOMPARE(m_tc->state(), last);
}

void TerracottaControlTest::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("line");
    const QString hostLine = QStringLiteral("已请求创建房间，等待游戏局域网端口…");
    QTest::newRow("host, empty name") << "host" << "" << "" << "/state/scanning" << hostLine;
    // Names are trimmed first: three blanks count as no name, and the player parameter is left
    // out.
    QTest::newRow("host, blank name") << "host" << "   " << "" << "/state/scanning" << hostLine;
    QTest::newRow("host, padded name") << "host" << "  Alex  " << "" << "/state/scanning?player=Alex" << hostLine;
    QTest::newRow("host, Chinese name")
        << "host" << "小明" << "" << "/state/scanning?player=%E5%B0%8F%E6%98%8E" << hostLine;
    // The trimmed room code is encoded as one value, so its slash becomes %2F, while the log line
    // shows it unencoded.
    QTest::newRow("join, no name") << "join" << " U/AB12-CD34 " << "" << "/state/guesting?room=U%2FAB12-CD34"
                                   << QStringLiteral("正在加入房间 U/AB12-CD34 …");
    QTest::newRow("join, name with a space")
        << "join" << "U/AB12" << "Big Steve" << "/state/guesting?room=U%2FAB12&player=Big%20Steve"
        << QStringLiteral("正在加入房间 U/AB12 …");
    // Left unencoded, & would start a new parameter and + could be read as a space.
    QTest::newRow("join, name with query characters")
        << "join" << "U/AB12" << "a&b=c+d" << "/state/guesting?room=U%2FAB12&player=a%26b%3Dc%2Bd"
        << QStringLiteral("正在加入房间 U/AB12 …");
    QTest::newRow("reset") << "reset" << "" << "" << "/state/ide" << QString();
}

void TerracottaControlTest::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, target);
    QFETCH(QString, line);
    QVERIFY(startAndAttach());
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    if (command == "host")
        m_tc->host(first);
    else if (command == "join")
        m_tc->join(first, second);
    else
        m_tc->reset();
    // Compared with no wait in between: the line is logged by the call, not when the answer comes.
    QCOMPARE(texts(lines), line.isEmpty() ? QStringList() : QStringList{line});
    // The closing space ends the target, so "/state/scanning" does not match a request that
    // carries a player.
    const QByteArray prefix = "request " + target.toUtf8() + ' ';
    QTRY_VERIFY_WITH_TIMEOUT(!recorded(prefix).isEmpty(), 10000);
    QCOMPARE(recorded(prefix), QStringList{"request " + target + " VarnLauncher"});
}

void TerracottaControlTest::commandsWithoutPortAreNotSent()
{
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    m_tc->host("Alex");
    m_tc->join("U/AB12", "Alex");
    m_tc->reset();
    // Both lines appear although no port is known; only the requests are left out.
    QCOMPARE(texts(lines), (QStringList{"已请求创建房间，等待游戏局域网端口…", "正在加入房间 U/AB12 …"}));
    QVERIFY(recorded("").isEmpty());
}

void TerracottaControlTest::resetAcceptsAnyIndexAgain()
{
    setScenario({{"states", states(R"([{"index":5,"state":"host-ok"},{"index":1,"state":"waiting"}])")}});
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    QVERIFY(startAndAttach());
    // By the fourth request the index 1 answer has been refused at least once, as it is below 5.
    QVERIFY(waitForStateRequests(4));
    QVERIFY(!texts(lines).contains("陶瓦状态：待机"));
    // Forgets the last index, so the same index 1 answer passes at a following poll.
    m_tc->reset();
    QTRY_VERIFY_WITH_TIMEOUT(texts(lines).contains("陶瓦状态：待机"), 10000);
    QCOMPARE(m_tc->state().value("index").toInt(), 1);
}

void TerracottaControlTest::outputBecomesLogLines()
{
    setScenario({{"output", QString::fromUtf8("first line\n\n  second line  \n\u0000after zero\n")}});
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    QVERIFY(startAndAttach());
    // Empty lines are dropped and outer blanks removed before the "[陶瓦] " mark is added.
    QTRY_VERIFY_WITH_TIMEOUT(texts(lines).filter("[陶瓦] ").size() >= 2, 10000);
    QCOMPARE(texts(lines).filter("[陶瓦] "), (QStringList{"[陶瓦] first line", "[陶瓦] second line"}));
}

void TerracottaControlTest::startNeedsTheInstalledProgram()
{
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    QVERIFY(startAndAttach());
    // A second start is refused with a line; the single argv record shows that no other process
    // was run.
    m_tc->start();
    QCOMPARE(texts(lines).last(), QStringLiteral("陶瓦已在运行"));
    QCOMPARE(recorded("argv ").size(), 1);

    // A second client with nothing in its tools folder: start() logs the reason and signals
    // changed once, both before it returns.
    const TerracottaInstaller empty(m_dir->filePath("empty-tools"), HostPlatform::forLinux(), m_rig->packageSha256());
    Terracotta missing(empty);
    QSignalSpy missingLines(&missing, &Terracotta::logLine);
    QSignalSpy missingChanged(&missing, &Terracotta::changed);
    missing.start();
    QCOMPARE(texts(missingLines), QStringList{"未找到陶瓦程序，请先点击「下载陶瓦」"});
    QCOMPARE(missingChanged.count(), 1);
    QVERIFY(!missing.isRunning());
}

void TerracottaControlTest::modifiedProgramIsNotStarted()
{
    // Eight bytes more are enough to change the digest that start() checks. The failure is logged
    // and signalled at once, and no process is run.
    QFile program(m_tc->exePath());
    QVERIFY(program.open(QIODevice::Append));
    program.write("tampered");
    program.close();
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    QSignalSpy changed(m_tc.get(), &Terracotta::changed);
    m_tc->start();
    QCOMPARE(texts(lines), QStringList{"陶瓦程序校验失败，请重新下载"});
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_tc->isRunning());
    QVERIFY(recorded("").isEmpty());
}

void TerracottaControlTest::portFileLivesInAPrivateFolder()
{
    QVERIFY(startAndAttach());
    const QString portFile = m_tc->control().portFile();
    QCOMPARE(QFileInfo(portFile).fileName(), QStringLiteral("terracotta-port.json"));
    QCOMPARE(recorded("argv "), QStringList{"argv --duvu " + portFile});
    // The fake notes the folder mode it finds, and the next check reads it from outside: open to
    // the owner only.
    QCOMPARE(recorded("dirmode "), QStringList{"dirmode 700"});
    QCOMPARE(fileMode(QFileInfo(portFile).absolutePath()), 0700);
    const QString folder = QFileInfo(portFile).absolutePath();

    // Each start has a folder of its own, and a stop removes it.
    QSignalSpy changed(m_tc.get(), &Terracotta::changed);
    m_tc->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!m_tc->isRunning(), 5000);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(startAndAttach());
    QVERIFY(m_tc->control().portFile() != portFile);
}

void TerracottaControlTest::hangingStateKeepsOneRequestOpen()
{
    setScenario({{"hangState", true}});
    TerracottaControl& control = m_tc->control();
    // The 200 ms tick comes while a request is still open until its 300 ms timeout, so a poll that
    // ignored open requests would overlap. Three requests show that polling goes on after a
    // timeout.
    control.setStateInterval(200);
    control.setStateTimeout(300);
    QVERIFY(startAndAttach());
    QVERIFY(waitForStateRequests(3));
    // The fake notes a "/state" request that arrives while an earlier one is still open.
    QCOMPARE(recorded("overlap"), QStringList());
}

void TerracottaControlTest::earlyExitStopsThePortPoll()
{
    setScenario({{"exitEarly", true}, {"portForm", "none"}});
    m_tc->control().setPortInterval(5);
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    m_tc->start();
    QTRY_VERIFY_WITH_TIMEOUT(texts(lines).contains("陶瓦进程已退出（code 3）"), 10000);
    QVERIFY(!m_tc->isRunning());

    // A port file turning up now must not attach the client to the dead program.
    const QString portFile = m_tc->control().portFile();
    // Created again in case the folder went with the process; mkpath also succeeds when it exists.
    QDir().mkpath(QFileInfo(portFile).absolutePath());
    QFile file(portFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"port\":9}");
    file.close();
    lines.clear();
    // Ninety polls of 5 ms would have found it (or given up) by now.
    QVERIFY(!lines.wait(5 * 90 + 600));
    QCOMPARE(m_tc->controlPort(), 0);
}

void TerracottaControlTest::stopEndsTheProgram()
{
    setScenario({{"states", states(R"([{"index":1,"state":"host-ok"}])")}});
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    m_tc->control().setStopGrace(1000); // time for the program to end on its own after the panic
    QVERIFY(startAndAttach());
    // The state has to be filled first, or finding it empty after the stop would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!m_tc->state().isEmpty(), 10000);
    m_tc->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!m_tc->isRunning(), 5000);
    // Code 0 shows a normal exit within the grace time, brought about by the panic request.
    QVERIFY2(texts(lines).contains("陶瓦进程已退出（code 0）"), qPrintable(texts(lines).join('|')));
    QVERIFY(!recorded("request /panic?peaceful=true ").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_tc->state().isEmpty(), 5000);
    QCOMPARE(m_tc->controlPort(), 0);
}

void TerracottaControlTest::stopWithoutProcessKeepsTheState()
{
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    QSignalSpy changed(m_tc.get(), &Terracotta::changed);
    m_tc->stop();
    // With nothing to end, stop() still signals changed once, logs nothing and sends no request.
    QCOMPARE(changed.count(), 1);
    QVERIFY(lines.isEmpty());
    QCOMPARE(m_tc->controlPort(), 0);
    QVERIFY(recorded("").isEmpty());
}

void TerracottaControlTest::programIgnoringTermIsKilled()
{
    setScenario({{"ignoreTerm", true}, {"ignorePanic", true}});
    TerracottaControl& control = m_tc->control();
    // The panic request is given 1400 ms and the terminate 1200 ms, so the kill is due after 2600
    // ms. The check below starts at 2500 to allow for timers that fire a little early.
    control.setStopGrace(1400);
    control.setTerminateWait(1200);
    QSignalSpy lines(m_tc.get(), &Terracotta::logLine);
    QVERIFY(startAndAttach());
    QElapsedTimer clock;
    clock.start();
    m_tc->stop();
    // stop() only begins the sequence and returns; the rest runs from the event loop.
    QVERIFY(m_tc->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!m_tc->isRunning(), 10000);
    const qint64 elapsed = clock.elapsed();
    qInfo().noquote() << QStringLiteral("stop to kill: %1 ms").arg(elapsed);
    // Panic ignored, terminate ignored: only the kill after 1400 + 1200 ms ends it.
    QVERIFY2(elapsed >= 2500 && elapsed < 9000, qPrintable(QString::number(elapsed)));
    // Terminate and kill together must lead to a single exit line.
    QTRY_VERIFY_WITH_TIMEOUT(texts(lines).filter("陶瓦进程已退出").size() == 1, 5000);
}

QTEST_GUILESS_MAIN(TerracottaControlTest)
#include "tst_terracottacontrol.moc"
