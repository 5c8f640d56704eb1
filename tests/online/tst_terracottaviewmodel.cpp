/*
 * Checks the logic behind the Terracotta view without widgets, process or network. describe()
 * turns one Input into the texts, colours and switches of a View, while joinCode() and
 * gameAddress() clean up a string and return an empty one for input they refuse. ProgressText
 * turns byte counts and times into a label and keeps state between reports, so its test is one
 * sequence in which the order and the times matter. The other tests are mostly tables that pair an
 * input with its exact result.
 */
#include "online/TerracottaViewModel.h"

#include <QJsonDocument>
#include <QTest>

using terracottaview::Input;
using terracottaview::View;

// Lets Input be a test data column. The macro has to stand at global scope, outside the unnamed
// namespace below; View is never a column and needs none.
Q_DECLARE_METATYPE(Input)

namespace {

// An installed, running program with a known port, the base for most rows. The difficulty is a
// field of its own here and is not read from the JSON.
Input running(const QByteArray& stateJson, const QString& difficulty = QString())
{
    Input input;
    input.installed = true;
    input.running = true;
    input.controlPort = 40000;
    input.state = QJsonDocument::fromJson(stateJson).object();
    input.difficulty = difficulty;
    // The lamp takes this colour in the host-ok and guest-ok rows; the other rows expect fixed
    // colours.
    input.accent = QStringLiteral("#1D5BD6");
    return input;
}

} // namespace

class TerracottaViewModelTest : public QObject
{
    Q_OBJECT

private slots:
    void states_data();
    void states();
    void buttonsFollowInstallationAndProcess();
    void joinCodes_data();
    void joinCodes();
    void gameAddresses_data();
    void gameAddresses();
    void progressLabel();
};

void TerracottaViewModelTest::states_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>("stateText");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<bool>("pulsing");
    QTest::addColumn<bool>("commands");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("hint");

    const QString defaultHint = QStringLiteral("加入成功后，陶瓦也会在游戏「多人游戏」列表里广播这个房间");
    // A default Input means not installed and not running.
    Input missing;
    QTest::newRow("not installed") << missing << "未安装陶瓦" << "首次使用需要下载陶瓦（约 8 MB），装到启动器数据目录"
                                   << "#6E6E6E" << false << false << "" << defaultHint;
    Input stopped;
    stopped.installed = true;
    QTest::newRow("installed, stopped") << stopped << "陶瓦未启动" << "点右侧「启动陶瓦」拉起本地组网进程" << "#6E6E6E"
                                        << false << false << "" << defaultHint;
    Input starting = running("{}");
    // Running without a port is what makes the "starting" state; the empty JSON alone would give
    // the next row.
    starting.controlPort = 0;
    QTest::newRow("starting") << starting << "正在启动陶瓦…" << "等待本地控制端口就绪" << "#C9A227" << true << false
                              << "" << defaultHint;
    // With a port but no state the text falls back to "not started", yet commands are already
    // allowed, since there is a port to send them to.
    QTest::newRow("port known, no answer yet") << running("{}") << "陶瓦未启动" << "点右侧「启动陶瓦」拉起本地组网进程"
                                               << "#6E6E6E" << false << true << "" << defaultHint;
    QTest::newRow("waiting") << running(R"({"state":"waiting"})") << "待机" << "可以创建房间，或输入房间码加入"
                             << "#6E6E6E" << false << true << "" << defaultHint;
    QTest::newRow("host-scanning") << running(R"({"state":"host-scanning"})") << "等待游戏开放局域网…"
                                   << "在游戏里按 ESC → 对局域网开放，陶瓦会自动发现端口" << "#C9A227" << true << false
                                   << "" << defaultHint;
    QTest::newRow("host-starting") << running(R"({"state":"host-starting"})") << "正在创建房间…"
                                   << "正在通过公共中继建立虚拟网络" << "#C9A227" << true << false << "" << defaultHint;
    QTest::newRow("host-ok") << running(R"({"state":"host-ok","room":"U/AB12-CD34-EF56-GH78"})") << "房间已就绪"
                             << "把房间码发给朋友，对方在右侧加入即可" << "#1D5BD6" << true << false << ""
                             << defaultHint;
    QTest::newRow("guest-connecting with difficulty")
        << running(R"({"state":"guest-connecting"})", "EASY") << "正在加入房间…" << "正在连接房主（网络难度 EASY）"
        << "#4A8FE0" << true << false << "" << defaultHint;
    // Without a difficulty the bracketed part is left out altogether.
    QTest::newRow("guest-starting without difficulty")
        << running(R"({"state":"guest-starting"})") << "正在加入房间…" << "正在连接房主" << "#4A8FE0" << true << false
        << "" << defaultHint;
    const QString joinedHint = QStringLiteral("已加入。若游戏里没看到房间，可手动「直接连接」上面的地址");
    QTest::newRow("guest-ok, bare address")
        << running(R"({"state":"guest-ok","url":"10.144.0.3"})") << "已加入房间"
        << "游戏「多人游戏」列表里会出现房主的房间" << "#1D5BD6" << true << false << "10.144.0.3:25565" << joinedHint;
    QTest::newRow("guest-ok, address with port")
        << running(R"({"state":"guest-ok","url":"127.0.0.1:35781"})") << "已加入房间"
        << "游戏「多人游戏」列表里会出现房主的房间" << "#1D5BD6" << true << false << "127.0.0.1:35781" << joinedHint;
    // A url that is no address leaves the address empty, but the state and hint still say the room
    // was joined.
    QTest::newRow("guest-ok, hostile url")
        << running(R"({"state":"guest-ok","url":"<a href=x>evil</a>"})") << "已加入房间"
        << "游戏「多人游戏」列表里会出现房主的房间" << "#1D5BD6" << true << false << "" << joinedHint;
    const QString failedHint = QStringLiteral("连接失败，确认房主仍在房间内，然后重新加入");
    QTest::newRow("exception type 1") << running(R"({"state":"exception","type":1})") << "连接异常"
                                      << "与房主的连接中断" << "#B84A42" << false << false << "" << failedHint;
    // Type 1 has a text of its own; 7 gets the general advice. The hint is the same for both.
    QTest::newRow("exception type 7") << running(R"({"state":"exception","type":7})") << "连接异常"
                                      << "请退出陶瓦后重试" << "#B84A42" << false << false << "" << failedHint;
    // Same texts as for no answer yet, but commands are off: a state the code does not know is not
    // taken for idle.
    QTest::newRow("unknown state") << running(R"({"state":"relay-busy"})") << "陶瓦未启动"
                                   << "点右侧「启动陶瓦」拉起本地组网进程" << "#6E6E6E" << false << false << ""
                                   << defaultHint;
}

