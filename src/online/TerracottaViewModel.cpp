/*
 * Turns what is known of the helper program into the texts, colours and flags to display, and a
 * download's byte counts into a label. The status side runs through describe(), which reads the
 * state string from the JSON answer, lets rowFor() choose the status line, and fills the room,
 * address and hint fields from that same string. The functions keep nothing between calls.
 * ProgressText alone carries values from one report to the next, so it needs reset() before
 * another download. Text that fails the checks for a room code or address comes back as an empty
 * string.
 */
#include "online/TerracottaViewModel.h"

#include "app/Format.h"
#include "online/TerracottaRelease.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QRegularExpression>

namespace terracottaview {

namespace {

const char kGrey[] = "#6E6E6E";
const char kAmber[] = "#C9A227";

// The status line's share of a View; describe() copies it over field by field.
struct Row
{
    QString state;
    QString detail;
    QString lamp;
    bool pulsing;
};

Row row(const char* state, const char* detail, const char* lamp = kGrey, bool pulsing = false)
{
    return Row{QString::fromUtf8(state), QString::fromUtf8(detail), QString::fromLatin1(lamp), pulsing};
}

// The order of the tests matters: installation, process and control port come before the state
// string, so a state left from an earlier run is not shown until the port is known.
Row rowFor(const Input& input, const QString& state)
{
    const Row stopped = row("陶瓦未启动", "点右侧「启动陶瓦」拉起本地组网进程");
    if (!input.installed)
        return row("未安装陶瓦", "首次使用需要下载陶瓦（约 8 MB），装到启动器数据目录");
    if (!input.running)
        return stopped;
    if (input.controlPort == 0)
        return row("正在启动陶瓦…", "等待本地控制端口就绪", kAmber, true);
    if (state == QLatin1String("waiting"))
        return row("待机", "可以创建房间，或输入房间码加入");
    if (state == QLatin1String("host-scanning"))
        return row("等待游戏开放局域网…", "在游戏里按 ESC → 对局域网开放，陶瓦会自动发现端口", kAmber, true);
    if (state == QLatin1String("host-starting"))
        return row("正在创建房间…", "正在通过公共中继建立虚拟网络", kAmber, true);
    if (state == QLatin1String("host-ok"))
        return row("房间已就绪", "把房间码发给朋友，对方在右侧加入即可", "#1D5BD6", true);
    if (state == QLatin1String("guest-connecting") || state == QLatin1String("guest-starting")) {
        Row connecting = row("正在加入房间…", "正在连接房主", "#4A8FE0", true);
        if (!input.difficulty.isEmpty())
            connecting.detail = QStringLiteral("正在连接房主（网络难度 %1）").arg(input.difficulty);
        return connecting;
    }
    if (state == QLatin1String("guest-ok")) {
        // The accent is a runtime QString while row() takes literals, so the lamp is filled in
        // afterwards.
        Row joined = row("已加入房间", "游戏「多人游戏」列表里会出现房主的房间", "", true);
        joined.lamp = input.accent;
        return joined;
    }
    if (state == QLatin1String("exception")) {
        Row failed = row("连接异常", "", "#B84A42");
        // A missing or non-numeric type becomes -1 and gets the general text; a default of 0 would
        // claim that the host is unreachable, since 0 is a real type.
        failed.detail = exceptionText(input.state.value(QStringLiteral("type")).toInt(-1));
        return failed;
    }
    return stopped;
}

QString membersText(const QJsonArray& profiles)
{
    if (profiles.isEmpty())
        return QStringLiteral("等待朋友加入…");
    QStringList names;
    for (const QJsonValue& value : profiles) {
        const QJsonObject profile = value.toObject();
        QString name = profile.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            name = QStringLiteral("匿名玩家");
        if (profile.value(QStringLiteral("kind")).toString() == QLatin1String("HOST"))
            name += QStringLiteral("（房主）");
        names << name;
    }
    // The names go in last, so a player name containing "%1" is shown as it is and not taken for a
    // placeholder.
    return QStringLiteral("%1 人在房间：%2").arg(profiles.size()).arg(names.join(QStringLiteral("、")));
}

bool isHostName(const QString& host)
{
    // The lookahead limits the whole name to 253 characters; each dot-separated label has 1 to 63
    // and cannot begin or end with a hyphen. An empty host fails.
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return name.match(host).hasMatch() || QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

View describe(const Input& input)
{
    const QString state = input.state.value(QStringLiteral("state")).toString();
    View view;
    view.downloadVisible = !input.installed;
    view.powerVisible = input.installed;
    view.powerStops = input.running;
    view.version = input.installed ? QStringLiteral("v") + terracotta::version() : QString();

    const Row shown = rowFor(input, state);
    view.stateText = shown.state;
    view.detailText = shown.detail;
    view.lampColour = shown.lamp;
    view.pulsing = shown.pulsing;
    const bool failed = state == QLatin1String("exception");
    view.stateColour = failed ? QStringLiteral("#E08C84") : QStringLiteral("#E8E8E8");

    view.hosting = state == QLatin1String("host-scanning") || state == QLatin1String("host-starting") ||
                   state == QLatin1String("host-ok");
    if (view.hosting) {
        const QString room = input.state.value(QStringLiteral("room")).toString();
        view.roomText = room.isEmpty() ? QStringLiteral("生成中…") : room;
        view.roomColour = room.isEmpty() ? QStringLiteral("#6E7375") : QStringLiteral("#FFFFFF");
        view.membersText = membersText(input.state.value(QStringLiteral("profiles")).toArray());
    }
    // An empty state counts as idle, so commands are enabled as soon as there is a control port,
    // even without a state answer.
    view.commandsEnabled = (state == QLatin1String("waiting") || state.isEmpty()) && input.controlPort > 0;

    const bool joined = state == QLatin1String("guest-ok");
    if (joined)
        view.address = gameAddress(input.state.value(QStringLiteral("url")).toString());
    if (joined && input.controlPort > 0)
        view.joinHint = QStringLiteral("已加入。若游戏里没看到房间，可手动「直接连接」上面的地址");
    else if (failed)
        view.joinHint = QStringLiteral("连接失败，确认房主仍在房间内，然后重新加入");
    else
        view.joinHint = QStringLiteral("加入成功后，陶瓦也会在游戏「多人游戏」列表里广播这个房间");
    return view;
}

QString exceptionText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("无法连接房主（房间已关闭或网络不稳定）");
    case 1: return QStringLiteral("与房主的连接中断");
    case 2: return QStringLiteral("加入方陶瓦崩溃");
    case 3: return QStringLiteral("房主陶瓦崩溃");
    case 4: return QStringLiteral("房主的游戏服务器已失联");
    case 5: return QStringLiteral("联机协议错误");
    default: return QStringLiteral("请退出陶瓦后重试");
    }
}

QString joinCode(const QString& typed)
{
    QString code;
    // Other characters are dropped wherever they stand, so spaces inside a pasted code do no harm.
    for (const QChar c : typed.trimmed().toUpper()) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            c == QLatin1Char('/') || c == QLatin1Char('-'))
            code += c;
    }
    // A typed "U/" counts towards the length: "abcd-efgh-jklm-n" has 16 characters and becomes
    // "U/ABCD-EFGH-JKLM-N", while "abcd-efgh-jklm" has 14 and is refused.
    if (code.size() <= 15)
        return QString();
    return code.startsWith(QLatin1String("U/")) ? code : QStringLiteral("U/") + code;
}

