// Tunnel under loss: 20 MB from a "game server" behind the host tunnel to a
// client on the guest's forward port, over a lossy path, checked by SHA-256,
// with plain TCP over the same lossy link as the reference.
//
//   tunnelbench --relay N   the tunnels talk through an in-process UDP relay that
//                           drops N % of all datagrams both ways (no root needed)
//   tunnelbench --netns N   host and guest in two network namespaces with N % loss
//                           on their link (root)
//   --mb M                  transfer size (default 20)
#include "NetLab.h"

#include "online/Tunnel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <memory>

namespace {

const int kTimeoutMs = 300000;
const QByteArray kToken("benchtok");

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 4096) & 0xFF);
    return bytes;
}

// Sends the whole pattern to every connection, after its first byte arrives.
class GameServer : public QTcpServer
{
public:
    explicit GameServer(const QByteArray& payload) : m_payload(payload)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (!s->property("sent").toBool()) {
                        s->setProperty("sent", true);
                        s->write(m_payload);
                    }
                });
            }
        });
    }

private:
    QByteArray m_payload;
};

// Forwards between the two tunnels and drops a share of every datagram.
class LossyRelay : public QObject
{
public:
    LossyRelay(int lossPercent, quint16 hostPort, quint16 guestPort)
        : m_loss(lossPercent), m_hostPort(hostPort), m_guestPort(guestPort)
    {
        m_hostSide.bind(QHostAddress::LocalHost, 0);
        m_guestSide.bind(QHostAddress::LocalHost, 0);
        for (QUdpSocket* s : {&m_hostSide, &m_guestSide})
            s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        connect(&m_hostSide, &QUdpSocket::readyRead, this, [this] { forward(m_hostSide, m_guestSide, m_guestPort); });
        connect(&m_guestSide, &QUdpSocket::readyRead, this, [this] { forward(m_guestSide, m_hostSide, m_hostPort); });
    }
    quint16 hostSidePort() const { return m_hostSide.localPort(); }
    quint16 guestSidePort() const { return m_guestSide.localPort(); }

private:
    void forward(QUdpSocket& from, QUdpSocket& to, quint16 port)
    {
        while (from.hasPendingDatagrams()) {
            QByteArray datagram(int(from.pendingDatagramSize()), Qt::Uninitialized);
            from.readDatagram(datagram.data(), datagram.size());
            if (int(QRandomGenerator::global()->bounded(100)) >= m_loss)
                to.writeDatagram(datagram, QHostAddress::LocalHost, port);
        }
    }

    int m_loss;
    quint16 m_hostPort;
    quint16 m_guestPort;
    QUdpSocket m_hostSide;
    QUdpSocket m_guestSide;
};

struct Result
{
    bool intact = false;
    QString failure;
    qint64 ms = 0;
    qint64 bytes = 0;
};

// Reads from client until size bytes or a failure; the client must already be connecting.
Result receive(QTcpSocket& client, int size, const QByteArray& expectedDigest, Tunnel* guest = nullptr,
               Tunnel* host = nullptr)
{
    Result result;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&client, &QTcpSocket::connected, [&client] { client.write("G"); });
    QObject::connect(&client, &QTcpSocket::readyRead, [&] {
        const QByteArray data = client.readAll();
        result.bytes += data.size();
        hash.addData(data);
        if (result.bytes >= size)
            loop.quit();
    });
    QObject::connect(&client, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    for (Tunnel* t : {guest, host}) {
        if (t)
            QObject::connect(t, &Tunnel::failed, &loop, [&result, &loop](const QString& reason) {
                result.failure = reason;
                loop.quit();
            });
    }
    QTimer::singleShot(kTimeoutMs, &loop, [&] {
        result.failure = QStringLiteral("timed out");
        loop.quit();
    });
    if (client.state() == QAbstractSocket::ConnectedState)
        client.write("G");
    loop.exec();
    result.ms = qMax<qint64>(1, clock.elapsed());
    result.intact = result.bytes == size && hash.result() == expectedDigest;
    if (!result.intact && result.failure.isEmpty())
        result.failure = QStringLiteral("connection ended after %1 bytes").arg(result.bytes);
    return result;
}

void print(const char* what, const char* mode, int loss, const Result& r, int size)
{
    std::printf("%-6s %-5s loss %2d%%: %s %6.1f MB in %7.2f s = %6.2f MB/s", what, mode, loss,
                r.intact ? "intact " : "FAILED ", size / 1e6, r.ms / 1000.0, r.bytes / 1e6 / (r.ms / 1000.0));
    if (!r.intact)
        std::printf(" (%s)", qPrintable(r.failure));
    std::printf("\n");
}

void printTunnelCounters(const Tunnel& host, const Tunnel& guest)
{
    std::printf("       datagrams sent %llu (host %llu, guest %llu), retransmitted %llu, most unacknowledged %d\n",
                host.datagramsSent() + guest.datagramsSent(), host.datagramsSent(), guest.datagramsSent(),
                host.retransmissions() + guest.retransmissions(),
                qMax(host.maxUnacknowledged(), guest.maxUnacknowledged()));
}

