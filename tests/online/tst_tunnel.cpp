#include "TunnelTestKit.h"

#include "online/Stun.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

namespace {

const QByteArray kToken("tok-8byt");

QString stateNames(const QSignalSpy& spy)
{
    QStringList list;
    for (const QList<QVariant>& args : spy)
        list.append(args.at(0).toString());
    return list.join(QLatin1Char(' '));
}

QByteArray word(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// A guest linked to a raw peer on the test's clock, with data packets
// 0..count-1 sent and not yet acknowledged.
struct InFlight
{
    qint64 clock = 1000000;
    int count;
    Tunnel tunnel;
    RawPeer peer;

    explicit InFlight(int packets = 4) : count(packets)
    {
        tunnel.setClock([this] { return clock; });
        quietOpen(tunnel, 1);
        tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
        peer.send(tunnel::Punch, tunnel.localPort(), kToken);
    }
    bool sent()
    {
        if (!QTest::qWaitFor([this] { return tunnel.state == 2; }))
            return false;
        for (int i = 0; i < count; ++i)
            tunnel.sendData(1, "p");
        return QTest::qWaitFor([this] { return peer.ofType(tunnel::Data).size() == count; });
    }
    // Acks for packet 0 with these windows, the clock moving gapMs between
    // them; returns the sequence numbers sent again meanwhile, in order.
    QList<int> resentAfter(const QList<int>& windows, int gapMs)
    {
        for (int i = 0; i < windows.size(); ++i) {
            if (i > 0)
                clock += gapMs;
            peer.send(tunnel::Ack, tunnel.localPort(), {}, 0, 0, 0, quint16(windows.at(i)));
            // The round trip of a ping shows the ack was handled.
            peer.send(tunnel::Ping, tunnel.localPort(), word(quint32(i)));
            if (!QTest::qWaitFor([this, i] { return peer.ofType(tunnel::Pong).size() == i + 1; }))
                return {-1};
        }
        peer.drain();
        QList<int> again;
        for (const tunnel::Packet& p : peer.ofType(tunnel::Data).mid(count))
            again.append(int(p.sequence));
        return again;
    }
};

} // namespace

class TunnelTest : public QObject
{
    Q_OBJECT

private slots:
    void datagramLayout()
    {
        tunnel::Packet packet;
        packet.type = tunnel::Data;
        packet.stream = 7;
        packet.sequence = 0x01020304;
        packet.ack = 0x0A0B0C0D;
        packet.window = 0x0200;
        packet.payload = "hi";
        const QByteArray datagram = tunnel::build(packet);
        QCOMPARE(datagram.size(), 22);
        QCOMPARE(datagram.left(18).toHex(' '), QByteArray("56 54 03 07 04 03 02 01 0d 0c 0b 0a 00 02 02 00 68 69"));
        // zlib's CRC-32 of the 18 bytes before it, little-endian.
        QCOMPARE(datagram.mid(18).toHex(), QByteArray("90051f5c"));
        tunnel::Packet back;
        QVERIFY(tunnel::parse(datagram, &back));
        QCOMPARE(int(back.stream), 7);
        QCOMPARE(back.sequence, 0x01020304u);
        QCOMPARE(back.payload, QByteArray("hi"));
    }

