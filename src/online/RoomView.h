#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

struct LanWorld;

// What the online-play page shows of a room and of the LAN worlds, decided
// without widgets.
namespace roomview {

// The status lamp and the state text of the builtin room view.
struct Lamp
{
    QString colour;
    bool pulsing = false;
    QString text;
};

// role 0 idle, 1 host, 2 guest; tunnelState as the tunnel reports it.
Lamp lampFor(int role, int tunnelState);
// Byte counts in the page's short form: "512 B", "1.5 KB", "2.0 MB".
QString shortBytes(qulonglong bytes);
// "%1 ms" for a positive delay, else "--".
QString delayText(int rttMs);
// The signalling server without "http://" or "https://"; "-" when nothing remains.
QString serverText(const QString& url);
// A typed room code: upper case, only 0-9 and A-Z, at most 8, a dash after the fourth.
QString typedCode(const QString& text);
// One text per list of worlds that changes only when an address or port changes.
QString worldsSignature(const QList<LanWorld>& worlds);
// The port of the first world announced from one of ownAddresses (exact text), else 0.
quint16 ownWorldPort(const QList<LanWorld>& worlds, const QList<QHostAddress>& ownAddresses);
// The port typed into the port field: 1..65535, else 0.
quint16 portFromText(const QString& text);

} // namespace roomview
