#include "NetLab.h"

#include "online/LanScanner.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

namespace {

quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

QString describe(const QList<LanWorld>& worlds)
{
    QStringList parts;
    for (const LanWorld& w : worlds)
        parts.append(QStringLiteral("%1|%2|%3").arg(w.motd, w.address).arg(w.port));
    return parts.join(QLatin1String(" ; "));
}

} // namespace

class LanScannerTest : public QObject
{
    Q_OBJECT

private slots:
    void announcements_data()
    {
        QTest::addColumn<QList<QByteArray>>("datagrams");
        QTest::addColumn<QString>("expected"); // motd|address|port, in order

        const QByteArray world = "[MOTD]My World[/MOTD][AD]25565[/AD]";
        QTest::newRow("one world") << QList<QByteArray>{world} << "My World|127.0.0.1|25565";
        QTest::newRow("same again: one entry") << QList<QByteArray>{world, world} << "My World|127.0.0.1|25565";
        QTest::newRow("two ports of one host") << QList<QByteArray>{world, "[MOTD]Other[/MOTD][AD]25566[/AD]"}
                                               << "My World|127.0.0.1|25565 ; Other|127.0.0.1|25566";
        QTest::newRow("new message keeps the place")
            << QList<QByteArray>{world, "[MOTD]B[/MOTD][AD]1[/AD]", "[MOTD]Renamed[/MOTD][AD]25565[/AD]"}
            << "Renamed|127.0.0.1|25565 ; B|127.0.0.1|1";
        QTest::newRow("spaces kept") << QList<QByteArray>{"[MOTD]  padded  [/MOTD][AD]25565[/AD]"}
                                     << "  padded  |127.0.0.1|25565";
        QTest::newRow("empty message") << QList<QByteArray>{"[MOTD][/MOTD][AD]25565[/AD]"} << "|127.0.0.1|25565";
        QTest::newRow("utf-8 message")
            << QList<QByteArray>{QString::fromUtf8("[MOTD]我的世界[/MOTD][AD]25565[/AD]").toUtf8()}
            << QString::fromUtf8("我的世界|127.0.0.1|25565");
        QTest::newRow("lower-case markers") << QList<QByteArray>{"[motd]x[/motd][ad]25565[/ad]"} << "";
        QTest::newRow("port 0") << QList<QByteArray>{"[MOTD]x[/MOTD][AD]0[/AD]"} << "";
        QTest::newRow("port -1") << QList<QByteArray>{"[MOTD]x[/MOTD][AD]-1[/AD]"} << "";
        QTest::newRow("port letters") << QList<QByteArray>{"[MOTD]x[/MOTD][AD]abc[/AD]"} << "";
        QTest::newRow("port empty") << QList<QByteArray>{"[MOTD]x[/MOTD][AD][/AD]"} << "";
        QTest::newRow("port 70000") << QList<QByteArray>{"[MOTD]x[/MOTD][AD]70000[/AD]"} << "";
        QTest::newRow("port 65535") << QList<QByteArray>{"[MOTD]x[/MOTD][AD]65535[/AD]"} << "x|127.0.0.1|65535";
        QTest::newRow("AD before MOTD") << QList<QByteArray>{"[AD]25565[/AD][MOTD]x[/MOTD]"} << "x|127.0.0.1|25565";
        QTest::newRow("closing MOTD before opening") << QList<QByteArray>{"[/MOTD][MOTD]x[AD]25565[/AD]"} << "";
        QTest::newRow("closing MOTD before and after")
            << QList<QByteArray>{"[/MOTD][MOTD]x[/MOTD][AD]25565[/AD]"} << "";
        QTest::newRow("closing AD before opening") << QList<QByteArray>{"[MOTD]x[/MOTD][/AD]25565[AD]"} << "";
        QTest::newRow("missing marker") << QList<QByteArray>{"[MOTD]x[/MOTD][AD]25565"} << "";
        QTest::newRow("bytes after a NUL ignored")
            << QList<QByteArray>{world + QByteArray("\0[AD]1[/AD]garbage\xff", 20)} << "My World|127.0.0.1|25565";
        QTest::newRow("NUL before a marker")
            << QList<QByteArray>{QByteArray("[MOTD]My World[/MOTD][AD]25565\0[/AD]", 36)} << "";
    }
    void announcements()
    {
        QFETCH(QList<QByteArray>, datagrams);
        QFETCH(QString, expected);
        LanScanner scanner;
        const quint16 port = freePort();
        scanner.setPort(port);
        scanner.start();
        QVERIFY2(scanner.error().isEmpty(), qPrintable(scanner.error()));
        QUdpSocket sender;
        QSignalSpy changed(&scanner, &LanScanner::changed);
        for (const QByteArray& d : datagrams) {
            sender.writeDatagram(d, QHostAddress::LocalHost, port);
            QVERIFY(changed.wait());
        }
        qInfo("%s", qPrintable(describe(scanner.entries())));
        QCOMPARE(describe(scanner.entries()), expected);
    }