    void receiveRules_data()
    {
        QTest::addColumn<bool>("givePeer");
        QTest::addColumn<bool>("connectFirst");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<QString>("peerAfter");

        QTest::newRow("no peer set: punch unanswered") << false << false << "candidate"
                                                       << "punch" << false << 0 << "-";
        QTest::newRow("wrong token from the peer's endpoint") << true << false << "candidate"
                                                              << "wrong token" << false << 1 << "candidate";
        QTest::newRow("length field n+1") << true << false << "candidate"
                                          << "long length" << false << 1 << "candidate";
        QTest::newRow("one CRC bit flipped") << true << false << "candidate"
                                             << "crc flip" << false << 1 << "candidate";
        QTest::newRow("data before the punch") << true << false << "candidate"
                                               << "data" << false << 1 << "candidate";
        QTest::newRow("punch reply from the candidate") << true << false << "candidate"
                                                        << "punch reply" << false << 2 << "candidate";
        QTest::newRow("right token from a stranger while punching") << true << false << "stranger"
                                                                    << "punch" << true << 2 << "stranger";
        QTest::newRow("right token from a stranger once connected") << true << true << "stranger"
                                                                    << "punch" << false << 2 << "candidate";
        QTest::newRow("punch from the peer once connected") << true << true << "candidate"
                                                            << "punch" << true << 2 << "candidate";
        QTest::newRow("data from the peer once connected") << true << true << "candidate"
                                                           << "data" << true << 2 << "candidate";
        QTest::newRow("data from a stranger once connected") << true << true << "stranger"
                                                             << "data" << false << 2 << "candidate";
        QTest::newRow("ping from the peer once connected") << true << true << "candidate"
                                                           << "ping" << true << 2 << "candidate";
    }
    void receiveRules()
    {
        QFETCH(bool, givePeer);
        QFETCH(bool, connectFirst);
        QFETCH(QString, sender);
        QFETCH(QString, kind);
        QFETCH(bool, answered);
        QFETCH(int, stateAfter);
        QFETCH(QString, peerAfter);

        Tunnel tunnel;
        quietOpen(tunnel, 0);
        tunnel.gamePort = 0; // data stays in the tunnel
        RawPeer candidate;
        RawPeer stranger;
        const quint16 to = tunnel.localPort();
        if (givePeer) {
            tunnel.connectPeer(QHostAddress::LocalHost, candidate.port(), kToken);
            QTRY_VERIFY(!candidate.ofType(tunnel::Punch).isEmpty());
        }
        if (connectFirst) {
            candidate.send(tunnel::Punch, to, kToken);
            QTRY_COMPARE(tunnel.state, 2);
            QTRY_COMPARE(candidate.ofType(tunnel::PunchReply).size(), 1);
            candidate.received.clear();
        }

        RawPeer& from = sender == "candidate" ? candidate : stranger;
        tunnel::Packet packet;
        packet.type = tunnel::Punch;
        packet.payload = kToken;
        if (kind == "wrong token")
            packet.payload = "tok-9byt";
        else if (kind == "data")
            packet = tunnel::Packet{tunnel::Data, 1, 0, 0, 512, "x"};
        else if (kind == "punch reply")
            packet.type = tunnel::PunchReply;
        else if (kind == "ping")
            packet = tunnel::Packet{tunnel::Ping, 0, 0, 0, 512, word(42)};
        QByteArray datagram = tunnel::build(packet);
        if (kind == "long length")
            datagram[14] = char(datagram.at(14) + 1);
        else if (kind == "crc flip")
            datagram[datagram.size() - 1] = char(datagram.at(datagram.size() - 1) ^ 0x01);
        QSignalSpy arrived(&from.socket, &QUdpSocket::readyRead);
        from.sendRaw(datagram, to);

        if (answered) {
            QTRY_VERIFY(from.answers() > 0);
        } else {
            // Punches keep coming to the candidate while punching; wait for a few.
            const int punches = from.ofType(tunnel::Punch).size();
            while (arrived.wait(300) && from.ofType(tunnel::Punch).size() < punches + 2) {
            }
            QCOMPARE(from.answers(), 0);
        }
        QCOMPARE(tunnel.state, stateAfter);
        const quint16 peerPort = peerAfter == "candidate" ? candidate.port() : stranger.port();
        QCOMPARE(tunnel.peerString(),
                 peerAfter == "-" ? QStringLiteral("-") : QStringLiteral("127.0.0.1:%1").arg(peerPort));
    }

