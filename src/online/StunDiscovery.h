#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QHostInfo;
class QTimer;
class QUdpSocket;

// The public-address discovery that a tunnel runs on its own UDP socket: one
// STUN server at a time, a fixed wait for each, ending in exactly one
// `finished` per sequence. The owner reads the socket and hands every
// datagram that is not its own to handleReply.
class StunDiscovery : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(StunDiscovery)

public:
    explicit StunDiscovery(QObject* parent = nullptr);

    // "host:port" entries tried in order; the built-in list by default.
    void setServers(const QStringList& servers) { m_servers = servers; }
    // How long one server has to answer (700 ms).
    void setWaitMs(int ms) { m_waitMs = ms; }
    int waitMs() const { return m_waitMs; }

    // Starts a new sequence on socket from the first server.
    void start(QUdpSocket* socket);
    // Tries the server at the current index, or ends the sequence.
    void query();
    // Ends the sequence without reporting (the owner closes its socket).
    void stop();
    // Looks at a datagram from sender; true when it was an accepted answer.
    bool handleReply(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort);

    bool isFinished() const { return m_finished; }

signals:
    // An answer of this sequence named the socket's public endpoint (also after the end).
    void mapped(const QHostAddress& address, quint16 port);
    // The sequence is over: once per start, never after stop.
    void finished();

private:
    struct Target
    {
        QHostAddress address;
        quint16 port = 0;
    };

    void tryServer();
    void onLookedUp(const QHostInfo& info, int generation, quint16 port);
    void send(const QHostAddress& address, quint16 port);
    void advance();
    void finish();

    QStringList m_servers;
    int m_waitMs = 700;
    QPointer<QUdpSocket> m_socket;
    QTimer* m_timer = nullptr;
    int m_index = 0;
    int m_generation = 0; // a lookup answering for an older sequence is ignored
    bool m_finished = true;
    QHash<QByteArray, Target> m_sent; // transaction id -> where the request went
};
