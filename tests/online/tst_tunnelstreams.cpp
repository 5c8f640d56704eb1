/*
 * Runs tunnels over loopback sockets and checks how TCP connections are carried as numbered
 * streams in sequenced, acknowledged packets. Some tests link two tunnels, so bytes go from a
 * client through the guest's forward port to the host and on to a game server. Others link one
 * tunnel to a hand-driven peer, so that the test decides which packets arrive and sees exactly
 * what the tunnel sends. A raw link needs connectPeer first, then a punch, and state 2 before
 * stream data is expected to flow. Results arrive through the event loop, so most checks poll with
 * a timeout.
 */
#include "TunnelTestKit.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kToken("tok-8byt");

// The i / 251 term breaks the 256-byte repeat that i * 7 alone would have once cut to a char. Byte
// 0 is seed and byte 256 is seed + 1792 + 1, which is seed + 1, so a block shifted by 256 bytes
// does not compare equal.
QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 251);
    return bytes;
}

// Host and guest tunnels linked over 127.0.0.1.
struct Pair
{
    Tunnel host;
    Tunnel guest;
    QStringList hostLog;
    QStringList guestLog;

    explicit Pair(quint16 gamePort, int lossPercent = 0)
    {
        // The lambdas hold this, so a Pair must stay where it was built. They are connected before
        // the tunnels open so that lines logged during opening and linking are kept too.
        QObject::connect(&host, &Tunnel::logLine, [this](const QString& l) { hostLog.append(l); });
        QObject::connect(&guest, &Tunnel::logLine, [this](const QString& l) { guestLog.append(l); });
        // Both tunnels open before either connectPeer call, because each call needs the other
        // side's localPort. Role 0 is the host and role 1 the guest.
        quietOpen(host, 0);
        quietOpen(guest, 1);
        // Set before linking, so the port is already known when the first stream data reaches the
        // host.
        host.gamePort = gamePort;
        host.lossPercent = lossPercent;
        guest.lossPercent = lossPercent;
        host.connectPeer(QHostAddress::LocalHost, guest.localPort(), kToken);
        guest.connectPeer(QHostAddress::LocalHost, host.localPort(), kToken);
    }
    bool connected() const { return host.state == 2 && guest.state == 2; }
};

// A tunnel linked to a hand-driven peer.
void linkToRaw(Tunnel& tunnel, int role, RawPeer& peer)
{
    // Leaves the tunnel unlinked: the test sends the punch itself, and can first look at what
    // happens while the link is not up.
    quietOpen(tunnel, role);
    tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
}

void punch(Tunnel& tunnel, RawPeer& peer)
{
    peer.send(tunnel::Punch, tunnel.localPort(), kToken);
}

// Returns before the connection is made. The parent owns the socket; the tests declare that parent
// after the tunnels, so the sockets are destroyed first.
QTcpSocket* connectClient(quint16 port, QObject* parent)
{
    auto* client = new QTcpSocket(parent);
    client->connectToHost(QHostAddress::LocalHost, port);
    return client;
}

} // namespace

// Each slot builds its own tunnels, peers and servers, so no state passes from one test to the
// next.
class TunnelStreamsTest : public QObject
{
    Q_OBJECT

private slots:
    void oneBufferBecomesFullPackets()
    {
        Tunnel guest;
        RawPeer peer;
        QStringList log;
        // Connected before linking because the forward port line is logged during it, and
        // log.first() is read below without running the event loop.
        connect(&guest, &Tunnel::logLine, [&log](const QString& l) { log.append(l); });
        linkToRaw(guest, 1, peer);
        QVERIFY(guest.forwardPort != 0);
        QCOMPARE(log.first(), QStringLiteral("本地转发端口 127.0.0.1:%1").arg(guest.forwardPort));
        QObject owner;
        QTcpSocket* client = connectClient(guest.forwardPort, &owner);
        QVERIFY(client->waitForConnected());
        client->write(pattern(5000, 'a'));
        // Still punching: the bytes wait in the send buffer.
        QTRY_COMPARE(guest.sendBuffered(), 5000);
        QCOMPARE(log.last(), QStringLiteral("本地连接已接入，隧道流 #1"));
        punch(guest, peer);
        QTRY_COMPARE(peer.firstData().size(), 5);
        QList<int> sizes;
        QList<quint32> sequences;
        QByteArray joined;
        for (const tunnel::Packet& p : peer.firstData()) {
            sizes.append(p.payload.size());
            sequences.append(p.sequence);
            QCOMPARE(int(p.stream), 1);
            joined += p.payload;
        }
        // One write of 5000 bytes gives four packets of 1100 and a rest of 600. Numbering starts
        // at 0 and rises by one per packet.
        QCOMPARE(sizes, (QList<int>{1100, 1100, 1100, 1100, 600}));
        QCOMPARE(sequences, (QList<quint32>{0, 1, 2, 3, 4}));
        QCOMPARE(joined, pattern(5000, 'a'));
    }

