/*
 * Drives StunDiscovery over loopback UDP sockets and checks which servers it asks, when it reports
 * and with what endpoint. A Client owns the socket and passes each datagram to handleReply, while
 * FakeServer objects keep the requests until a test answers them. Control runs through the Qt
 * event loop: the QTRY macros and spy waits let requests, replies and timeouts take place, so a
 * test waits for a request before it reads one. The last test uses a running coturn in place of
 * the fake.
 */
#include "LocalCoturn.h"

#include "online/Stun.h"
#include "online/StunDiscovery.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// The side that owns the socket, as the tunnel does: every datagram goes to the
// discovery, the public endpoint starts as the placeholder and follows `mapped`,
// and each `finished` records the endpoint known at that moment.
struct Client
{
    QUdpSocket socket;
    // Declared after the socket, so it is destroyed first and the pointer given to start() stays
    // valid for its whole life.
    StunDiscovery discovery;
    QHostAddress publicAddress;
    quint16 publicPort = 0;
    QList<QPair<QHostAddress, quint16>> reports;

    explicit Client(const QStringList& servers, int waitMs = 700)
    {
        // Port 0 lets the system choose a free port, which localPort() can name only after the
        // bind.
        socket.bind(QHostAddress::LocalHost, 0);
        publicAddress = QHostAddress::LocalHost;
        publicPort = socket.localPort();
        discovery.setServers(servers);
        discovery.setWaitMs(waitMs);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            // One readyRead can stand for several datagrams, and QUdpSocket does not signal again
            // while one is left unread, so the queue is drained.
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                discovery.handleReply(d.data(), d.senderAddress(), quint16(d.senderPort()));
            }
        });
        QObject::connect(&discovery, &StunDiscovery::mapped, [this](const QHostAddress& a, quint16 p) {
            publicAddress = a;
            publicPort = p;
        });
        // Copies the endpoint as it stands, so an answer shows up in the report only if mapped
        // comes before finished.
        QObject::connect(&discovery, &StunDiscovery::finished, [this] { reports.append({publicAddress, publicPort}); });
    }
};

// A STUN server played by the test: it records requests and answers only when told.
struct FakeServer
{
    QUdpSocket socket;
    QList<QNetworkDatagram> requests;

    FakeServer()
    {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams())
                requests.append(socket.receiveDatagram());
        });
    }
    QString entry() const { return QStringLiteral("127.0.0.1:%1").arg(socket.localPort()); }

    // A success response naming 203.0.113.7:40000 for a transaction id.
    static QByteArray answer(const QByteArray& transactionId)
    {
        // Type 0x0101 and length 12, that is a 4-byte attribute header plus an 8-byte value, then
        // the cookie. The caller's 12 id bytes complete the 20-byte header.
        QByteArray reply = QByteArray::fromHex("0101000C2112A442") + transactionId;
        // Attribute 0x0020 of length 8 opens with a zero byte and family 1 for IPv4; port and
        // address fill the other 6 bytes.
        reply += QByteArray::fromHex("002000080001");
        char value[6];
        // Both fields are XORed with the cookie, the port with its upper 16 bits: 40000 is 0x9C40
        // and goes out as 0xBD52, and 0xCB007107 becomes 0xEA12D545.
        qToBigEndian<quint16>(40000 ^ 0x2112, value);
        qToBigEndian<quint32>(0xCB007107u ^ 0x2112A442u, value + 2);
        return reply + QByteArray(value, 6);
    }
    // Echoes the request's id back to its sender. Passing another loopback socket as from changes
    // only the source port the client sees.
    void reply(const QNetworkDatagram& request, QUdpSocket* from = nullptr)
    {
        (from ? from : &socket)
            ->writeDatagram(answer(stun::transactionId(request.data())), request.senderAddress(),
                            quint16(request.senderPort()));
    }
};

quint16 freeUdpPort()
{
    return LocalCoturn::freeUdpPort();
}

} // namespace

class StunDiscoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void firstAnsweringServerEndsTheSequence()
    {
        FakeServer first;
        FakeServer second;
        Client client({first.entry(), second.entry()});
        QSignalSpy finished(&client.discovery, &StunDiscovery::finished);
        client.discovery.start(&client.socket);
        QTRY_COMPARE(first.requests.size(), 1);
        first.reply(first.requests.first());
        QTRY_COMPARE(client.reports.size(), 1);
        QCOMPARE(client.reports.first().first.toString(), QStringLiteral("203.0.113.7"));
        QCOMPARE(client.reports.first().second, quint16(40000));
        // The other server is never asked, and no second report follows.
        QVERIFY(!finished.wait(client.discovery.waitMs() + 100));
        QCOMPARE(second.requests.size(), 0);
        QCOMPARE(client.reports.size(), 1);
    }

    void foreignAnswersAreIgnored_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("foreign transaction id") << "id";
        QTest::newRow("right id from another port") << "port";
        QTest::newRow("error response") << "error";
    }
    void foreignAnswersAreIgnored()
    {
        QFETCH(QString, fault);
        FakeServer server;
        Client client({server.entry()}, 300);
        QSignalSpy mapped(&client.discovery, &StunDiscovery::mapped);
        client.discovery.start(&client.socket);
        QTRY_COMPARE(server.requests.size(), 1);
        const QNetworkDatagram request = server.requests.first();
        QUdpSocket stranger;
        stranger.bind(QHostAddress::LocalHost, 0);
        if (fault == "id") {
            server.reply(
                QNetworkDatagram(stun::bindingRequest(), request.senderAddress(), quint16(request.senderPort())));
        } else if (fault == "port") {
            // Correct in every byte; only the source port differs from the server that was asked.
            server.reply(request, &stranger);
        } else {
            QByteArray error = FakeServer::answer(stun::transactionId(request.data()));
            // Turns the type 0x0101 into 0x0111, a binding error response, and leaves the id and
            // the mapped address as they were.
            error[1] = 0x11;
            server.socket.writeDatagram(error, request.senderAddress(), quint16(request.senderPort()));
        }
        // The sequence goes on to its end with the placeholder.
        QTRY_COMPARE(client.reports.size(), 1);
        QCOMPARE(mapped.count(), 0);
        QCOMPARE(client.reports.first().first, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(client.reports.first().second, client.socket.localPort());
    }

    void allServersSilentReportsThePlaceholderOnce()
    {
        QList<FakeServer*> servers;
        QStringList entries;
        for (int i = 0; i < 5; ++i) {
            servers.append(new FakeServer);
            entries.append(servers.last()->entry());
        }
        Client client(entries, 60);
        QSignalSpy finished(&client.discovery, &StunDiscovery::finished);
        client.discovery.start(&client.socket);
        QVERIFY(finished.wait(5000));
        // Each server was asked once, in order, before the one report.
        for (FakeServer* server : servers)
            QCOMPARE(server->requests.size(), 1);
        // Neighbouring requests must differ, which shows that a transaction id is not reused for
        // the next server.
        for (int i = 1; i < 5; ++i)
            QVERIFY(servers.at(i - 1)->requests.first().data() != servers.at(i)->requests.first().data());
        QCOMPARE(client.reports.size(), 1);
        QCOMPARE(client.reports.first().first, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(client.reports.first().second, client.socket.localPort());

        // A late answer still updates the endpoint, without a second report.
        QSignalSpy mapped(&client.discovery, &StunDiscovery::mapped);
        // The id sent to the third server has to stay valid after the sequence has ended and two
        // more servers have been asked.
        servers.at(2)->reply(servers.at(2)->requests.first());
        QVERIFY(mapped.wait(5000));
        QCOMPARE(client.publicPort, quint16(40000));
        QCOMPARE(finished.count(), 1);
        qDeleteAll(servers);
    }

    void unusableEntriesAreSkipped()
    {
        FakeServer server;
        // Four entries with no port, a non-numeric port or an IPv6 address come before the usable
        // one. They must be passed over without a wait: at 2000 ms each they would take 8 seconds,
        // beyond the 5-second default of QTRY_COMPARE.
        Client client({"no-port-here", "127.0.0.1:notaport", "[::1]:3478", "::1",
                       QStringLiteral("localhost:%1").arg(server.socket.localPort())},
                      2000);
        client.discovery.start(&client.socket);
        // localhost goes through the asynchronous lookup.
        QTRY_COMPARE(server.requests.size(), 1);
        server.reply(server.requests.first());
        QTRY_COMPARE(client.reports.size(), 1);
        QCOMPARE(client.publicPort, quint16(40000));
    }

    void stopReportsNothing()
    {
        FakeServer server;
        Client client({server.entry()}, 50);
        QSignalSpy finished(&client.discovery, &StunDiscovery::finished);
        client.discovery.start(&client.socket);
        QTRY_COMPARE(server.requests.size(), 1);
        client.discovery.stop();
        // Four times the 50 ms wait, so a timer still running after stop() would have reported by
        // now.
        QVERIFY(!finished.wait(200));
        QCOMPARE(client.reports.size(), 0);
    }

    void realServer()
    {
        if (!LocalCoturn::installed())
            QSKIP("turnserver (Debian package coturn) is not installed: scripts/setup installs it");
        LocalCoturn coturn;
        QString error;
        QVERIFY2(coturn.start(&error), qPrintable(error));
        const quint16 port = coturn.port;

        // The test starts nothing on this port, so the discovery has to get past a silent first
        // entry before coturn is asked.
        const QString closed = QStringLiteral("127.0.0.1:%1").arg(freeUdpPort());
        Client client({closed, QStringLiteral("127.0.0.1:%1").arg(port)}, 300);
        QSignalSpy finished(&client.discovery, &StunDiscovery::finished);
        client.discovery.start(&client.socket);
        QTRY_COMPARE_WITH_TIMEOUT(client.reports.size(), 1, 5000);
        QCOMPARE(client.reports.first().first, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(client.reports.first().second, client.socket.localPort());
        qInfo("coturn reported %s:%u", qPrintable(client.reports.first().first.toString()),
              client.reports.first().second);
        // Longer than the 300 ms wait, so a leftover timer would show as a second report.
        QVERIFY(!finished.wait(400));
        QCOMPARE(client.reports.size(), 1);
    }
};

QTEST_GUILESS_MAIN(StunDiscoveryTest)
#include "tst_stundiscovery.moc"