    void otherDatagramsGoToStun()
    {
        RawPeer server; // plays the STUN server on the tunnel's own socket
        Tunnel tunnel;
        tunnel.setStunServers({QStringLiteral("127.0.0.1:%1").arg(server.port())});
        QSignalSpy nat(&tunnel, &Tunnel::natReady);
        QList<QNetworkDatagram> requests;
        QObject::disconnect(&server.socket, nullptr, nullptr, nullptr);
        connect(&server.socket, &QUdpSocket::readyRead, [&] {
            while (server.socket.hasPendingDatagrams())
                requests.append(server.socket.receiveDatagram());
        });
        QVERIFY(tunnel.open(0, 0));
        QCOMPARE(tunnel.publicAddress, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(tunnel.publicPort, tunnel.localPort());
        QTRY_COMPARE(requests.size(), 1);
        QByteArray reply = QByteArray::fromHex("0101000C2112A442") + stun::transactionId(requests.first().data()) +
                           QByteArray::fromHex("00200008000115B8EA12A447");
        server.socket.writeDatagram(reply, requests.first().senderAddress(), quint16(requests.first().senderPort()));
        QVERIFY(nat.wait());
        QCOMPARE(nat.count(), 1);
        QCOMPARE(tunnel.publicPort, quint16(0x15B8 ^ 0x2112));
        QCOMPARE(tunnel.publicAddress, QHostAddress(0xEA12A447u ^ 0x2112A442u));
    }

    void twoTunnelsConnect()
    {
        Tunnel host;
        Tunnel guest;
        QSignalSpy hostStates(&host, &Tunnel::stateChanged);
        QSignalSpy guestStates(&guest, &Tunnel::stateChanged);
        quietOpen(host, 0);
        quietOpen(guest, 1);
        host.connectPeer(QHostAddress::LocalHost, guest.localPort(), kToken);
        guest.connectPeer(QHostAddress::LocalHost, host.localPort(), kToken);
        QTRY_COMPARE(host.state, 2);
        QTRY_COMPARE(guest.state, 2);
        QCOMPARE(stateNames(hostStates), QStringLiteral("0 1 2"));
        QCOMPARE(stateNames(guestStates), QStringLiteral("0 1 2"));
        for (const QSignalSpy* spy : {&hostStates, &guestStates}) {
            for (const QList<QVariant>& args : *spy)
                qInfo("%s: %d %s", spy == &hostStates ? "host" : "guest", args.at(0).toInt(),
                      qPrintable(args.at(1).toString()));
        }
        QCOMPARE(host.stateText, QStringLiteral("已通过 UDP 打洞直连（127.0.0.1:%1）").arg(guest.localPort()));
        QVERIFY(guest.forwardPort != 0);
        QCOMPARE(host.forwardPort, quint16(0));
        // Another connectPeer leaves the live link alone.
        host.connectPeer(QHostAddress::LocalHost, 9, kToken);
        QCOMPARE(host.state, 2);
        QCOMPARE(host.peerString(), QStringLiteral("127.0.0.1:%1").arg(guest.localPort()));
    }

    void aNewAttemptWhilePunchingReplacesTheCandidates()
    {
        Tunnel tunnel;
        quietOpen(tunnel, 0);
        RawPeer first;
        RawPeer later;
        tunnel.connectPeer(QHostAddress::LocalHost, first.port(), kToken);
        QTRY_VERIFY(!first.ofType(tunnel::Punch).isEmpty());
        QVERIFY(later.ofType(tunnel::Punch).isEmpty());

        tunnel.connectPeer(QHostAddress::LocalHost, later.port(), kToken);
        QTRY_VERIFY(!later.ofType(tunnel::Punch).isEmpty());
        first.received.clear();
        QSignalSpy punches(&later.socket, &QUdpSocket::readyRead);
        QVERIFY(punches.wait());
        QVERIFY(punches.wait());
        first.drain();
        QVERIFY(first.ofType(tunnel::Punch).isEmpty());
        QCOMPARE(tunnel.state, 1);
        later.send(tunnel::PunchReply, tunnel.localPort(), kToken);
        QTRY_COMPARE(tunnel.state, 2);
        QCOMPARE(tunnel.peer().port, later.port());
    }

    // However many endpoints an attempt is given, punching stays within its rate.
    void punchingIsRateLimited()
    {
        Tunnel tunnel;
        quietOpen(tunnel, 0);
        tunnel.setPunchRateLimit(16);
        QList<PeerEndpoint> many;
        for (quint16 port = 40000; port < 40040; ++port)
            many << PeerEndpoint{QHostAddress::LocalHost, port};
        const qulonglong before = tunnel.datagramsSent();
        tunnel.connectPeer(many, kToken);
        tunnel.connectPeer(many, kToken);
        QCOMPARE(tunnel.datagramsSent() - before, qulonglong(16));
    }

    // A bye proves only its sender's address: a peer that still answers a fresh
    // probe keeps the link, a silent one ends it once the 1.5 s check runs out.
    // The clock is the test's, so the check's length is exact.
    void byeIsConfirmed_data()
    {
        QTest::addColumn<bool>("peerAnswers");
        QTest::newRow("forged bye, the peer is still there") << true;
        QTest::newRow("real bye, the peer is gone") << false;
    }
    void byeIsConfirmed()
    {
        QFETCH(bool, peerAnswers);
        qint64 clock = 1000000;
        Tunnel tunnel;
        tunnel.setClock([&clock] { return clock; });
        quietOpen(tunnel, 0);
        RawPeer peer;
        tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
        peer.send(tunnel::Punch, tunnel.localPort(), kToken);
        QTRY_COMPARE(tunnel.state, 2);
        tunnel.onTick(); // the link's first keep-alive ping goes now, not during the check
        QSignalSpy logs(&tunnel, &Tunnel::logLine);
        QSignalSpy states(&tunnel, &Tunnel::stateChanged);
        if (peerAnswers) {
            QObject::connect(&peer.socket, &QUdpSocket::readyRead, &peer.socket, [&peer, &tunnel] {
                for (const tunnel::Packet& p : peer.ofType(tunnel::Ping))
                    peer.send(tunnel::Pong, tunnel.localPort(), p.payload);
                peer.received.clear();
            });
        }
        peer.received.clear();
        peer.send(tunnel::Bye, tunnel.localPort());
        if (peerAnswers) {
            QTRY_COMPARE(logs.count(), 1);
            QCOMPARE(logs.first().at(0).toString(),
                     QStringLiteral("收到来自对方地址的关闭通知，但对方仍在应答，已忽略"));
            // Well past the check: the link still stands.
            for (int step = 0; step < 30; ++step) {
                clock += 100;
                tunnel.onTick();
            }
            QCOMPARE(tunnel.state, 2);
            QVERIFY(states.isEmpty());
        } else {
            QTRY_VERIFY(!peer.ofType(tunnel::Ping).isEmpty());
            clock += 1490;
            tunnel.onTick();
            QCOMPARE(tunnel.state, 2);
            clock += 10;
            tunnel.onTick();
            QCOMPARE(tunnel.state, 4);
            QCOMPARE(tunnel.stateText, QStringLiteral("对方已关闭房间"));
            QCOMPARE(states.count(), 1);
            QCOMPARE(logs.count(), 0);
        }
    }

    // Every data packet is answered with the next expected sequence number and
    // the free reorder slots. An answer that moves past a filled hole while
    // later packets are still held names the next hole, on which the sender's
    // whole window waits: it goes twice.
    void deliversInOrderAndAcknowledgesEverything_data()
    {
        QTest::addColumn<QList<int>>("arrivals"); // sequence numbers, one at a time
        QTest::addColumn<QList<int>>("answers");  // acks for each
        QTest::addColumn<QList<int>>("acks");
        QTest::addColumn<QList<int>>("windows");

        QTest::newRow("0, 2, 3, 1 and 1 again") << QList<int>{0, 2, 3, 1, 1} << QList<int>{1, 1, 1, 1, 1}
                                                << QList<int>{1, 1, 1, 4, 4} << QList<int>{512, 511, 510, 512, 512};
        QTest::newRow("a filled hole with a later one still missing")
            << QList<int>{1, 3, 0, 2} << QList<int>{1, 1, 2, 1} << QList<int>{0, 0, 2, 2, 4}
            << QList<int>{511, 510, 511, 511, 512};
    }
    void deliversInOrderAndAcknowledgesEverything()
    {
        QFETCH(QList<int>, arrivals);
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, acks);
        QFETCH(QList<int>, windows);
        GameServer game;
        Tunnel tunnel;
        quietOpen(tunnel, 0);
        tunnel.gamePort = game.port();
        RawPeer peer;
        const quint16 to = tunnel.localPort();
        tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
        peer.send(tunnel::Punch, to, kToken);
        QTRY_COMPARE(tunnel.state, 2);
        peer.received.clear();

        // One at a time, so that each arrives on its own and is answered on its own.
        int answered = 0;
        for (int i = 0; i < arrivals.size(); ++i) {
            const int sequence = arrivals.at(i);
            peer.send(tunnel::Data, to, QByteArray(1, char('a' + sequence)), quint32(sequence), 1);
            answered += answers.at(i);
            QTRY_COMPARE(peer.ofType(tunnel::Ack).size(), answered);
        }
        QList<int> seenAcks;
        QList<int> seenWindows;
        for (const tunnel::Packet& p : peer.ofType(tunnel::Ack)) {
            seenAcks.append(int(p.ack));
            seenWindows.append(p.window);
        }
        QCOMPARE(seenAcks, acks);
        QCOMPARE(seenWindows, windows);
        QTRY_COMPARE(game.all(), QByteArray("abcd"));
        QCOMPARE(game.connections(), 1);
        // A duplicate is counted but not delivered again.
        QCOMPARE(tunnel.bytesReceived(), qulonglong(arrivals.size()));
    }