    void renewsLastSeenAndPrunes()
    {
        qint64 clock = 1000000;
        LanScanner scanner;
        const quint16 port = freePort();
        scanner.setPort(port);
        scanner.setClock([&clock] { return clock; });
        scanner.start();
        QUdpSocket sender;
        QSignalSpy changed(&scanner, &LanScanner::changed);
        sender.writeDatagram("[MOTD]A[/MOTD][AD]1000[/AD]", QHostAddress::LocalHost, port);
        QVERIFY(changed.wait());
        clock += 1000;
        sender.writeDatagram("[MOTD]B[/MOTD][AD]2000[/AD]", QHostAddress::LocalHost, port);
        QVERIFY(changed.wait());
        sender.writeDatagram("[MOTD]A[/MOTD][AD]1000[/AD]", QHostAddress::LocalHost, port);
        QVERIFY(changed.wait());
        QCOMPARE(scanner.entries().size(), 2);
        QCOMPARE(scanner.entries().at(0).lastSeen, clock);

        // Both 6000 ms old: kept, and a prune that removes nothing says nothing.
        clock += 6000;
        changed.clear();
        scanner.prune();
        QCOMPARE(scanner.entries().size(), 2);
        QCOMPARE(changed.count(), 0);
        clock += 1;
        scanner.prune();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scanner.entries().size(), 0);
    }

    void prunesOnItsTimer()
    {
        qint64 clock = 1000000;
        LanScanner scanner;
        const quint16 port = freePort();
        scanner.setPort(port);
        scanner.setClock([&clock] { return clock; });
        scanner.setPruneIntervalMs(20);
        scanner.start();
        QUdpSocket sender;
        QSignalSpy changed(&scanner, &LanScanner::changed);
        sender.writeDatagram("[MOTD]A[/MOTD][AD]1000[/AD]", QHostAddress::LocalHost, port);
        QVERIFY(changed.wait());
        clock += 6001;
        QVERIFY(changed.wait());
        QCOMPARE(scanner.entries().size(), 0);
    }

    void oneChangePerBatch()
    {
        LanScanner scanner;
        const quint16 port = freePort();
        scanner.setPort(port);
        scanner.start();
        QUdpSocket sender;
        for (int i = 1; i <= 3; ++i)
            sender.writeDatagram(QStringLiteral("[MOTD]w%1[/MOTD][AD]%1[/AD]").arg(i).toUtf8(), QHostAddress::LocalHost,
                                 port);
        // All three wait in the socket before the notification is handled.
        QSignalSpy changed(&scanner, &LanScanner::changed);
        QVERIFY(changed.wait());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scanner.entries().size(), 3);
    }

    void keepsAtMost64Worlds()
    {
        qint64 clock = 1000000;
        LanScanner scanner;
        const quint16 port = freePort();
        scanner.setPort(port);
        scanner.setClock([&clock] { return clock; });
        scanner.start();
        QUdpSocket sender;
        QSignalSpy changed(&scanner, &LanScanner::changed);
        for (int i = 1; i <= 65; ++i) {
            ++clock;
            sender.writeDatagram(QStringLiteral("[MOTD]w%1[/MOTD][AD]%1[/AD]").arg(i).toUtf8(), QHostAddress::LocalHost,
                                 port);
            QVERIFY(changed.wait());
        }
        const QList<LanWorld> worlds = scanner.entries();
        QCOMPARE(worlds.size(), 64);
        QCOMPARE(worlds.first().port, 2); // the one heard longest ago made room
        QCOMPARE(worlds.last().port, 65);
    }

    void startAndStop()
    {
        LanScanner scanner;
        const quint16 port = freePort();
        scanner.setPort(port);
        QSignalSpy changed(&scanner, &LanScanner::changed);
        scanner.start();
        QCOMPARE(changed.count(), 1);
        QVERIFY(scanner.isRunning());
        QUdpSocket sender;
        sender.writeDatagram("[MOTD]A[/MOTD][AD]1000[/AD]", QHostAddress::LocalHost, port);
        QVERIFY(changed.wait());
        changed.clear();
        scanner.start();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(scanner.entries().size(), 1);
        scanner.stop();
        QCOMPARE(changed.count(), 1);
        QVERIFY(scanner.entries().isEmpty());
        scanner.start();
        QVERIFY(scanner.isRunning());
        QVERIFY(scanner.entries().isEmpty());
        sender.writeDatagram("[MOTD]B[/MOTD][AD]2000[/AD]", QHostAddress::LocalHost, port);
        QVERIFY(changed.wait());
        QCOMPARE(describe(scanner.entries()), QStringLiteral("B|127.0.0.1|2000"));
    }

    void portHeldWithoutSharing()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
        LanScanner scanner;
        scanner.setPort(holder.localPort());
        QSignalSpy changed(&scanner, &LanScanner::changed);
        scanner.start();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scanner.error(), QStringLiteral("无法监听局域网发现端口 4445"));
        QVERIFY(!scanner.isRunning());
        QVERIFY(scanner.entries().isEmpty());
    }

    void multicastInANamespace()
    {
        QString reason;
        if (!NetLab::available(&reason))
            QSKIP(qPrintable(reason));
        NetLab lab;
        QString error;
        QVERIFY2(lab.createPair(&error), qPrintable(error));
        for (const char* role : {"a", "b"})
            QVERIFY(lab.exec(role, {"ip", "route", "add", "224.0.0.0/4", "dev", "veth0"}));
        // The scanner's socket is made inside namespace "a", on the game's real port and group.
        QVERIFY(lab.enter("a"));
        LanScanner scanner;
        scanner.start();
        QVERIFY(lab.leave());
        QVERIFY2(scanner.error().isEmpty(), qPrintable(scanner.error()));
        QSignalSpy changed(&scanner, &LanScanner::changed);
        for (int attempt = 0; attempt < 20 && scanner.entries().isEmpty(); ++attempt) {
            lab.exec("b", {"sh", "-c",
                           "printf '[MOTD]Namespace World[/MOTD][AD]25565[/AD]' | "
                           "socat -u - UDP4-DATAGRAM:224.0.2.60:4445,ip-multicast-ttl=2"});
            changed.wait(500);
        }
        qInfo("%s", qPrintable(describe(scanner.entries())));
        QCOMPARE(describe(scanner.entries()), QStringLiteral("Namespace World|10.77.0.2|25565"));
    }
};

QTEST_GUILESS_MAIN(LanScannerTest)
#include "tst_lanscanner.moc"
