// The tunnel against plain TCP over the same impaired link. A "game server"
// sends 20 MB to a client; through the tunnel the client reads the guest's
// forward port and the host tunnel connects to the game, directly the client
// connects to the game. What arrives is checked by SHA-256. Host and guest
// each run on a thread of their own, in a network namespace of their own, as
// on two computers.
//
//   tunnelbench                 every case below, five runs each, then a table of medians (root)
//   tunnelbench --loss N        N % loss of single packets on both ends of a namespace link (root)
//   tunnelbench --delay         100 ms each way, 25 % of packets reordered, 1 % duplicated (root)
//   tunnelbench --relay N       through an in-process UDP relay dropping N % of every datagram (no root;
//                               TCP crosses a namespace link with the same loss when root)
//   --runs R                    runs per case (5)
//   --mb M                      transfer size (20)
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
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kTimeoutMs = 300000;
const QByteArray kToken("benchtok");
const int kMtu = 1500;
const int kIpUdpHeaders = 28;

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 4096) & 0xFF);
    return bytes;
}

// One case: how the link between host and guest is made.
struct Case
{
    QString title;
    int loss = 0;
    bool wired = false; // through the delaying, reordering, duplicating wire
    bool relay = false; // the tunnels meet through the in-process relay
};

struct TunnelCounters
{
    qulonglong datagrams = 0;
    qulonglong retransmissions = 0;
    int mostUnacked = 0;
};

struct Result
{
    bool intact = false;
    QString failure;
    qint64 ms = 0;
    qint64 bytes = 0;
    NetLab::LossCount loss; // both ends together, this run only
    TunnelCounters counters;

    double goodput() const { return intact ? bytes / 1e6 / (ms / 1000.0) : 0.0; }
};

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
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray m_payload;
};

// The host's computer: the game server and the host tunnel, living on their
// own thread (inside namespace "a" when there is a lab). Called from the main
// thread with blocking queued calls.
class HostMachine : public QObject
{
public:
    explicit HostMachine(const QByteArray& payload) : m_payload(payload) {}
    ~HostMachine() override { m_thread.wait(); }

    void start(NetLab* lab)
    {
        moveToThread(&m_thread);
        m_thread.start();
        call([this, lab] {
            if (lab)
                lab->enter(QStringLiteral("a"));
            m_game = std::make_unique<GameServer>(m_payload);
            m_game->listen(QHostAddress::AnyIPv4, 0);
        });
    }
    void stop()
    {
        call([this] {
            m_tunnel.reset();
            m_game.reset();
            moveToThread(QCoreApplication::instance()->thread());
            m_thread.quit();
        });
        m_thread.wait();
    }
    quint16 gamePort()
    {
        quint16 port = 0;
        call([this, &port] { port = m_game->serverPort(); });
        return port;
    }
    // Opens a fresh host tunnel and returns its port.
    Tunnel* openTunnel(quint16* port)
    {
        call([this, port] {
            m_tunnel = std::make_unique<Tunnel>();
            m_tunnel->setStunServers({});
            m_tunnel->open(0, 0);
            m_tunnel->gamePort = m_game->serverPort();
            connect(m_tunnel.get(), &Tunnel::stateChanged, this, [this](int s) { state = s; });
            *port = m_tunnel->localPort();
        });
        return m_tunnel.get();
    }
    void connectTunnel(const QHostAddress& address, quint16 port)
    {
        call([this, address, port] { m_tunnel->connectPeer(address, port, kToken); });
    }
    TunnelCounters closeTunnel()
    {
        TunnelCounters counters;
        call([this, &counters] {
            counters =
                TunnelCounters{m_tunnel->datagramsSent(), m_tunnel->retransmissions(), m_tunnel->maxUnacknowledged()};
            m_tunnel.reset();
            state = 0;
        });
        return counters;
    }

    std::atomic<int> state{0};

private:
    template <typename F> void call(F f) { QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection); }

    QByteArray m_payload;
    QThread m_thread;
    std::unique_ptr<GameServer> m_game;
    std::unique_ptr<Tunnel> m_tunnel;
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
    // Counted as the lab counts: IP packets with their headers.
    NetLab::LossCount count() const { return m_count; }

