#pragma once

#include "online/DatagramBatch.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;
class StunDiscovery;

namespace tunnel {
struct Packet;
}

// One endpoint the peer may be reached at.
struct PeerEndpoint
{
    QHostAddress address;
    quint16 port = 0;
};

// A direct UDP link to the other player's machine, punched through both NATs,
// with its own reliable, ordered transport into which the game's TCP
// connections are multiplexed as numbered streams. The host (role 0) connects
// each stream to the LAN world's port; the guest (role 1) listens on 127.0.0.1
// for the game. Everything runs on the GUI thread.
class Tunnel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Tunnel)

public:
    using Clock = std::function<qint64()>;

    explicit Tunnel(QObject* parent = nullptr);
    ~Tunnel() override;

    // Binds the UDP socket (port 0: any free port) and starts the STUN discovery.
    bool open(int role, quint16 port, QString* error = nullptr);
    // Starts a link attempt towards one peer endpoint, proving room membership with token.
    void connectPeer(const QHostAddress& address, quint16 port, const QByteArray& token);
    // Starts a link attempt punching every signalled candidate at once; while
    // punching, a new call replaces the candidates and starts the attempt again.
    void connectPeer(const QList<PeerEndpoint>& candidates, const QByteArray& token);
    // Ends the link (one bye when connected), every stream and the socket.
    void close();
    // The socket's local port, 0 when not open.
    quint16 localPort() const;
    // The router's mapping: ignored for port 0, a null address keeps the present one.
    void setPublicEndpoint(const QHostAddress& address, quint16 port);
    // "-" without a peer, else "address:port".
    QString peerString() const;
    // The endpoint the link goes to (port 0 without a peer).
    PeerEndpoint peer() const { return PeerEndpoint{m_peerAddress, m_peerPort}; }

    // One unsequenced datagram to the peer.
    void sendPacket(int type, quint8 stream, const QByteArray& payload);
    // One sequenced data packet, kept until acknowledged.
    void sendData(quint8 stream, const QByteArray& payload);
    void sendAck();

    // The 20 ms tick: punching, retransmission, silence, keep-alive, streams, statistics.
    void onTick();

    // Time limits that tests shorten; production values by default.
    void setPunchTiming(int intervalMs, int limitMs);
    void setSilenceLimitMs(int ms) { m_silenceLimitMs = ms; }
    void setPingIntervalMs(int ms) { m_pingIntervalMs = ms; }
    void setStatsIntervalMs(int ms) { m_statsIntervalMs = ms; }
    // How long a bye is checked before the link ends (1500 ms; 0 ends it at once).
    void setByeConfirmMs(int ms) { m_byeConfirmMs = ms; }
    // Punch datagrams per second over all candidates and restarts (16).
    void setPunchRateLimit(int perSecond) { m_punchRateLimit = perSecond; }
    void setStunServers(const QStringList& servers);
    void setStunWaitMs(int ms);
    // Milliseconds since the epoch; tests drive the tick with their own clock.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // How long a closed stream id stays a tombstone (60 s).
    void setTombstoneMs(int ms) { m_tombstoneMs = ms; }

    // Retransmission wait after k retransmissions: min(200 + 150 k, 1500) ms.
    static int retransmitWaitMs(int k);

    // Counters for diagnostics and the benchmark.
    qulonglong bytesSent() const { return m_bytesSent; }
    qulonglong bytesReceived() const { return m_bytesReceived; }
    qulonglong datagramsSent() const { return m_datagramsSent; }
    qulonglong retransmissions() const { return m_retransmissions; }
    int unacknowledged() const { return int(m_unacked.size()); }
    int maxUnacknowledged() const { return m_maxUnacked; }
    int streamCount() const { return int(m_streams.size()); }
    // Bytes read from local connections and not yet cut into data packets.
    int sendBuffered() const;
    int rttMs() const { return m_rttMs; }
    quint16 peerWindow() const { return m_peerWindow; }
    // When the oldest unacknowledged packet goes again outside the timed
    // schedule unless an ack comes first (the tunnel's clock), 0 for never.
    qint64 frontResendAt() const { return m_unacked.empty() ? 0 : frontDueAt(); }

    int state = 0;
    QString stateText;
    QHostAddress publicAddress;
    quint16 publicPort = 0;
    quint16 gamePort = 25565;
    quint16 forwardPort = 0;
    int lossPercent = 0; // simulated loss for tests, never a setting

signals:
    void stateChanged(int state, const QString& text);
    void stats(qulonglong up, qulonglong down, int rttMs);
    void logLine(const QString& text);
    void natReady(const QHostAddress& address, quint16 port);
    void failed(const QString& reason);