    void fullReorderStoreClosesTheWindow()
    {
        GameServer game;
        Tunnel tunnel;
        quietOpen(tunnel, 0);
        tunnel.gamePort = game.port();
        RawPeer peer;
        const quint16 to = tunnel.localPort();
        tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
        peer.send(tunnel::Punch, to, kToken);
        QTRY_COMPARE(tunnel.state, 2);
        peer.received.clear();

        const auto lastWindow = [&peer] {
            const QList<tunnel::Packet> acks = peer.ofType(tunnel::Ack);
            return acks.isEmpty() ? -1 : int(acks.last().window);
        };
        peer.send(tunnel::Data, to, word(1), 1, 1);
        QTRY_COMPARE(lastWindow(), 511);
        for (quint32 s = 2; s <= 512; ++s) {
            peer.send(tunnel::Data, to, word(s), s, 1);
            if (s % 64 == 0 || s == 512) // keep the socket buffers small
                QTRY_COMPARE(lastWindow(), 512 - int(s));
        }
        // The store is full: the 513th out-of-order packet is dropped, still answered.
        const int answered = peer.ofType(tunnel::Ack).size();
        peer.send(tunnel::Data, to, word(513), 513, 1);
        QTRY_COMPARE(peer.ofType(tunnel::Ack).size(), answered + 1);
        QCOMPARE(lastWindow(), 0);
        peer.send(tunnel::Data, to, word(0), 0, 1);
        QTRY_COMPARE(peer.ofType(tunnel::Ack).last().ack, 513u);
        // 0..512 delivered; 513 was dropped and is still expected.
        QCOMPARE(lastWindow(), 512);
        QTRY_COMPARE(game.all().size(), 513 * 4);
    }