void TerracottaViewModelTest::states()
{
    QFETCH(Input, input);
    QFETCH(QString, stateText);
    QFETCH(QString, detail);
    QFETCH(QString, lamp);
    QFETCH(bool, pulsing);
    QFETCH(bool, commands);
    QFETCH(QString, address);
    QFETCH(QString, hint);
    const View view = terracottaview::describe(input);
    QCOMPARE(view.stateText, stateText);
    QCOMPARE(view.detailText, detail);
    QCOMPARE(view.lampColour, lamp);
    QCOMPARE(view.pulsing, pulsing);
    QCOMPARE(view.commandsEnabled, commands);
    QCOMPARE(view.address, address);
    QCOMPARE(view.joinHint, hint);
    // Worked out here instead of in a column, because the text colour differs for the exception
    // state alone.
    const bool failed = input.state.value("state").toString() == "exception";
    QCOMPARE(view.stateColour, failed ? QStringLiteral("#E08C84") : QStringLiteral("#E8E8E8"));
}

void TerracottaViewModelTest::buttonsFollowInstallationAndProcess()
{
    Input input;
    View view = terracottaview::describe(input);
    QVERIFY(view.downloadVisible && !view.powerVisible);
    QCOMPARE(view.version, QString());

    input.installed = true;
    view = terracottaview::describe(input);
    QVERIFY(!view.downloadVisible && view.powerVisible && !view.powerStops);
    // Installation alone brings up the version; the program need not run.
    QCOMPARE(view.version, QStringLiteral("v0.4.2"));

    input.running = true;
    // The power button turns to stopping as soon as the process runs, even though no port has been
    // set here.
    QVERIFY(terracottaview::describe(input).powerStops);

    // Hosting: the room panel with code and members.
    view = terracottaview::describe(running(R"({"state":"host-ok","room":"U/AB12-CD34-EF56-GH78","profiles":
        [{"name":"Alex","kind":"HOST"},{"name":"","kind":"GUEST"}]})"));
    QVERIFY(view.hosting);
    QCOMPARE(view.roomText, QStringLiteral("U/AB12-CD34-EF56-GH78"));
    QCOMPARE(view.roomColour, QStringLiteral("#FFFFFF"));
    // Both profiles count, the HOST is marked, and an empty name is replaced by the text for an
    // anonymous player.
    QCOMPARE(view.membersText, QStringLiteral("2 人在房间：Alex（房主）、匿名玩家"));
    // Scanning already counts as hosting, but there is no room or profile yet, so both texts are
    // placeholders and the room's is greyed.
    view = terracottaview::describe(running(R"({"state":"host-scanning"})"));
    QCOMPARE(view.roomText, QStringLiteral("生成中…"));
    QCOMPARE(view.roomColour, QStringLiteral("#6E7375"));
    QCOMPARE(view.membersText, QStringLiteral("等待朋友加入…"));
}