private:
    void forward(QUdpSocket& from, QUdpSocket& to, quint16 port)
    {
        while (from.hasPendingDatagrams()) {
            QByteArray datagram(int(from.pendingDatagramSize()), Qt::Uninitialized);
            from.readDatagram(datagram.data(), datagram.size());
            ++m_count.seen;
            if (int(QRandomGenerator::global()->bounded(100)) >= m_loss) {
                to.writeDatagram(datagram, QHostAddress::LocalHost, port);
            } else {
                ++m_count.dropped;
                m_count.droppedBytes += datagram.size() + kIpUdpHeaders;
            }
        }
    }

    int m_loss;
    NetLab::LossCount m_count;
    quint16 m_hostPort;
    quint16 m_guestPort;
    QUdpSocket m_hostSide;
    QUdpSocket m_guestSide;
};

// Reads from client until size bytes or a failure; the client must already be connecting.
Result receive(QTcpSocket& client, int size, const QByteArray& expectedDigest, const QList<Tunnel*>& tunnels = {})
{
    Result result;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&client, &QTcpSocket::connected, &loop, [&client] { client.write("G"); });
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] {
        const QByteArray data = client.readAll();
        result.bytes += data.size();
        hash.addData(data);
        if (result.bytes >= size)
            loop.quit();
    });
    QObject::connect(&client, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    for (Tunnel* t : tunnels) {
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

NetLab::LossCount lossOfBothEnds(NetLab* lab)
{
    NetLab::LossCount total;
    if (!lab)
        return total;
    for (const char* role : {"a", "b"}) {
        const NetLab::LossCount one = lab->lossCount(QLatin1String(role));
        total.seen += one.seen;
        total.dropped += one.dropped;
        total.droppedBytes += one.droppedBytes;
    }
    return total;
}

// The figures of one case, measured run by run with tunnel and TCP alternating.
class Bench
{
public:
    Bench(const Case& c, int size) : m_case(c), m_payload(pattern(size))
    {
        m_digest = QCryptographicHash::hash(m_payload, QCryptographicHash::Sha256);
    }

    bool setUp(QString* error)
    {
        if (m_case.relay && !NetLab::available(nullptr)) {
            m_host.start(nullptr);
            return true;
        }
        m_lab = std::make_unique<NetLab>();
        const bool made =
            m_case.wired ? m_lab->createWiredPair(WireShape{100, 25, 1}, error) : m_lab->createPair(error);
        if (!made)
            return false;
        for (const char* role : {"a", "b"}) {
            if (m_case.loss > 0 && !m_lab->addLoss(QLatin1String(role), QStringLiteral("veth0"), m_case.loss, error))
                return false;
        }
        m_host.start(m_lab.get());
        return true;
    }
    void tearDown()
    {
        m_host.stop();
        if (m_lab)
            m_lab->leave();
    }

    Result tunnelRun()
    {
        const NetLab::LossCount before = lossOfBothEnds(m_lab.get());
        Tunnel guest;
        guest.setStunServers({});
        std::unique_ptr<LossyRelay> relay;
        quint16 hostPort = 0;
        Tunnel* host = m_host.openTunnel(&hostPort);
        if (m_case.relay) {
            if (m_lab)
                m_lab->enter(QStringLiteral("a")); // both tunnels and the relay on the host's loopback
            guest.open(1, 0);
            relay = std::make_unique<LossyRelay>(m_case.loss, hostPort, guest.localPort());
            m_host.connectTunnel(QHostAddress(QHostAddress::LocalHost), relay->hostSidePort());
            guest.connectPeer(QHostAddress::LocalHost, relay->guestSidePort(), kToken);
        } else {
            m_lab->enter(QStringLiteral("b"));
            guest.open(1, 0);
            m_host.connectTunnel(QHostAddress(m_lab->address(QStringLiteral("b"))), guest.localPort());
            guest.connectPeer(QHostAddress(m_lab->address(QStringLiteral("a"))), hostPort, kToken);
        }

        QEventLoop punching;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &punching, [&] {
            if ((m_host.state == 2 && guest.state == 2) || m_host.state == 3 || guest.state == 3)
                punching.quit();
        });
        poll.start(10);
        punching.exec();
        Result result;
        if (m_host.state == 2 && guest.state == 2) {
            QTcpSocket client; // made in the guest's namespace, like its forward port
            client.connectToHost(QHostAddress::LocalHost, guest.forwardPort);
            result = receive(client, m_payload.size(), m_digest, {&guest, host});
        } else {
            result.failure = QStringLiteral("no link: ") + guest.stateText;
        }
        result.counters = m_host.closeTunnel();
        result.counters.datagrams += guest.datagramsSent();
        result.counters.retransmissions += guest.retransmissions();
        result.counters.mostUnacked = qMax(result.counters.mostUnacked, guest.maxUnacknowledged());
        guest.close();
        result.loss = relay ? relay->count() : minus(lossOfBothEnds(m_lab.get()), before);
        return result;
    }

    Result tcpRun()
    {
        if (!m_lab) {
            Result none;
            none.failure = QStringLiteral("left out: no network namespaces");
            return none;
        }
        const NetLab::LossCount before = lossOfBothEnds(m_lab.get());
        m_lab->enter(QStringLiteral("b"));
        QTcpSocket client;
        client.connectToHost(QHostAddress(m_lab->address(QStringLiteral("a"))), m_host.gamePort());
        Result result = receive(client, m_payload.size(), m_digest);
        result.loss = minus(lossOfBothEnds(m_lab.get()), before);
        return result;
    }

private:
    static NetLab::LossCount minus(const NetLab::LossCount& a, const NetLab::LossCount& b)
    {
        return NetLab::LossCount{a.seen - b.seen, a.dropped - b.dropped, a.droppedBytes - b.droppedBytes};
    }

    Case m_case;
    QByteArray m_payload;
    QByteArray m_digest;
    std::unique_ptr<NetLab> m_lab;
    HostMachine m_host{m_payload};
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

QString lossText(const NetLab::LossCount& loss)
{
    if (loss.seen == 0)
        return QString();
    return QStringLiteral("; lost %1 of %2 packets (%3 %), %4 B per drop")
        .arg(loss.dropped)
        .arg(loss.seen)
        .arg(100.0 * loss.dropped / loss.seen, 0, 'f', 1)
        .arg(loss.dropped ? loss.droppedBytes / loss.dropped : 0);
}

void printRun(const char* what, int run, const Result& r)
{
    std::printf("  %-6s run %d: %s %6.2f s %7.2f MB/s", what, run, r.intact ? "intact" : "FAILED", r.ms / 1000.0,
                r.goodput());
    if (!r.intact)
        std::printf(" (%s)", qPrintable(r.failure));
    if (r.counters.datagrams > 0)
        std::printf("; datagrams %llu, resent %llu, most unacked %d", r.counters.datagrams, r.counters.retransmissions,
                    r.counters.mostUnacked);
    std::printf("%s\n", qPrintable(lossText(r.loss)));
    std::fflush(stdout);
}

struct Summary
{
    QString title;
    double tunnel = 0;
    double tcp = 0;
    double tunnelBytesPerDrop = 0;
    double tcpBytesPerDrop = 0;
    bool allIntact = true;
};

double bytesPerDrop(const NetLab::LossCount& loss)
{
    return loss.dropped ? double(loss.droppedBytes) / double(loss.dropped) : 0.0;
}

bool runCase(const Case& c, int runs, int size, Summary* summary)
{
    std::printf("%s\n", qPrintable(c.title));
    Bench bench(c, size);
    QString error;
    if (!bench.setUp(&error)) {
        std::fprintf(stderr, "tunnelbench: %s\n", qPrintable(error));
        return false;
    }
    std::vector<double> tunnel, tcp, tunnelDrop, tcpDrop;
    summary->title = c.title;
    for (int run = 1; run <= runs; ++run) {
        const Result t = bench.tunnelRun();
        printRun("tunnel", run, t);
        const Result r = bench.tcpRun();
        printRun("tcp", run, r);
        summary->allIntact = summary->allIntact && t.intact && (r.intact || r.ms == 0);
        tunnel.push_back(t.goodput());
        tcp.push_back(r.goodput());
        if (t.loss.dropped)
            tunnelDrop.push_back(bytesPerDrop(t.loss));
        if (r.loss.dropped)
            tcpDrop.push_back(bytesPerDrop(r.loss));
    }
    bench.tearDown();
    summary->tunnel = median(tunnel);
    summary->tcp = median(tcp);
    summary->tunnelBytesPerDrop = median(tunnelDrop);
    summary->tcpBytesPerDrop = median(tcpDrop);
    return true;
}

void printSummaries(const QList<Summary>& summaries, int runs)
{
    std::printf(
        "\nmedians of %d runs (MB/s; bytes per dropped packet, at most the MTU of %d when loss is per packet)\n", runs,
        kMtu);
    std::printf("%-34s %8s %8s %6s %10s %10s %s\n", "case", "tunnel", "tcp", "ratio", "B/drop tun", "B/drop tcp",
                "intact");
    for (const Summary& s : summaries) {
        std::printf("%-34s %8.2f %8.2f %6.2f %10.0f %10.0f %s\n", qPrintable(s.title), s.tunnel, s.tcp,
                    s.tcp > 0 ? s.tunnel / s.tcp : 0.0, s.tunnelBytesPerDrop, s.tcpBytesPerDrop,
                    s.allIntact ? "all" : "NOT ALL");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("loss"), QStringLiteral("loss of single packets on a namespace link"), QStringLiteral("N")});
    parser.addOption({QStringLiteral("delay"), QStringLiteral("100 ms each way, 25 % reordered, 1 % duplicated")});
    parser.addOption(
        {QStringLiteral("relay"), QStringLiteral("loss through the in-process relay"), QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("runs per case"), QStringLiteral("R"), QStringLiteral("5")});
    parser.addOption(
        {QStringLiteral("mb"), QStringLiteral("megabytes to send"), QStringLiteral("M"), QStringLiteral("20")});
    parser.addHelpOption();
    parser.process(app);
    const int runs = qMax(1, parser.value(QStringLiteral("runs")).toInt());
    const int size = parser.value(QStringLiteral("mb")).toInt() * 1000 * 1000;

    QList<Case> cases;
    if (parser.isSet(QStringLiteral("relay"))) {
        const int loss = parser.value(QStringLiteral("relay")).toInt();
        cases.append(Case{QStringLiteral("relay, %1 % loss").arg(loss), loss, false, true});
    }
    if (parser.isSet(QStringLiteral("loss"))) {
        const int loss = parser.value(QStringLiteral("loss")).toInt();
        cases.append(Case{QStringLiteral("%1 % loss").arg(loss), loss, false, false});
    }
    if (parser.isSet(QStringLiteral("delay")))
        cases.append(Case{QStringLiteral("100 ms, 25 % reordered, 1 % dup"), 0, true, false});
    if (cases.isEmpty()) {
        for (int loss : {0, 5, 20})
            cases.append(Case{QStringLiteral("%1 % loss").arg(loss), loss, false, false});
        cases.append(Case{QStringLiteral("100 ms, 25 % reordered, 1 % dup"), 0, true, false});
    }

    QString reason;
    const bool labAvailable = NetLab::available(&reason);
    for (const Case& c : cases) {
        if (!c.relay && !labAvailable) {
            std::fprintf(stderr, "tunnelbench: %s needs network namespaces: %s\n", qPrintable(c.title),
                         qPrintable(reason));
            return 1;
        }
    }
    QList<Summary> summaries;
    for (const Case& c : cases) {
        Summary summary;
        if (!runCase(c, runs, size, &summary))
            return 1;
        summaries.append(summary);
    }
    printSummaries(summaries, runs);
    for (const Summary& s : summaries) {
        if (!s.allIntact)
            return 1;
    }
    return 0;
}