    void lowerAckChangesOnlyTheWindow()
    {
        Tunnel tunnel;
        quietOpen(tunnel, 1);
        RawPeer peer;
        const quint16 to = tunnel.localPort();
        tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
        peer.send(tunnel::Punch, to, kToken);
        QTRY_COMPARE(tunnel.state, 2);
        for (int i = 0; i < 3; ++i)
            tunnel.sendData(1, "x");
        QCOMPARE(tunnel.unacknowledged(), 3);
        peer.send(tunnel::Ack, to, {}, 0, 0, 2, 100);
        QTRY_COMPARE(tunnel.unacknowledged(), 1);
        QCOMPARE(int(tunnel.peerWindow()), 100);
        peer.send(tunnel::Ack, to, {}, 0, 0, 1, 7);
        QTRY_COMPARE(int(tunnel.peerWindow()), 7);
        QCOMPARE(tunnel.unacknowledged(), 1);
        // Acknowledgements riding on other types are not used.
        peer.send(tunnel::Ping, to, word(1), 0, 0, 3, 9);
        QTRY_VERIFY(!peer.ofType(tunnel::Pong).isEmpty());
        QCOMPARE(tunnel.unacknowledged(), 1);
    }

    // The clock is the test's: each step of 10 ms runs one tick.
    void retransmissionWaitsThenFails()
    {
        qint64 clock = 1000000;
        Tunnel tunnel;
        tunnel.setClock([&clock] { return clock; });
        tunnel.setSilenceLimitMs(1000000);
        quietOpen(tunnel, 1);
        RawPeer peer;
        tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
        peer.send(tunnel::Punch, tunnel.localPort(), kToken);
        QTRY_COMPARE(tunnel.state, 2);
        QSignalSpy failed(&tunnel, &Tunnel::failed);
        tunnel.sendData(1, "lost");
        peer.socket.waitForReadyRead(1000);
        peer.drain();
        QCOMPARE(peer.ofType(tunnel::Data).size(), 1);

        QList<qint64> waits;
        qint64 last = clock;
        for (int step = 0; step < 6000 && failed.isEmpty(); ++step) {
            clock += 10;
            tunnel.onTick();
            const int before = peer.ofType(tunnel::Data).size();
            while (peer.socket.hasPendingDatagrams())
                peer.drain();
            if (peer.ofType(tunnel::Data).size() > before) {
                waits.append(clock - last);
                last = clock;
            }
        }
        QList<qint64> expected = {200, 350, 500, 650, 800, 950, 1100, 1250, 1400};
        while (expected.size() < 41)
            expected.append(1500);
        QCOMPARE(waits, expected);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("链路质量过差，已停止重传"));
        QCOMPARE(tunnel.state, 3);
        QCOMPARE(tunnel.retransmissions(), qulonglong(41));
        qInfo("retransmission waits: %s", qPrintable([&] {
                  QStringList w;
                  for (qint64 v : waits)
                      w.append(QString::number(v));
                  return w.join(',');
              }()));
    }

    void threeRepeatedAcksResendTheMissingPacket()
    {
        InFlight link;
        qint64& clock = link.clock;
        Tunnel& tunnel = link.tunnel;
        RawPeer& peer = link.peer;
        QVERIFY(link.sent());
        clock += 50; // well inside the 200 ms timer
        // Packets 1..3 arrived, 0 did not: the peer repeats "expecting 0".
        for (int i = 0; i < 3; ++i)
            peer.send(tunnel::Ack, tunnel.localPort(), {}, 0, 0, 0, 500);
        QTRY_COMPARE(peer.ofType(tunnel::Data).size(), 5);
        QCOMPARE(peer.ofType(tunnel::Data).last().sequence, 0u);
        QCOMPARE(tunnel.retransmissions(), qulonglong(1));
        QCOMPARE(tunnel.state, 2);
    }

