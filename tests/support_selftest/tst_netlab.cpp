// The namespace lab itself: routing through a masquerading router, loss of
// single packets, and the wire that delays, reorders and duplicates.
#include "NetLab.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace {

const int kMtu = 1500;

} // namespace

class NetLabTest : public QObject
{
    Q_OBJECT

private slots:
    void natAndLoss()
    {
        QString reason;
        if (!NetLab::available(&reason))
            QSKIP(qPrintable(reason));
        QStringList names;
        {
            NetLab lab;
            QString error;
            QVERIFY2(lab.createHomes(&error), qPrintable(error));
            names << lab.name("homeA") << lab.name("internet");

            // UDP from home A reaches the internet with the router's address as its source.
            QObject owner;
            QProcess* listener = lab.start(
                "internet", {"socat", "-T", "10", "-u", "UDP4-RECVFROM:7000", "SYSTEM:echo from=$SOCAT_PEERADDR"},
                &owner);
            QVERIFY(listener->waitForStarted());
            bool heard = false;
            for (int attempt = 0; attempt < 50 && !heard; ++attempt) {
                lab.exec("homeA", {"sh", "-c", "echo hi | socat -u - UDP4-SENDTO:100.64.1.1:7000"});
                heard = listener->waitForFinished(200);
            }
            QVERIFY(heard);
            QCOMPARE(QString::fromLocal8Bit(listener->readAllStandardOutput()).trimmed(),
                     QStringLiteral("from=100.64.1.2"));

            // Half of what arrives at router A from home A is dropped.
            QVERIFY2(lab.addLoss("routerA", "lan0", 50, &error), qPrintable(error));
            // Neighbour discovery and the like may already be counted: only the growth matters.
            const qint64 before = lab.lossCount("routerA").dropped;
            QVERIFY(lab.exec("homeA", {"sh", "-c",
                                       "for i in $(seq 40); do echo x | socat -u - UDP4-SENDTO:100.64.1.1:7001; "
                                       "done"}));
            const qint64 dropped = lab.lossCount("routerA").dropped - before;
            qInfo("dropped %lld of 40", dropped);
            QVERIFY(dropped > 0);
        }
        // Everything the lab made is gone.
        QProcess list;
        list.start("ip", {"netns", "list"});
        QVERIFY(list.waitForFinished());
        const QString remaining = QString::fromLocal8Bit(list.readAll());
        for (const QString& name : names)
            QVERIFY2(!remaining.contains(name), qPrintable(remaining));
    }

    // With offloads on, TCP over a veth moves 64 KB aggregates and one counted
    // drop loses dozens of segments; the lab's loss must hit single packets.
    void lossDropsSinglePackets()
    {
        QString reason;
        if (!NetLab::available(&reason))
            QSKIP(qPrintable(reason));
        NetLab lab;
        QString error;
        QVERIFY2(lab.createPair(&error), qPrintable(error));
        QVERIFY2(lab.addLoss("b", "veth0", 5, &error), qPrintable(error));

        lab.enter("b");
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::AnyIPv4, 0));
        lab.enter("a");
        QTcpSocket client;
        client.connectToHost(QHostAddress(lab.address("b")), server.serverPort());
        lab.leave();
        QVERIFY(client.waitForConnected(5000));
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* received = server.nextPendingConnection();
        const QByteArray block(4 * 1024 * 1024, 'x');
        client.write(block);
        qint64 total = 0;
        QTRY_VERIFY_WITH_TIMEOUT((total += received->readAll().size()) == block.size(), 60000);

        const NetLab::LossCount count = lab.lossCount("b");
        qInfo("seen %lld, dropped %lld packets, %lld bytes", count.seen, count.dropped, count.droppedBytes);
        QVERIFY(count.dropped > 0);
        QVERIFY2(count.droppedBytes <= count.dropped * kMtu, "an aggregate larger than the MTU was dropped");
        // Over 4 MB of single segments, 5 % loss is many drops, not a handful of aggregates.
        QVERIFY(count.seen > block.size() / kMtu);
    }

    // Every datagram crosses the wire twice with 100 % duplication, and with a
    // quarter let through at once past the held ones, arrival order changes.
    void wireDelaysReordersAndDuplicates()
    {
        QString reason;
        if (!NetLab::available(&reason))
            QSKIP(qPrintable(reason));
        NetLab lab;
        QString error;
        QVERIFY2(lab.createWiredPair(WireShape{100, 25, 100}, &error), qPrintable(error));
        lab.enter("b");
        QUdpSocket sink;
        QVERIFY(sink.bind(QHostAddress::AnyIPv4, 0));
        // All of them arrive within about 100 ms.
        sink.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1024 * 1024);
        lab.enter("a");
        QUdpSocket source;
        QVERIFY(source.bind(QHostAddress::AnyIPv4, 0));
        lab.leave();

        const int count = 200;
        for (int i = 0; i < count; ++i)
            source.writeDatagram(QByteArray::number(i), QHostAddress(lab.address("b")), sink.localPort());
        QList<int> order;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (sink.hasPendingDatagrams()) {
                    QByteArray d(int(sink.pendingDatagramSize()), Qt::Uninitialized);
                    sink.readDatagram(d.data(), d.size());
                    order.append(d.toInt());
                }
                return order.size() == 2 * count;
            }(),
            10000);
        QList<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < count; ++i) {
            QCOMPARE(sorted.at(2 * i), i);
            QCOMPARE(sorted.at(2 * i + 1), i);
        }
        QVERIFY(order != sorted);
    }
};

QTEST_GUILESS_MAIN(NetLabTest)
#include "tst_netlab.moc"