QString gameAddress(const QString& url)
{
    const QString text = url.trimmed();
    QString host = text;
    QString port;
    if (text.startsWith(QLatin1Char('['))) { // [IPv6] or [IPv6]:port
        const int close = text.indexOf(QLatin1Char(']'));
        // For "[::1]:25566" the bracket closes at index 4, so "::1" is tested as IPv6 and ":25566"
        // remains for the port.
        if (close < 0 || QHostAddress(text.mid(1, close - 1)).protocol() != QAbstractSocket::IPv6Protocol)
            return QString();
        host = text.left(close + 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return QString();
        port = rest.mid(1);
        if (rest.isEmpty())
            return text + QStringLiteral(":25565");
    } else {
        // IPv6 without brackets is refused here: "fe80::1" splits into host "fe80" and port ":1",
        // which is not all digits.
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return isHostName(text) ? text + QStringLiteral(":25565") : QString();
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (!isHostName(host))
            return QString();
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // toInt() alone would let "+80" through, hence the digit pattern as well; a port it cannot
    // convert gives 0, which is out of range.
    const int number = port.toInt();
    return digits.match(port).hasMatch() && number >= 1 && number <= 65535 ? text : QString();
}

void ProgressText::reset(int lastPercent)
{
    m_lastGot = 0;
    m_lastTimeMs = -1;
    m_lastPercent = lastPercent;
    m_speed.clear();
}

QString ProgressText::report(qint64 got, qint64 total, qint64 nowMs)
{
    // With an unknown size there is no percent, and the division below would fail; the stored
    // values stay untouched.
    if (total <= 0)
        return QString();
    const int percent = int(got * 100 / total);
    // The first report only sets the baseline for the speed. Because -1 marks that case, nowMs
    // must not be negative.
    if (m_lastTimeMs < 0) {
        m_lastGot = got;
        m_lastTimeMs = nowMs;
    } else if (nowMs - m_lastTimeMs >= 600) {
        // Bytes since the last measurement, scaled to a second: 1200000 bytes in 600 ms give
        // 2000000 per second. The 600 ms minimum also keeps the divisor above zero.
        m_speed = formatBytes((got - m_lastGot) * 1000 / (nowMs - m_lastTimeMs));
        m_lastGot = got;
        m_lastTimeMs = nowMs;
        m_lastPercent = percent;
        // Returned even when the percent has not moved, because the speed may have changed.
        return QStringLiteral("%1%  ·  %2/s").arg(percent).arg(m_speed);
    }
    // Between measurements an unchanged percent means an unchanged label. After reset(0) this also
    // silences a first report of 0%, which reset(-1) would show.
    if (percent == m_lastPercent)
        return QString();
    m_lastPercent = percent;
    // A fast download moves the percent many times between two measurements: the speed stays.
    return m_speed.isEmpty() ? QStringLiteral("%1%").arg(percent)
                             : QStringLiteral("%1%  ·  %2/s").arg(percent).arg(m_speed);
}

} // namespace terracottaview