    // The peer advertises its free reorder slots, so a window below the whole
    // store says it holds packets after the one it expects: that one is resent
    // at once, and when the peer holds fewer than had time to arrive after it,
    // guesses go too: twice as many as are missing, less the copies still on
    // their way, each packet once, the oldest first. The
    // unmeasured round trip counts as 0 ms: a packet has had time to arrive
    // 2 ms after it went, and the front goes again 1 ms after its last copy,
    // in two copies when a tenth of at least 16 packets is missing.
    void lossIsRecoveredOnTheWindowsEvidence_data()
    {
        QTest::addColumn<int>("inFlight");       // packets 0..inFlight-1 sent
        QTest::addColumn<int>("ageMs");          // how long ago they went out
        QTest::addColumn<QList<int>>("windows"); // acks for packet 0, one per window value
        QTest::addColumn<int>("gapMs");          // the clock's step between those acks
        QTest::addColumn<QList<int>>("resent");  // sequence numbers sent again

        QTest::newRow("peer holds a later packet: the front at once")
            << 4 << 0 << QList<int>{511} << 0 << QList<int>{0};
        QTest::newRow("one repeat with a whole window: nothing") << 4 << 0 << QList<int>{512} << 0 << QList<int>{};
        QTest::newRow("three repeats: the front") << 4 << 0 << QList<int>{512, 512, 512} << 0 << QList<int>{0};
        QTest::newRow("more evidence within the wait: still once")
            << 4 << 0 << QList<int>{511, 510, 509} << 0 << QList<int>{0};
        QTest::newRow("all later ones held: only the front") << 4 << 2 << QList<int>{509} << 0 << QList<int>{0};
        QTest::newRow("two of three missing: every one of them")
            << 4 << 2 << QList<int>{511} << 0 << QList<int>{0, 1, 2, 3};
        QTest::newRow("one of three missing: two copies, oldest first")
            << 4 << 2 << QList<int>{510} << 0 << QList<int>{0, 1, 2};
        QTest::newRow("later evidence while the copies travel: nothing more")
            << 4 << 2 << QList<int>{511, 511, 511} << 0 << QList<int>{0, 1, 2, 3};
        QTest::newRow("the front again one millisecond after its copy")
            << 4 << 2 << QList<int>{511, 511} << 1 << QList<int>{0, 1, 2, 3, 0};
        QTest::newRow("a guess goes once: later only the front")
            << 4 << 2 << QList<int>{511, 511} << 2 << QList<int>{0, 1, 2, 3, 0};
        QTest::newRow("the next guess is the oldest not sent again yet")
            << 4 << 2 << QList<int>{510, 510} << 2 << QList<int>{0, 1, 2, 0, 3};
        QTest::newRow("copies on their way count against the guesses")
            << 8 << 2 << QList<int>{508, 508} << 1 << QList<int>{0, 1, 2, 3, 4, 5, 6, 0};
        QTest::newRow("a tenth missing: the front goes twice")
            << 20 << 2 << QList<int>{495} << 0 << QList<int>{0, 0, 1, 2, 3, 4};
        QTest::newRow("a twentieth missing: the front goes once")
            << 20 << 2 << QList<int>{494} << 0 << QList<int>{0, 1, 2};
        QTest::newRow("too few had time to arrive to tell: the front goes once")
            << 16 << 2 << QList<int>{504} << 0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    }
    void lossIsRecoveredOnTheWindowsEvidence()
    {
        QFETCH(int, inFlight);
        QFETCH(int, ageMs);
        QFETCH(QList<int>, windows);
        QFETCH(int, gapMs);
        QFETCH(QList<int>, resent);
        InFlight link(inFlight);
        QVERIFY(link.sent());
        // Old enough to have arrived, too young for a probe of the front.
        link.clock += ageMs;
        QCOMPARE(link.resentAfter(windows, gapMs), resent);
        QCOMPARE(link.tunnel.retransmissions(), qulonglong(resent.size()));
    }

    // A resend on evidence may itself be lost while a full window brings no new
    // evidence: it goes again after the recovery wait, long before the timed
    // schedule's 200 ms.
    void aLostResendGoesAgainBeforeTheTimer()
    {
        InFlight link;
        qint64& clock = link.clock;
        Tunnel& tunnel = link.tunnel;
        RawPeer& peer = link.peer;
        QVERIFY(link.sent());
        peer.send(tunnel::Ack, tunnel.localPort(), {}, 0, 0, 0, 509);
        QTRY_COMPARE(peer.ofType(tunnel::Data).size(), 5);
        // Packet 0's resend is lost; no ack comes. Well inside 200 ms of its first send:
        clock += 20;
        QTRY_COMPARE(peer.ofType(tunnel::Data).size(), 6);
        QCOMPARE(peer.ofType(tunnel::Data).last().sequence, 0u);
        clock += 20;
        QTRY_COMPARE(peer.ofType(tunnel::Data).size(), 7);
        // Once it is acknowledged, nothing more goes.
        peer.send(tunnel::Ack, tunnel.localPort(), {}, 0, 0, 4, 512);
        QTRY_COMPARE(tunnel.unacknowledged(), 0);
        clock += 100;
        peer.send(tunnel::Ping, tunnel.localPort(), word(8));
        QTRY_COMPARE(peer.ofType(tunnel::Pong).size(), 1);
        QCOMPARE(peer.ofType(tunnel::Data).size(), 7);
    }

