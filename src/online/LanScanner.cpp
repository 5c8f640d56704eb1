/*
 * Collects the LAN worlds announced over UDP multicast into a list whose silent entries age out.
 * While it runs, incoming datagrams drive onDatagram, which has parseAnnouncement check each
 * payload and passes the good ones to remember, and a repeating timer drives prune. Both remember
 * and prune work on m_entries, and changed tells listeners to read the list again. The port is
 * read when start binds, so setPort must come before it, while a new clock or prune interval also
 * takes effect during a run.
 */
#include "online/LanScanner.h"

#include <QDateTime>
#include <QTimer>
#include <QUdpSocket>

namespace {

const QHostAddress kLanGroup(QStringLiteral("224.0.2.60"));
const int kPruneIntervalMs = 3000;
// With a prune every 3000 ms, a world aged exactly 6000 ms at one tick stays until the next, so a
// silent one can linger for about 9 seconds.
const qint64 kMaxAgeMs = 6000;
const int kMaxDatagram = 2048;
// A flood of fake announcements cannot grow the list without end.
const int kMaxWorlds = 64;

} // namespace

LanScanner::LanScanner(QObject* parent)
    : QObject(parent), m_pruneTimer(new QTimer(this)), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_pruneTimer->setInterval(kPruneIntervalMs);
    connect(m_pruneTimer, &QTimer::timeout, this, &LanScanner::prune);
}

LanScanner::~LanScanner() = default;

LanScanner* LanScanner::instance()
{
    static LanScanner scanner;
    return &scanner;
}

void LanScanner::setPruneIntervalMs(int ms)
{
    m_pruneTimer->setInterval(ms);
}

void LanScanner::start()
{
    if (m_running)
        return;
    m_error.clear();
    auto* socket = new QUdpSocket(this);
    // Sharing the address lets other programs that also share it, such as a running game, listen
    // on the same port.
    if (!socket->bind(QHostAddress::AnyIPv4, m_port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        m_error = QStringLiteral("无法监听局域网发现端口 4445");
        // m_socket and m_running stay untouched here, so a later start tries again from scratch.
        socket->deleteLater();
    } else {
        // Without the group the socket still hears what reaches the port otherwise.
        socket->joinMulticastGroup(kLanGroup);
        connect(socket, &QUdpSocket::readyRead, this, &LanScanner::onDatagram);
        m_socket = socket;
        m_running = true;
        m_pruneTimer->start();
    }
    // Sent after a failed bind too, so that listeners pick up error().
    emit changed();
}

void LanScanner::stop()
{
    m_pruneTimer->stop();
    if (m_socket) {
        // deleteLater keeps the object alive until the event loop runs again, so its signals are
        // cut off first.
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_running = false;
    m_entries.clear();
    emit changed();
}

// The two tags may come in either order, and the outputs are written only on success. For
// "[MOTD]Hi[/MOTD][AD]25565[/AD]" the [AD] tag starts at 15 and its closing one at 24, so the port
// text is the 24 - 15 - 4 = 5 characters from 19.
bool LanScanner::parseAnnouncement(const QByteArray& payload, QString* motd, int* port)
{
    const int nul = payload.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? payload : payload.left(nul));
    const QString motdOpen = QStringLiteral("[MOTD]");
    const QString motdClose = QStringLiteral("[/MOTD]");
    const QString adOpen = QStringLiteral("[AD]");
    const QString adClose = QStringLiteral("[/AD]");

    const int motdStart = text.indexOf(motdOpen);
    const int adStart = text.indexOf(adOpen);
    if (motdStart < 0 || adStart < 0)
        return false;
    // A closing marker ahead of its opening one makes the announcement malformed.
    const int firstMotdClose = text.indexOf(motdClose);
    const int firstAdClose = text.indexOf(adClose);
    if ((firstMotdClose >= 0 && firstMotdClose < motdStart) || (firstAdClose >= 0 && firstAdClose < adStart))
        return false;
    const int motdEnd = text.indexOf(motdClose, motdStart + motdOpen.size());
    const int adEnd = text.indexOf(adClose, adStart + adOpen.size());
    if (motdEnd < 0 || adEnd < 0)
        return false;

    bool ok = false;
    const QString portText = text.mid(adStart + adOpen.size(), adEnd - adStart - adOpen.size());
    // Empty text, stray letters and numbers too large for an int all leave ok false.
    const int value = portText.toInt(&ok);
    // A number above 65535 would name another port once passed on as 16 bits.
    if (!ok || value < 1 || value > 65535)
        return false;
    *motd = text.mid(motdStart + motdOpen.size(), motdEnd - motdStart - motdOpen.size());
    *port = value;
    return true;
}

void LanScanner::onDatagram()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        QByteArray payload(kMaxDatagram, Qt::Uninitialized);
        QHostAddress sender;
        const qint64 size = m_socket->readDatagram(payload.data(), payload.size(), &sender);
        if (size < 0)
            continue;
        // The buffer starts uninitialised, so the bytes past the received size must go before
        // parsing.
        payload.truncate(int(size));
        QString motd;
        int port = 0;
        if (!parseAnnouncement(payload, &motd, &port))
            continue;
        // An IPv4 sender reported in IPv6-mapped form is reduced to plain IPv4, because remember
        // compares addresses as text.
        bool ok = false;
        const quint32 ipv4 = sender.toIPv4Address(&ok);
        remember(motd, ok ? QHostAddress(ipv4).toString() : sender.toString(), port);
    }
    emit changed();
}

void LanScanner::remember(const QString& motd, const QString& address, int port)
{
    const qint64 now = m_clock();
    for (LanWorld& world : m_entries) {
        if (world.address == address && world.port == port) {
            world.motd = motd;
            world.lastSeen = now;
            return;
        }
    }
    // Making room before the append keeps the list at 64 entries at most; among equally old worlds
    // the one nearest the front goes.
    if (m_entries.size() >= kMaxWorlds) {
        int oldest = 0;
        for (int i = 1; i < m_entries.size(); ++i) {
            if (m_entries.at(i).lastSeen < m_entries.at(oldest).lastSeen)
                oldest = i;
        }
        m_entries.removeAt(oldest);
    }
    m_entries.append(LanWorld{motd, address, port, now});
}

void LanScanner::prune()
{
    const qint64 now = m_clock();
    const int before = m_entries.size();
    // Walking backwards keeps the indexes still to be visited valid after a removal.
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (now - m_entries.at(i).lastSeen > kMaxAgeMs)
            m_entries.removeAt(i);
    }
    if (m_entries.size() != before)
        emit changed();
}