// Plain TCP across the lab's lossy pair: server in "a", client in "b".
Result tcpReference(NetLab& lab, const QByteArray& payload, const QByteArray& digest)
{
    lab.enter(QStringLiteral("a"));
    GameServer server(payload);
    server.listen(QHostAddress::AnyIPv4, 0);
    lab.enter(QStringLiteral("b"));
    QTcpSocket client;
    client.connectToHost(QHostAddress(QStringLiteral("10.77.0.1")), server.serverPort());
    lab.leave();
    return receive(client, payload.size(), digest);
}

bool makeLossyPair(NetLab& lab, int loss)
{
    QString error;
    if (!lab.createPair(&error) ||
        (loss > 0 && (!lab.addLoss(QStringLiteral("a"), QStringLiteral("veth0"), loss, &error) ||
                      !lab.addLoss(QStringLiteral("b"), QStringLiteral("veth0"), loss, &error)))) {
        std::fprintf(stderr, "tunnelbench: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("relay"), QStringLiteral("loss through the in-process relay"), QStringLiteral("N")});
    parser.addOption({QStringLiteral("netns"), QStringLiteral("loss on a namespace link"), QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("mb"), QStringLiteral("megabytes to send"), QStringLiteral("M"), QStringLiteral("20")});
    parser.addHelpOption();
    parser.process(app);
    const bool relayMode = parser.isSet(QStringLiteral("relay"));
    if (relayMode == parser.isSet(QStringLiteral("netns"))) {
        std::fprintf(stderr, "tunnelbench: give --relay N or --netns N\n");
        return 2;
    }
    const int loss = parser.value(relayMode ? QStringLiteral("relay") : QStringLiteral("netns")).toInt();
    const int size = parser.value(QStringLiteral("mb")).toInt() * 1000 * 1000;
    const QByteArray payload = pattern(size);
    const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    const char* mode = relayMode ? "relay" : "netns";

    QString reason;
    const bool labAvailable = NetLab::available(&reason);
    if (!relayMode && !labAvailable) {
        std::fprintf(stderr, "tunnelbench: --netns needs network namespaces: %s\n", qPrintable(reason));
        return 1;
    }

    Tunnel host;
    Tunnel guest;
    host.setStunServers({});
    guest.setStunServers({});
    std::unique_ptr<GameServer> game;
    std::unique_ptr<LossyRelay> relay;
    std::unique_ptr<NetLab> lab;
    QTcpSocket client;

    if (relayMode) {
        game = std::make_unique<GameServer>(payload);
        game->listen(QHostAddress::LocalHost, 0);
        host.open(0, 0);
        guest.open(1, 0);
        relay = std::make_unique<LossyRelay>(loss, host.localPort(), guest.localPort());
        host.connectPeer(QHostAddress::LocalHost, relay->hostSidePort(), kToken);
        guest.connectPeer(QHostAddress::LocalHost, relay->guestSidePort(), kToken);
    } else {
        lab = std::make_unique<NetLab>();
        if (!makeLossyPair(*lab, loss))
            return 1;
        // Sockets live in the namespace the thread is in when they are made.
        lab->enter(QStringLiteral("b"));
        guest.open(1, 0);
        lab->enter(QStringLiteral("a"));
        game = std::make_unique<GameServer>(payload);
        game->listen(QHostAddress::LocalHost, 0);
        host.open(0, 0);
        host.connectPeer(QHostAddress(QStringLiteral("10.77.0.2")), guest.localPort(), kToken);
        lab->enter(QStringLiteral("b"));
        guest.connectPeer(QHostAddress(QStringLiteral("10.77.0.1")), host.localPort(), kToken);
    }
    host.gamePort = game->serverPort();

    QEventLoop punching;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &punching, [&] {
        if ((host.state == 2 && guest.state == 2) || host.state == 3 || guest.state == 3)
            punching.quit();
    });
    poll.start(10);
    punching.exec();
    poll.stop();
    if (host.state != 2 || guest.state != 2) {
        std::fprintf(stderr, "tunnelbench: no link: host %s, guest %s\n", qPrintable(host.stateText),
                     qPrintable(guest.stateText));
        return 1;
    }

    client.connectToHost(QHostAddress::LocalHost, guest.forwardPort); // made in the guest's namespace
    if (lab)
        lab->enter(QStringLiteral("a")); // the host's game connections are made later, in its namespace
    const Result tunnelResult = receive(client, size, digest, &guest, &host);
    print("tunnel", mode, loss, tunnelResult, size);
    printTunnelCounters(host, guest);
    host.close();
    guest.close();

    Result tcpResult;
    bool haveTcp = false;
    if (lab) {
        tcpResult = tcpReference(*lab, payload, digest);
        haveTcp = true;
    } else if (labAvailable) {
        NetLab tcpLab;
        if (makeLossyPair(tcpLab, loss)) {
            tcpResult = tcpReference(tcpLab, payload, digest);
            haveTcp = true;
        }
    } else {
        std::printf("tcp    reference left out: %s\n", qPrintable(reason));
    }
    if (haveTcp) {
        print("tcp", "netns", loss, tcpResult, size);
        if (tcpResult.intact && tunnelResult.intact)
            std::printf("ratio  tunnel/tcp goodput = %.2f\n", double(tcpResult.ms) / double(tunnelResult.ms));
    }
    if (lab)
        lab->leave();
    return tunnelResult.intact ? 0 : 1;
}