    // Outside the timed schedule the front packet also goes again on its own:
    // when nothing said it was lost, two round trips and 3 ms after it went (the
    // last packets of a burst have nothing after them whose arrival would show
    // their loss); after a resend on the peer's evidence, a round trip and 1 ms
    // after that copy, without backing off, for 13 copies in all. The round
    // trip is the acks' (unmeasured here: 0 ms), but never less than the last
    // ping's.
    void theFrontGoesAgainWithoutNewEvidence_data()
    {
        QTest::addColumn<int>("pingMs");   // the last ping's round trip, 0 for none
        QTest::addColumn<int>("evidence"); // acks for packet 0 while the peer holds packet 1, 1 ms apart
        QTest::addColumn<int>("dueMs");    // after the sending, or after the last evidence; -1: never

        QTest::newRow("nothing heard") << 0 << 0 << 3;
        QTest::newRow("resent once on evidence") << 0 << 1 << 1;
        QTest::newRow("resent twelve times") << 0 << 12 << 1;
        QTest::newRow("resent thirteen times: only the timed schedule is left") << 0 << 13 << -1;
        QTest::newRow("a ping took 40 ms, nothing heard") << 40 << 0 << 83;
        QTest::newRow("a ping took 40 ms, resent once on evidence") << 40 << 1 << 41;
    }
    void theFrontGoesAgainWithoutNewEvidence()
    {
        QFETCH(int, pingMs);
        QFETCH(int, evidence);
        QFETCH(int, dueMs);
        InFlight link;
        // The ping goes before the data, so that no probe falls due while it travels.
        if (pingMs > 0) {
            QTRY_COMPARE(link.tunnel.state, 2);
            link.tunnel.onTick();
            QTRY_COMPARE(link.peer.ofType(tunnel::Ping).size(), 1);
            link.clock += pingMs;
            link.peer.send(tunnel::Pong, link.tunnel.localPort(), link.peer.ofType(tunnel::Ping).first().payload);
            QTRY_COMPARE(link.tunnel.rttMs(), pingMs);
        }
        QVERIFY(link.sent());
        const qint64 sentAt = link.clock;
        const auto copiesOfTheFront = [&link] {
            int n = 0;
            for (const tunnel::Packet& p : link.peer.ofType(tunnel::Data))
                n += p.sequence == 0 ? 1 : 0;
            return n;
        };
        for (int i = 0; i < evidence; ++i) {
            if (i > 0)
                link.clock += 1;
            link.peer.send(tunnel::Ack, link.tunnel.localPort(), {}, 0, 0, 0, 511);
            QTRY_COMPARE(copiesOfTheFront(), i + 2);
        }
        const qint64 from = evidence == 0 ? sentAt : link.clock;
        QCOMPARE(link.tunnel.frontResendAt(), dueMs < 0 ? 0 : from + dueMs);
        if (dueMs < 0)
            return;
        const int before = copiesOfTheFront();
        link.clock = from + dueMs;
        QTRY_COMPARE(copiesOfTheFront(), before + 1);
        QCOMPARE(link.peer.ofType(tunnel::Data).last().sequence, 0u);
        // Acknowledged: nothing more is due.
        link.peer.send(tunnel::Ack, link.tunnel.localPort(), {}, 0, 0, 4, 512);
        QTRY_COMPARE(link.tunnel.unacknowledged(), 0);
        QCOMPARE(link.tunnel.frontResendAt(), 0);
    }

