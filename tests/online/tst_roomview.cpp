/*
 * Checks the roomview helpers against fixed inputs and exact expected results, with no window
 * involved. Most cases are table-driven: a slot ending in _data fills rows, and Qt Test then calls
 * the slot of the same name once per row, which fetches the columns by name and type. The other
 * slots call the helpers directly with literal values. The cases share no state, so each can run
 * alone or in another order.
 */
#include "online/LanScanner.h"
#include "online/RoomView.h"

#include <QTest>

namespace {

// Sets just the three members these cases vary; leaving out motd gives a null string.
LanWorld world(const QString& address, int port, const QString& motd = QString())
{
    LanWorld w;
    w.address = address;
    w.port = port;
    w.motd = motd;
    return w;
}

} // namespace

class RoomViewTest : public QObject
{
    Q_OBJECT

private slots:
    void lamp_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("expected");
        // State 2 reads as connected for roles 1 and 2, so this row shows that role 0 is decided
        // first and the state is then ignored.
        QTest::newRow("idle, whatever the tunnel says") << 0 << 2 << "#6E6E6E steady 未联机";
        // Both roles expect the same lamp for a given state, except for the waiting text, which
        // states 0 and 4 share.
        for (int role : {1, 2}) {
            const QByteArray who = role == 1 ? "host" : "guest";
            const QString waiting = role == 1 ? QStringLiteral("等待朋友加入…") : QStringLiteral("正在加入房间…");
            QTest::addRow("%s 0", who.constData()) << role << 0 << QString("#C9A227 pulsing " + waiting);
            QTest::addRow("%s 1", who.constData()) << role << 1 << "#4A8FE0 pulsing 正在穿透 NAT…";
            QTest::addRow("%s 2", who.constData()) << role << 2 << "#1D5BD6 pulsing 已连接";
            QTest::addRow("%s 3", who.constData()) << role << 3 << "#B84A42 steady 连接失败";
            QTest::addRow("%s 4", who.constData()) << role << 4 << QString("#C9A227 pulsing " + waiting);
        }
    }
    void lamp()
    {
        QFETCH(int, role);
        QFETCH(int, state);
        QFETCH(QString, expected);
        const roomview::Lamp lamp = roomview::lampFor(role, state);
        // Joining the three fields lets one comparison cover them all: role 1 with state 3 must
        // give "#B84A42 steady 连接失败".
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(lamp.colour, lamp.pulsing ? "pulsing" : "steady", lamp.text), expected);
    }

    void shortBytes_data()
    {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0ull << "0 B";
        QTest::newRow("below a KB") << 1023ull << "1023 B";
        QTest::newRow("one KB") << 1024ull << "1.0 KB";
        // The unit follows from the byte count before rounding: 1048575 / 1024 is 1023.999, which
        // one decimal shows as 1024.0, still in KB.
        QTest::newRow("just below a MB") << 1048575ull << "1024.0 KB";
        QTest::newRow("one MB") << 1048576ull << "1.0 MB";
        // MB is the largest unit, so 5368709120 / 1048576 is shown as 5120.0 MB.
        QTest::newRow("large") << 5368709120ull << "5120.0 MB";
    }
    void shortBytes()
    {
        QFETCH(qulonglong, bytes);
        QFETCH(QString, expected);
        QCOMPARE(roomview::shortBytes(bytes), expected);
    }

    void smallTexts()
    {
        QCOMPARE(roomview::delayText(0), QStringLiteral("--"));
        QCOMPARE(roomview::delayText(-1), QStringLiteral("--"));
        QCOMPARE(roomview::delayText(37), QStringLiteral("37 ms"));
        QCOMPARE(roomview::serverText(QStringLiteral("https://ntfy.sh")), QStringLiteral("ntfy.sh"));
        QCOMPARE(roomview::serverText(QStringLiteral("http://127.0.0.1:8080")), QStringLiteral("127.0.0.1:8080"));
        // A scheme other than http or https stays in the text, while a setting with nothing behind
        // its scheme reads like an empty one.
        QCOMPARE(roomview::serverText(QStringLiteral("ftp://x")), QStringLiteral("ftp://x"));
        QCOMPARE(roomview::serverText(QStringLiteral("https://")), QStringLiteral("-"));
        QCOMPARE(roomview::serverText(QString()), QStringLiteral("-"));
    }

    void typedCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower case without dash") << "28t5cy3w"
                                                 << "28T5-CY3W";
        // The dash comes with the fifth character, so deleting back to four removes it again.
        QTest::newRow("four characters, no dash yet") << "28t5"
                                                      << "28T5";
        QTest::newRow("five characters") << "28t5c"
                                         << "28T5-C";
        QTest::newRow("blanks and symbols dropped") << " 28 t5-c*y3w "
                                                    << "28T5-CY3W";
        QTest::newRow("more than eight keeps the first eight") << "28T5CY3WQQ"
                                                               << "28T5-CY3W";
        // Dropping happens before grouping: without the ä seven characters remain, and the dash
        // goes behind the fourth of those.
        QTest::newRow("letters outside A-Z dropped") << "28ä5cy3w"
                                                     << "285C-Y3W";
        QTest::newRow("empty") << ""
                               << "";
    }
    void typedCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(roomview::typedCode(typed), expected);
    }

    void worldsSignatureFollowsAddressesAndPorts()
    {
        const QString base = roomview::worldsSignature({world("10.0.0.2", 25565, "A"), world("10.0.0.3", 40000)});
        QCOMPARE(base, QStringLiteral("10.0.0.2:25565|10.0.0.3:40000|"));
        // A changed motd must leave the signature alone, whereas a changed port or a missing world
        // must alter it.
        QCOMPARE(roomview::worldsSignature({world("10.0.0.2", 25565, "new message"), world("10.0.0.3", 40000)}), base);
        QVERIFY(roomview::worldsSignature({world("10.0.0.2", 25566, "A"), world("10.0.0.3", 40000)}) != base);
        QVERIFY(roomview::worldsSignature({world("10.0.0.2", 25565, "A")}) != base);
        QCOMPARE(roomview::worldsSignature({}), QString());
    }

    void ownWorldPort()
    {
        const QList<QHostAddress> own{QHostAddress(QStringLiteral("192.168.0.7")),
                                      QHostAddress(QStringLiteral("10.9.9.9"))};
        // The first world belongs to another machine, so the search goes on to the second, whose
        // address is in the own list.
        QCOMPARE(roomview::ownWorldPort({world("192.168.0.20", 40000), world("10.9.9.9", 41000)}, own), quint16(41000));
        QCOMPARE(roomview::ownWorldPort({world("192.168.0.20", 40000)}, own), quint16(0));
        // Port 0 is no usable match; the search continues to the next world at the same address.
        QCOMPARE(roomview::ownWorldPort({world("192.168.0.7", 0), world("192.168.0.7", 42000)}, own), quint16(42000));
        // Loopback counts as own only if the list contains it.
        QCOMPARE(roomview::ownWorldPort({world("127.0.0.1", 43000)}, own), quint16(0));
    }

    void portFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("usual") << "25565" << 25565;
        QTest::newRow("lowest") << "1" << 1;
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("too high") << "65536" << 0;
        QTest::newRow("word") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void portFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // QCOMPARE needs the same type on both sides, and the column holds int; 0 is the result
        // for text that is no port from 1 to 65535.
        QCOMPARE(int(roomview::portFromText(text)), expected);
    }
};

QTEST_GUILESS_MAIN(RoomViewTest)
#include "tst_roomview.moc"