void TerracottaViewModelTest::joinCodes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::newRow("full code") << "U/AB12-CD34-EF56-GH78" << "U/AB12-CD34-EF56-GH78";
    QTest::newRow("without U/, lower case, padded") << "  ab12-cd34-ef56-gh78 " << "U/AB12-CD34-EF56-GH78";
    // Space, dot and underscore go, and no hyphens are put in their place: the 16 letters and
    // digits left are enough.
    QTest::newRow("stray characters dropped") << "U/AB12 CD34.EF56_GH78" << "U/AB12CD34EF56GH78";
    // The length is taken without "U/" but with the hyphens: 4+1+4+1+4+1 = 15, one too few.
    QTest::newRow("15 characters") << "AB12-CD34-EF56-" << "";
    // One more character passes, although the last group is incomplete: the length is checked, not
    // the grouping.
    QTest::newRow("16 characters") << "AB12-CD34-EF56-G" << "U/AB12-CD34-EF56-G";
    QTest::newRow("empty") << "" << "";
}

void TerracottaViewModelTest::joinCodes()
{
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QCOMPARE(terracottaview::joinCode(typed), code);
}

void TerracottaViewModelTest::gameAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4") << "10.144.0.3" << "10.144.0.3:25565";
    QTest::newRow("IPv4 and port") << "10.144.0.3:25566" << "10.144.0.3:25566";
    QTest::newRow("host name and port") << "play.example.org:1" << "play.example.org:1";
    // The brackets tell the colons of the address from the one before a port, so the default port
    // can be appended.
    QTest::newRow("bracketed IPv6") << "[fd00::1]" << "[fd00::1]:25565";
    QTest::newRow("bracketed IPv6 and port") << "[fd00::1]:25565" << "[fd00::1]:25565";
    // Ports run from 1 to 65535. A bad one voids the whole address and is not replaced by 25565.
    QTest::newRow("port 0") << "10.0.0.1:0" << "";
    QTest::newRow("port above 65535") << "10.0.0.1:65536" << "";
    QTest::newRow("not a port") << "10.0.0.1:abc" << "";
    QTest::newRow("url with scheme") << "http://10.0.0.1:80" << "";
    // Without brackets the last colon could belong to the address or start a port, so it is
    // refused.
    QTest::newRow("bare IPv6") << "fd00::1" << "";
    QTest::newRow("markup") << "<b>x</b>" << "";
    QTest::newRow("empty") << "" << "";
}

void TerracottaViewModelTest::gameAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, address);
    QCOMPARE(terracottaview::gameAddress(url), address);
}

void TerracottaViewModelTest::progressLabel()
{
    terracottaview::ProgressText text;
    text.reset(0);
    // 10 MiB, so each tenth is 1 MiB and the speeds below are easy to work out.
    const qint64 total = 10 * 1024 * 1024;
    // The first report only stores the time: the speed needs two reports 600 ms apart.
    QCOMPARE(text.report(total / 10, total, 1000), QStringLiteral("10%"));
    // An empty result means the label has nothing new to show: the percent is still 10.
    QCOMPARE(text.report(total / 10, total, 1200), QString());
    // 599 ms after the first report: the percent is new, but a speed is not due yet.
    QCOMPARE(text.report(total / 5, total, 1599), QStringLiteral("20%"));
    // From 1 MiB at 1000 to 3 MiB at 1600: 2 MiB in 0.6 s is 3.3 MB/s. The report at 1599 did not
    // move the starting point.
    QCOMPARE(text.report(total * 3 / 10, total, 1600), QStringLiteral("30%  ·  3.3 MB/s"));
    // One byte more is still 30 %, and only 100 ms have passed since the last measurement.
    QCOMPARE(text.report(total * 3 / 10 + 1, total, 1700), QString());
    // The percent moves on between two measurements; the last speed stays on the label.
    QCOMPARE(text.report(total * 4 / 10, total, 1800), QStringLiteral("40%  ·  3.3 MB/s"));
    // Counted from the measurement at 1600, not the report at 1800: 3 to 5 MiB in 1 s is 2.0 MB/s.
    QCOMPARE(text.report(total / 2, total, 2600), QStringLiteral("50%  ·  2.0 MB/s"));
    // With a total of 0 there is no percent to work out, so nothing is shown.
    QCOMPARE(text.report(total, 0, 2700), QString());
    // A new download starts without a speed.
    text.reset(0);
    // Over 6 s after the last measurement a speed would be due; its absence shows that reset()
    // forgot the earlier times.
    QCOMPARE(text.report(total / 10, total, 9000), QStringLiteral("10%"));
}

// Nothing here builds a widget, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TerracottaViewModelTest)
#include "tst_terracottaviewmodel.moc"