    // Keep-alive pings go every 10 s; while data is in flight one goes every
    // 100 ms, since its pong times the round trip beyond doubt.
    void pingsWhileDataIsInFlight_data()
    {
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<QList<int>>("pingsAt"); // ms after the first tick, ticks every 20 ms for 1 s

        QTest::newRow("data in flight") << true << QList<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
        QTest::newRow("idle link") << false << QList<int>{0};
    }
    void pingsWhileDataIsInFlight()
    {
        QFETCH(bool, inFlight);
        QFETCH(QList<int>, pingsAt);
        qint64 clock = 1000000;
        Tunnel tunnel;
        tunnel.setClock([&clock] { return clock; });
        quietOpen(tunnel, 1);
        RawPeer peer;
        tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
        peer.send(tunnel::Punch, tunnel.localPort(), kToken);
        QTRY_COMPARE(tunnel.state, 2);
        if (inFlight)
            tunnel.sendData(1, "unanswered");
        const qint64 start = clock;
        QList<int> seen;
        for (; clock <= start + 1000; clock += 20) {
            const int before = peer.ofType(tunnel::Ping).size();
            tunnel.onTick();
            // Every tick's ping (or its absence) shows once the tick's pong round trip is through.
            peer.send(tunnel::Ping, tunnel.localPort(), word(quint32(clock)));
            QTRY_COMPARE(peer.ofType(tunnel::Pong).size(), int((clock - start) / 20) + 1);
            if (peer.ofType(tunnel::Ping).size() > before)
                seen.append(int(clock - start));
        }
        QCOMPARE(seen, pingsAt);
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("silence") << "silence"
                                 << "对端长时间无响应，连接已中断";
        QTest::newRow("punching without answer") << "punch"
                                                 << "打洞超时：双方网络均为对称 NAT，建议开启 UPnP 或改用中继";
    }
    void failureTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Tunnel tunnel;
        tunnel.setPunchTiming(20, 300);
        tunnel.setSilenceLimitMs(300);
        quietOpen(tunnel, 0);
        RawPeer peer;
        QSignalSpy failed(&tunnel, &Tunnel::failed);
        QSignalSpy states(&tunnel, &Tunnel::stateChanged);
        tunnel.connectPeer(QHostAddress::LocalHost, peer.port(), kToken);
        if (kind == "silence") {
            peer.send(tunnel::Punch, tunnel.localPort(), kToken);
            QTRY_COMPARE(tunnel.state, 2);
        }
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().at(0).toString(), text);
        QCOMPARE(states.last().at(0).toInt(), 3);
        QCOMPARE(states.last().at(1).toString(), text);
        qInfo("%s", qPrintable(text));
        if (kind == "punch")
            QVERIFY(peer.ofType(tunnel::Punch).size() >= 10);
    }

    void closeSendsOneBye()
    {
        Tunnel host;
        Tunnel guest;
        quietOpen(host, 0);
        quietOpen(guest, 1);
        host.connectPeer(QHostAddress::LocalHost, guest.localPort(), kToken);
        guest.connectPeer(QHostAddress::LocalHost, host.localPort(), kToken);
        QTRY_COMPARE(host.state, 2);
        QTRY_COMPARE(guest.state, 2);
        QSignalSpy hostFailed(&host, &Tunnel::failed);
        QSignalSpy hostStates(&host, &Tunnel::stateChanged);
        const qulonglong before = guest.datagramsSent();
        guest.close();
        QCOMPARE(guest.datagramsSent(), before + 1);
        QCOMPARE(guest.state, 4);
        QCOMPARE(guest.stateText, QStringLiteral("已断开"));
        QCOMPARE(guest.localPort(), quint16(0));
        QCOMPARE(guest.forwardPort, quint16(0));
        QVERIFY(hostStates.wait());
        QCOMPARE(host.state, 4);
        QCOMPARE(host.stateText, QStringLiteral("对方已关闭房间"));
        qInfo("host after the bye: %s", qPrintable(host.stateText));
        QCOMPARE(hostFailed.count(), 0);
        // A second close sends nothing more.
        guest.close();
        QCOMPARE(guest.datagramsSent(), before + 1);
    }

    void openOnATakenPort()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
        Tunnel tunnel;
        tunnel.setStunServers({});
        QString error;
        QVERIFY(!tunnel.open(0, holder.localPort(), &error));
        QVERIFY2(error.startsWith(QStringLiteral("无法绑定 UDP 端口：")), qPrintable(error));
        QVERIFY(error.size() > QStringLiteral("无法绑定 UDP 端口：").size());
        QCOMPARE(tunnel.localPort(), quint16(0));
        QCOMPARE(tunnel.state, 0);
    }

    void completeInOrderUnderSimulatedLoss()
    {
        GameServer game;
        Tunnel host;
        Tunnel guest;
        quietOpen(host, 0);
        quietOpen(guest, 1);
        host.gamePort = game.port();
        host.lossPercent = 8;
        guest.lossPercent = 8;
        host.connectPeer(QHostAddress::LocalHost, guest.localPort(), kToken);
        guest.connectPeer(QHostAddress::LocalHost, host.localPort(), kToken);
        QTRY_COMPARE(host.state, 2);
        QTRY_COMPARE(guest.state, 2);
        QByteArray expected;
        for (quint32 i = 0; i < 5000; ++i) {
            expected += word(i);
            guest.sendData(1, word(i));
            if (i % 200 == 199) // a paced sender, as the stream pump is
                QTRY_VERIFY_WITH_TIMEOUT(guest.unacknowledged() < 200, 20000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(game.all().size(), expected.size(), 60000);
        QCOMPARE(game.all(), expected);
        QVERIFY(guest.retransmissions() > 0);
        QCOMPARE(host.state, 2);
    }
};

QTEST_GUILESS_MAIN(TunnelTest)
#include "tst_tunnel.moc"
