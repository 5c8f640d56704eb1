/*
 * Checks the STUN message code on hand-built bytes: the request it makes, the answers it accepts
 * or rejects, and the order of its server list. The helpers turn spaced hex into bytes, and
 * message() puts a header with the matching length before the attributes, while rows that need a
 * wrong length call header() directly. No socket is used.
 */
#include "app/Endpoints.h"
#include "online/Stun.h"

#include <QTest>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A message header with the given type and length field, cookie and a fixed transaction id.
QByteArray header(const char* type, int length)
{
    QByteArray h = hex(type);
    // Network byte order, high byte first: 200 is written as 00 C8.
    h.append(char(length >> 8)).append(char(length & 0xFF));
    h.append(hex("2112A442"));
    h.append(hex("0102030405060708090A0B0C"));
    return h;
}

QByteArray message(const QByteArray& attributes, const char* type = "0101")
{
    return header(type, attributes.size()) + attributes;
}

} // namespace

class StunMessageTest : public QObject
{
    Q_OBJECT

private slots:
    void request()
    {
        const QByteArray a = stun::bindingRequest();
        const QByteArray b = stun::bindingRequest();
        // A bare header: type 0x0001, no attributes, the cookie and a 12-byte id that must differ
        // between the two calls.
        QCOMPARE(a.size(), 20);
        QCOMPARE(a.left(8), hex("0001 0000 2112A442"));
        QVERIFY(stun::transactionId(a) != stun::transactionId(b));
        QCOMPARE(stun::transactionId(a).size(), 12);
    }

    void parses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");

        // XORing with the cookie 2112A442 gives the plain values: A113 becomes 8001, port 32769,
        // and 5E12A443 becomes 7F000001.
        const QByteArray xor127 = hex("0020 0008 00 01 A113 5E12A443");
        QTest::newRow("xor mapped vector") << message(xor127) << true << "127.0.0.1" << 32769;
        QTest::newRow("mapped address") << message(hex("0001 0008 00 01 1F90 C0A80102")) << true << "192.168.1.2"
                                        << 8080;
        // The length 5 leaves out the three padding bytes, so the parser must step 8 bytes to
        // reach the next header.
        QTest::newRow("unknown attribute skipped with padding")
            << message(hex("8022 0005 4142434445 000000") + xor127) << true << "127.0.0.1" << 32769;
        QTest::newRow("earlier mapped wins over xor")
            << message(hex("0001 0008 00 01 1F90 C0A80102") + xor127) << true << "192.168.1.2" << 8080;
        // Family 2 with a 20-byte value is passed over, not treated as a failure, and the search
        // goes on.
        QTest::newRow("ipv6 xor then mapped") << message(hex("0020 0014 00 02 A113 00112233445566778899AABBCCDDEEFF") +
                                                         hex("0001 0008 00 01 0050 0A000001"))
                                              << true << "10.0.0.1" << 80;
        QTest::newRow("value length 7 skipped")
            << message(hex("0020 0007 00 01 A113 5E12A4 00") + hex("0001 0008 00 01 0050 0A000001")) << true
            << "10.0.0.1" << 80;
        QTest::newRow("value length 7 alone") << message(hex("0020 0007 00 01 A113 5E12A4 00")) << false << "" << 0;
        // The length field claims 200 bytes where 12 follow; a complete attribute within the
        // datagram is still accepted.
        QTest::newRow("length field beyond the datagram")
            << header("0101", 200) + xor127 << true << "127.0.0.1" << 32769;
        // Here the field ends the message after 8 of the attribute's 12 bytes, so the other 4 must
        // not count.
        QTest::newRow("length field cuts the attribute") << header("0101", 8) + xor127 << false << "" << 0;
        QTest::newRow("value overrunning the end") << message(hex("0020 0008 00 01 A113 5E12A4")) << false << "" << 0;
        QTest::newRow("error response") << message(xor127, "0111") << false << "" << 0;
        QTest::newRow("request type") << message(xor127, "0001") << false << "" << 0;
        QTest::newRow("wrong cookie") << hex("0101 000C 2112A443 0102030405060708090A0B0C") + xor127 << false << ""
                                      << 0;
        QTest::newRow("no attributes") << message(QByteArray()) << false << "" << 0;
        QTest::newRow("too few header bytes") << message(xor127).left(19) << false << "" << 0;
        // After the 8 bytes of the first attribute only 2 are left, fewer than the 4 of an
        // attribute header.
        QTest::newRow("too few bytes for the next header")
            << message(hex("8022 0004 41424344 0000")) << false << "" << 0;
    }
    void parses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, ok);
        QFETCH(QString, address);
        QFETCH(int, port);
        stun::MappedEndpoint endpoint;
        // Marker values show that a failed parse leaves the caller's endpoint untouched.
        endpoint.address = QHostAddress(QStringLiteral("1.2.3.4"));
        endpoint.port = 7;
        QCOMPARE(stun::parseBindingResponse(datagram, &endpoint), ok);
        QCOMPARE(endpoint.address.toString(), ok ? address : QStringLiteral("1.2.3.4"));
        QCOMPARE(int(endpoint.port), ok ? port : 7);
    }

    void serversInTrialOrder()
    {
        const QStringList servers = stun::servers();
        QCOMPARE(servers.size(), 5);
        const QStringList ports = {"3478", "3478", "3478", "19302", "3478"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(servers.at(i).section(QLatin1Char(':'), 1), ports.at(i));
            QVERIFY(!servers.at(i).section(QLatin1Char(':'), 0, 0).isEmpty());
        }
        // An override by name must reach the second entry on the next call. It is shared state, so
        // reset() removes it again.
        Endpoints::setBase(QStringLiteral("stun2"), QStringLiteral("127.0.0.1:3479"));
        QCOMPARE(stun::servers().at(1), QStringLiteral("127.0.0.1:3479"));
        Endpoints::reset();
    }
};

QTEST_APPLESS_MAIN(StunMessageTest)
#include "tst_stunmessage.moc"
