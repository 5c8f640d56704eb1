#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QUdpSocket;

// One LAN world heard on the local network.
struct LanWorld
{
    QString motd;        // the world's message as announced: outside text, shown as plain text
    QString address;     // the sender's IPv4 address
    int port = 0;        // the game port, 1..65535
    qint64 lastSeen = 0; // ms since the epoch of the latest announcement
};

// Listens for the game's LAN announcements ("[MOTD]…[/MOTD][AD]port[/AD]" on
// UDP 4445, multicast group 224.0.2.60) and keeps the worlds heard in the
// last few seconds. It only listens, never announces or answers.
class LanScanner : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(LanScanner)

public:
    using Clock = std::function<qint64()>;

    explicit LanScanner(QObject* parent = nullptr);
    ~LanScanner() override;

    // The process-wide scanner of the online-play page.
    static LanScanner* instance();

    // Binds the port and joins the group; nothing while already running.
    void start();
    // Closes the socket and forgets every world.
    void stop();
    // A copy of the worlds, in the order first heard.
    QList<LanWorld> entries() const { return m_entries; }
    // Empty after a successful start, else why listening failed.
    QString error() const { return m_error; }
    bool isRunning() const { return m_running; }

    // Tests aim elsewhere, prune faster and bring their own clock.
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setPruneIntervalMs(int ms);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Removes worlds not heard for more than 6000 ms.
    void prune();

    // Reads one announcement; false when it is malformed.
    static bool parseAnnouncement(const QByteArray& payload, QString* motd, int* port);

signals:
    void changed();

private:
    void onDatagram();
    void remember(const QString& motd, const QString& address, int port);

    QUdpSocket* m_socket = nullptr;
    QTimer* m_pruneTimer = nullptr;
    QList<LanWorld> m_entries;
    bool m_running = false;
    QString m_error;
    quint16 m_port = 4445;
    Clock m_clock;
};