    void dataBeforeTheGameConnectionWaits()
    {
        GameServer game;
        Tunnel host;
        RawPeer peer;
        QStringList log;
        connect(&host, &Tunnel::logLine, [&log](const QString& l) { log.append(l); });
        linkToRaw(host, 0, peer);
        host.gamePort = game.port();
        punch(host, peer);
        QTRY_COMPARE(host.state, 2);
        // Three packets in one burst: the game connection is still being made for the last two.
        for (quint32 s = 0; s < 3; ++s)
            peer.send(tunnel::Data, host.localPort(), QByteArray(1, char('a' + s)), s, 4);
        QTRY_COMPARE(game.all(), QByteArray("abc"));
        // A single connection shows that the second and third packets joined the pending one
        // instead of each opening their own.
        QCOMPARE(game.connections(), 1);
        QTRY_COMPARE(log.last(), QStringLiteral("已连入游戏端口 %1").arg(game.port()));
    }

    void closedGamePortClosesTheStream()
    {
        QTcpServer closed;
        // Listening on port 0 lets the system pick a free port; closing the server then leaves a
        // port number where a connection is refused.
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        const QString line = QStringLiteral("连不上本地游戏端口 %1，请确认已在游戏内「对局域网开放」").arg(port);

        // The host tells the peer three times.
        {
            Tunnel host;
            RawPeer peer;
            QStringList log;
            connect(&host, &Tunnel::logLine, [&log](const QString& l) { log.append(l); });
            linkToRaw(host, 0, peer);
            host.gamePort = port;
            punch(host, peer);
            QTRY_COMPARE(host.state, 2);
            peer.send(tunnel::Data, host.localPort(), "hello", 0, 9);
            QTRY_COMPARE(peer.ofType(tunnel::StreamClosed).size(), 3);
            for (const tunnel::Packet& p : peer.ofType(tunnel::StreamClosed))
                QCOMPARE(int(p.stream), 9);
            // Comparing the whole list also shows that the failure is logged once, although the
            // close is sent three times, and that no success line came before it.
            QCOMPARE(log, QStringList{line});
            QCOMPARE(host.streamCount(), 0);
        }
        // The guest's game connection is disconnected.
        Pair pair(port);
        QTRY_VERIFY(pair.connected());
        QObject owner;
        QTcpSocket* client = connectClient(pair.guest.forwardPort, &owner);
        // Watched from before the write, since the write is what leads to the failed game
        // connection and the disconnect.
        QSignalSpy disconnected(client, &QTcpSocket::disconnected);
        QVERIFY(client->waitForConnected());
        client->write("hello");
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(pair.hostLog, QStringList{line});
        QTRY_COMPARE(pair.guest.streamCount(), 0);
    }

    void gameEndingAConnectionIsNoFailure()
    {
        GameServer game;
        Tunnel host;
        RawPeer peer;
        QStringList log;
        connect(&host, &Tunnel::logLine, [&log](const QString& l) { log.append(l); });
        linkToRaw(host, 0, peer);
        host.gamePort = game.port();
        punch(host, peer);
        QTRY_COMPARE(host.state, 2);
        peer.send(tunnel::Data, host.localPort(), "ping", 0, 3);
        QTRY_COMPARE(game.all(), QByteArray("ping"));
        game.sockets.first()->write("bye!");
        game.sockets.first()->disconnectFromHost();
        QTRY_COMPARE(peer.firstData().size(), 1);
        // The close waits for the acknowledgement of the last data.
        QVERIFY(!QTest::qWaitFor([&] { return !peer.ofType(tunnel::StreamClosed).isEmpty(); }, 300));
        // An ack of 1 names the next sequence expected, so it covers packet 0. The last argument
        // is the window, 512.
        peer.send(tunnel::Ack, host.localPort(), {}, 0, 0, 1, 512);
        QTRY_COMPARE(peer.ofType(tunnel::StreamClosed).size(), 3);
        // The last bytes went out (and were resent while unacknowledged) before the close.
        for (const tunnel::Packet& p : peer.ofType(tunnel::Data)) {
            QCOMPARE(p.sequence, 0u);
            QCOMPARE(p.payload, QByteArray("bye!"));
        }
        // The success line is the only one: a connection the game ends after it was made must not
        // be logged as one that could not be made.
        QCOMPARE(log, QStringList{QStringLiteral("已连入游戏端口 %1").arg(game.port())});
    }

