#pragma once

#include <QJsonObject>
#include <QString>

// What the online-play page's Terracotta view shows, decided without widgets.
namespace terracottaview {

// What is known of the program when the view is drawn.
struct Input
{
    bool installed = false;
    bool running = false;
    int controlPort = 0;
    QJsonObject state;  // the program's last state answer
    QString difficulty; // the state's "difficulty" while connecting
    QString accent;     // the theme's accent colour, "#RRGGBB"
};

struct View
{
    bool downloadVisible = false;
    bool powerVisible = false;
    bool powerStops = false;    // the power button reads "退出陶瓦" (Secondary) instead of "启动陶瓦"
    QString version;            // "v0.4.2" when installed
    QString stateText;
    QString detailText;
    QString stateColour;        // "#E08C84" for an exception, else "#E8E8E8"
    QString lampColour;
    bool pulsing = false;
    bool hosting = false;       // the room panel instead of the create form
    QString roomText;           // the room code, or "生成中…"
    QString roomColour;         // "#FFFFFF" with a room, else "#6E7375"
    QString membersText;
    bool commandsEnabled = false; // create, join and the code field
    QString address;            // the address strip's text; empty hides the strip
    QString joinHint;
};

View describe(const Input& input);

// The failure text the view shows for an exception's "type" ("请退出陶瓦后重试" for unknown ones).
QString exceptionText(int type);

// The code to join with: trimmed, upper-cased, only 0-9, A-Z, "/" and "-" kept, "U/" put in front
// when missing; empty when 15 characters or fewer remain (not a room code).
QString joinCode(const QString& typed);

// The address for the game's "direct connection": the url when it is a host or host:port with a
// port from 1 to 65535, ":25565" appended to a bare host; empty for anything else.
QString gameAddress(const QString& url);

// The progress label of a download: "%1%" from the first report, "%1%  ·  %2/s" once 600 ms or
// more have passed since the first one; the speed is measured again every 600 ms and stays on the
// label while the percent moves on in between.
class ProgressText
{
public:
    // Forgets the reports so far; lastPercent -1 makes the next percent shown in any case.
    void reset(int lastPercent);
    // The label's new text for a report at nowMs, or an empty text when it stays as it is.
    QString report(qint64 got, qint64 total, qint64 nowMs);

private:
    qint64 m_lastGot = 0;
    qint64 m_lastTimeMs = -1; // -1: no report yet
    int m_lastPercent = -1;
    QString m_speed; // the last measured speed, "2.0 MB"; empty before the first measurement
};

} // namespace terracottaview
