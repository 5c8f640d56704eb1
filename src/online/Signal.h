#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Signalling for one room: subscribes to the room's topic on an ntfy-compatible
// server as a stream of server-sent events and publishes the own endpoints as a
// scrambled record, until the other member's record arrives. GUI thread only.
class Signal : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Signal)

public:
    // Records whose clock lies further than this from ours are not accepted.
    static constexpr qint64 kReplayWindowSeconds = 300;

    explicit Signal(QObject* parent = nullptr);
    ~Signal() override;

    // The server's base address; blanks and trailing "/" are removed, an empty text keeps the current one.
    void setServer(const QString& url);
    QString server() const { return m_server; }

    // Joins the room of code as role ("host" or "guest") under a display name.
    void start(const QString& code, const QString& role, const QString& name);
    // Leaves the room: no stream, no publication.
    void stop();
    // The own public and LAN endpoints; publishes at once and then on the schedule.
    void setLocalInfo(const QHostAddress& publicAddress, quint16 publicPort, const QHostAddress& lanAddress,
                      quint16 lanPort);
    // While the tunnel is not connected, every record of the other member is answered (rate-limited).
    void setPeerConnected(bool connected);

    bool isRunning() const { return m_running; }
    // Whether periodic publications are still due.
    bool isPublishing() const;
    // Oldest event time (Unix seconds) the next subscription asks for.
    qint64 since() const { return m_since; }
    // The wait before the next re-subscription after the stream ends.
    int reconnectDelay() const { return m_reconnectDelay; }

    // Periodic publication interval (5000 ms); also the least time between two answers.
    void setPublishInterval(int ms);
    // First re-subscription delay (1500 ms) and the cap it doubles up to (15000 ms).
    void setReconnectDelays(int firstMs, int capMs);

signals:
    void peerFound(QHostAddress address, ushort port, QHostAddress lanAddress, ushort lanPort, QString role,
                   QString name);
    void status(QString text);

private:
    void publish();
    void subscribe();
    void onStreamData();
    void onStreamFinished();
    void onPublishTick();
    void dropStream();
    void handleLine(const QByteArray& line);
    void answerPeer();

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_stream = nullptr;
    QTimer* m_publishTimer = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    QString m_server;
    QString m_code;
    QByteArray m_topic;
    QString m_role;
    QString m_name;
    QByteArray m_key;
    QByteArray m_lineBuffer;
    QHostAddress m_publicAddress;
    quint16 m_publicPort = 0;
    QHostAddress m_lanAddress;
    quint16 m_lanPort = 0;
    qint64 m_since = 0;
    int m_publishBudget = 0;
    int m_firstReconnectDelay = 1500;
    int m_maxReconnectDelay = 15000;
    int m_reconnectDelay = 1500;
    bool m_running = false;
    bool m_peerSeen = false;
    bool m_peerConnected = false;
    QString m_lastPeerEndpoint;
    QElapsedTimer m_lastAnswer; // invalid until the first answer of this room
};