    void twoStreamsAtOnce()
    {
        GameServer game;
        game.echo = true;
        Pair pair(game.port());
        QTRY_VERIFY(pair.connected());
        QObject owner;
        QList<QTcpSocket*> clients = {connectClient(pair.guest.forwardPort, &owner),
                                      connectClient(pair.guest.forwardPort, &owner)};
        QList<QByteArray> echoed = {QByteArray(), QByteArray()};
        for (int i = 0; i < 2; ++i) {
            QTcpSocket* c = clients.at(i);
            // Both entries of echoed exist before the handlers are connected, as each handler
            // appends to its own index. The seeds differ, so bytes delivered to the wrong client
            // would fail the comparison.
            connect(c, &QTcpSocket::readyRead, [c, i, &echoed] { echoed[i] += c->readAll(); });
            QVERIFY(c->waitForConnected());
            c->write(pattern(200000, char('A' + i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(echoed.at(0).size(), 200000, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(echoed.at(1).size(), 200000, 20000);
        QCOMPARE(echoed.at(0), pattern(200000, 'A'));
        QCOMPARE(echoed.at(1), pattern(200000, 'B'));
        QCOMPARE(game.connections(), 2);
        // Looked up with contains because the order of the two lines among the other log entries
        // does not matter here.
        QVERIFY(pair.guestLog.contains(QStringLiteral("本地连接已接入，隧道流 #1")));
        QVERIFY(pair.guestLog.contains(QStringLiteral("本地连接已接入，隧道流 #2")));
    }

    void zeroWindowStopsNewData()
    {
        Tunnel guest;
        RawPeer peer;
        linkToRaw(guest, 1, peer);
        punch(guest, peer);
        QTRY_COMPARE(guest.state, 2);
        QObject owner;
        QTcpSocket* client = connectClient(guest.forwardPort, &owner);
        QVERIFY(client->waitForConnected());
        client->write(pattern(3000, 'x'));
        // 3000 bytes make packets 0, 1 and 2 of 1100, 1100 and 800 bytes.
        QTRY_COMPARE(peer.firstData().size(), 3);
        peer.send(tunnel::Ack, guest.localPort(), {}, 0, 0, 1, 0);
        // Ack 1 covers packet 0 only, so packets 1 and 2 stay unacknowledged while the window
        // drops to 0.
        QTRY_COMPARE(guest.unacknowledged(), 2);
        QCOMPARE(int(guest.peerWindow()), 0);

        client->write(pattern(2000, 'y'));
        QTRY_COMPARE(guest.sendBuffered(), 2000);
        // Ticks go by (retransmissions of 1 and 2 come); nothing new is sent.
        QTRY_VERIFY_WITH_TIMEOUT(peer.ofType(tunnel::Data).size() >= 5, 3000);
        for (const tunnel::Packet& p : peer.ofType(tunnel::Data))
            QVERIFY(p.sequence < 3);
        QCOMPARE(guest.sendBuffered(), 2000);

        // Everything acknowledged: sending resumes though the window still reads 0.
        peer.send(tunnel::Ack, guest.localPort(), {}, 0, 0, 3, 0);
        QTRY_COMPARE(guest.sendBuffered(), 0);
        // The held 2000 bytes leave as packets 3 and 4, of 1100 and 900 bytes, so sequence 4 marks
        // the end of the buffer.
        QTRY_VERIFY(!peer.ofType(tunnel::Data).isEmpty() && peer.ofType(tunnel::Data).last().sequence == 4);
    }

    void streamIdsWrapAndSkipOpenOnes()
    {
        qint64 clock = 1000000;
        Tunnel guest;
        // The tunnel reads this variable by reference, so the test can move time forward without
        // waiting. It is declared before the tunnel and therefore outlives it.
        guest.setClock([&clock] { return clock; });
        RawPeer peer;
        QStringList log;
        connect(&guest, &Tunnel::logLine, [&log](const QString& l) { log.append(l); });
        linkToRaw(guest, 1, peer);
        QObject owner;
        QList<QTcpSocket*> clients;
        // Opens one client and returns the log line it causes, or an empty string after 5 s, which
        // fails the caller's comparison. The line count can be taken after connectClient because
        // the log only grows once the event loop runs.
        auto open = [&] {
            clients.append(connectClient(guest.forwardPort, &owner));
            const int lines = log.size();
            return QTest::qWaitFor([&] { return log.size() > lines; }, 5000) ? log.last() : QString();
        };
        for (int id = 1; id <= 255; ++id)
            QCOMPARE(open(), QStringLiteral("本地连接已接入，隧道流 #%1").arg(id));
        // Ids run from 1 to 255 and then wrap to 0, which gives 256 open streams in all.
        QCOMPARE(open(), QStringLiteral("本地连接已接入，隧道流 #0"));
        // Every id is taken now.
        QCOMPARE(open(), QStringLiteral("本地连接过多，已拒绝新连接"));
        QTRY_COMPARE(clients.last()->state(), QAbstractSocket::UnconnectedState);

        // Stream 7 closes: its id rests for 60 s before it is handed out again.
        clients.at(6)->disconnectFromHost();
        QTRY_COMPARE(guest.streamCount(), 255);
        // Refused although only 255 streams are open: the one free id is still resting.
        QCOMPARE(open(), QStringLiteral("本地连接过多，已拒绝新连接"));
        // One millisecond past the 60 s rest. Id 7 is the only one not in use, so it must be the
        // next one given.
        clock += 60001;
        QCOMPARE(open(), QStringLiteral("本地连接已接入，隧道流 #7"));
        QCOMPARE(guest.streamCount(), 256);
    }

    void lateDataNeverReopensTheGameConnection()
    {
        GameServer game;
        Tunnel host;
        RawPeer peer;
        linkToRaw(host, 0, peer);
        host.gamePort = game.port();
        punch(host, peer);
        QTRY_COMPARE(host.state, 2);
        peer.send(tunnel::Data, host.localPort(), "one", 0, 5);
        QTRY_COMPARE(game.all(), QByteArray("one"));
        peer.send(tunnel::StreamClosed, host.localPort(), {}, 0, 5);
        QTRY_COMPARE(host.streamCount(), 0);
        peer.send(tunnel::Data, host.localPort(), "late", 1, 5);
        // An ack of 2 shows that the host has taken in late packet 1, so the checks below cannot
        // pass merely because it had not arrived yet. The packet is acknowledged though its bytes
        // go nowhere.
        QTRY_VERIFY(!peer.ofType(tunnel::Ack).isEmpty() && peer.ofType(tunnel::Ack).last().ack == 2);
        QCOMPARE(game.connections(), 1);
        QCOMPARE(host.streamCount(), 0);
        QCOMPARE(game.all(), QByteArray("one"));
    }

    void tailBeforeALocalCloseArrivesUnderLoss()
    {
        GameServer game;
        // Each side drops 8 percent. The payload needs at least 273 packets of up to 1100 bytes,
        // so losses that force resends are all but certain.
        Pair pair(game.port(), 8);
        QTRY_VERIFY(pair.connected());
        QObject owner;
        QTcpSocket* client = connectClient(pair.guest.forwardPort, &owner);
        QVERIFY(client->waitForConnected());
        const QByteArray payload = pattern(300000, 'q');
        client->write(payload);
        // Qt sends what is still in the socket's write buffer before it disconnects, so the tunnel
        // receives the whole payload and then the close.
        client->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(game.all().size(), payload.size(), 30000);
        // Hashes keep a failure message short where the payload is 300000 bytes.
        QCOMPARE(QCryptographicHash::hash(game.all(), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(payload, QCryptographicHash::Sha256));
        // Then the close reaches the game too.
        QTRY_COMPARE_WITH_TIMEOUT(game.sockets.first()->state(), QAbstractSocket::UnconnectedState, 10000);
        QTRY_COMPARE(pair.host.streamCount(), 0);
        QCOMPARE(pair.guest.streamCount(), 0);
    }

    void closeAbortsEveryStream()
    {
        GameServer game;
        Pair pair(game.port());
        QTRY_VERIFY(pair.connected());
        QObject owner;
        QTcpSocket* client = connectClient(pair.guest.forwardPort, &owner);
        QSignalSpy disconnected(client, &QTcpSocket::disconnected);
        QVERIFY(client->waitForConnected());
        client->write("x");
        // Waits until the stream reaches the game, so that close meets a stream that is in use at
        // both ends.
        QTRY_COMPARE(game.connections(), 1);
        pair.guest.close();
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(pair.guest.streamCount(), 0);
        QCOMPARE(pair.guest.forwardPort, quint16(0));
    }
};

// Runs the slots under a QCoreApplication, which supplies the event loop the sockets need without
// a display. The moc include below is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TunnelStreamsTest)
#include "tst_tunnelstreams.moc"