private:
    struct Unacked
    {
        QByteArray datagram;
        qint64 sentAt = 0;      // last transmission
        qint64 firstSentAt = 0; // first transmission
        int retransmits = 0;
        quint8 stream = 0;
        qint64 recoveredAt = 0; // last resend on evidence of its loss, 0 none
        int recoveries = 0;     // resends on evidence of its loss
    };
    // The packets after the front that had time to reach the peer, by the
    // peer's window.
    struct Overdue
    {
        qint64 arrivedBy = 0; // sent by then: arrived or lost
        std::map<quint32, Unacked>::const_iterator end;
        int old = 0;      // sent by arrivedBy
        int inRepair = 0; // of those, gone again since
        int missing = 0;  // of those, not held by the peer
    };
    struct Stream;
    class Hold;

    qint64 now() const { return m_clock(); }
    void setState(int newState, const QString& text);
    void fail(const QString& text);
    void onDatagrams();
    void onDatagram(const DatagramReader::Datagram& datagram);
    void setPeer(const QHostAddress& address, quint16 port);
    void flushOutbox();
    void onStunReply(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort);
    void queryStun();
    void onPacket(const tunnel::Packet& packet);
    void onData(const tunnel::Packet& packet);
    void onAck(const tunnel::Packet& packet);
    void becomeConnected();
    bool isCandidate(const QHostAddress& address, quint16 port) const;
    void sendPunches();
    bool punchBudgetLeft();
    void confirmBye();
    void sendByeProbe();
    quint16 window() const;
    void writeDatagram(const QByteArray& datagram, bool simulateLoss);
    void resetLink();
    void retransmit();
    void sampleRoundTrip(std::map<quint32, Unacked>::const_iterator first,
                         std::map<quint32, Unacked>::const_iterator end);
    void addRoundTripSample(qint64 ms);
    int roundTripMs() const;
    int recoveryWaitMs() const;
    void recoverFront(quint16 peerWindow);
    Overdue countOverdue(quint16 peerWindow, qint64 t) const;
    void resendOverdue(const Overdue& overdue, qint64 t);
    int overdueAgeMs() const;
    int probeWaitMs() const;
    qint64 frontDueAt() const;
    void armRecovery();
    void onRecoveryTimeout();
    void resend(Unacked& entry, qint64 t, int copies);

    // Streams (TunnelStreams.cpp).
    Stream* addStream(quint8 id, QTcpSocket* socket);
    void closeStream(quint8 id, bool notifyPeer);
    void closeAllStreams(bool abort);
    void pumpLocalReads();
    void pumpStreams();
    void onLocalConnection();
    void deliver(quint8 id, const QByteArray& payload);
    void onPeerClosedStream(quint8 id);
    void openForwardServer();
    void closeForwardServer();
    void watchSocket(Stream* stream);
    void readSocket(Stream* stream, int limit);
    void onLocalEnd(quint8 id);
    void finishClosingStreams();
    bool streamHasUnacked(quint8 id) const;
    bool isTombstone(quint8 id);
    bool nextStreamId(quint8* id);

    int m_role = 0;
    QUdpSocket* m_socket = nullptr;
    DatagramReader m_reader;
    // Datagrams to the peer written while a batch of work is under way; they
    // leave together when it ends (Hold).
    std::vector<QByteArray> m_outbox;
    int m_holdDepth = 0;
    int m_unanswered = 0;           // data packets received since the last ack
    bool m_ackNamesNewHole = false; // a hole was filled while later packets are still held
    QTimer* m_tick = nullptr;
    StunDiscovery* m_stun = nullptr;
    Clock m_clock;

    bool m_hasPeer = false;
    QHostAddress m_peerAddress;
    quint32 m_peerIPv4 = 0; // m_peerAddress, compared with every datagram's sender
    quint16 m_peerPort = 0;
    QList<PeerEndpoint> m_candidates;
    QByteArray m_token;

    int m_punchesSent = 0;
    qint64 m_punchStart = 0;
    int m_punchIntervalMs = 250;
    int m_punchLimitMs = 22000;
    int m_punchRateLimit = 16;
    qint64 m_punchSecondStart = 0;
    int m_punchesThisSecond = 0;
    int m_byeConfirmMs = 1500;
    qint64 m_byeDeadline = 0; // non-zero while a bye waits for the peer's silence
    qint64 m_byeLastProbe = 0;
    QByteArray m_byeNonce;
    int m_silenceLimitMs = 40000;
    int m_pingIntervalMs = 10000;
    int m_statsIntervalMs = 500;
    int m_tombstoneMs = 60000;

    quint32 m_nextSequence = 0;
    std::map<quint32, Unacked> m_unacked;
    quint32 m_highestAck = 0;
    quint16 m_peerWindow = 256;
    int m_duplicateAcks = 0;  // acks repeating the highest acknowledgement
    int m_smoothedRttMs = -1; // from acknowledged data packets, -1 until measured
    int m_frontCopies = 1;    // copies of each resend of a missing front packet
    QTimer* m_recoveryTimer = nullptr;

    quint32 m_nextExpected = 0;
    std::map<quint32, std::pair<quint8, QByteArray>> m_reorder;
    qint64 m_lastAccepted = 0;

    qint64 m_lastPing = 0;
    qint64 m_pingOutstanding = 0;
    int m_rttMs = 0;

    qulonglong m_bytesSent = 0;
    qulonglong m_bytesReceived = 0;
    qulonglong m_datagramsSent = 0;
    qulonglong m_retransmissions = 0;
    int m_maxUnacked = 0;
    qint64 m_lastStats = 0;

    std::map<quint8, std::unique_ptr<Stream>> m_streams;
    QHash<quint8, qint64> m_tombstones; // closed stream id -> when
    quint8 m_streamCounter = 1;
    QTcpServer* m_forwardServer = nullptr;
};
