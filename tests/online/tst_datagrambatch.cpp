#include "online/DatagramBatch.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

namespace {

QByteArray numbered(int i, int size)
{
    QByteArray bytes(size, char('a' + i % 26));
    bytes.prepend(QByteArray::number(i) + ':');
    return bytes;
}

struct Received
{
    QByteArray data;
    quint32 senderIPv4 = 0;
    quint16 senderPort = 0;
};

// Reads batches from socket until count datagrams came, waiting for readyRead between them.
QList<Received> readAll(DatagramReader& reader, QUdpSocket& socket, int count, int* batches = nullptr)
{
    QList<Received> got;
    QSignalSpy ready(&socket, &QUdpSocket::readyRead);
    while (got.size() < count) {
        bool more = true;
        while (more) {
            more = reader.read(&socket);
            if (batches && reader.count() > 0)
                ++*batches;
            for (int i = 0; i < reader.count(); ++i) {
                const DatagramReader::Datagram& d = reader.at(i);
                got.append(Received{QByteArray(d.data, d.size), d.senderIPv4, d.senderPort});
            }
        }
        if (got.size() < count && !ready.wait(5000))
            break;
    }
    return got;
}

} // namespace

class DatagramBatchTest : public QObject
{
    Q_OBJECT

private:
    QUdpSocket m_receiver;
    QUdpSocket m_sender;

private slots:
    void init()
    {
        QVERIFY(m_receiver.bind(QHostAddress::LocalHost, 0));
        QVERIFY(m_sender.bind(QHostAddress::LocalHost, 0));
        m_receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    }
    void cleanup()
    {
        m_receiver.close();
        m_sender.close();
    }

    // More than a batch waits: every datagram comes, in order, with its sender,
    // and a datagram longer than a slot is skipped rather than cut.
    void readsWhatWaitsInBatches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("oversized"); // index of a datagram longer than a slot, -1 none
        QTest::newRow("one") << 1 << -1;
        QTest::newRow("exactly one batch") << 8 << -1;
        QTest::newRow("several batches") << 30 << -1;
        QTest::newRow("a long one among them") << 20 << 11;
        QTest::newRow("a long one first") << 5 << 0;
    }
    void readsWhatWaitsInBatches()
    {
        QFETCH(int, count);
        QFETCH(int, oversized);
        DatagramReader reader(8, 2048);
        QList<QByteArray> sent;
        for (int i = 0; i < count; ++i) {
            const QByteArray datagram = numbered(i, i == oversized ? 3000 : 100 + i);
            QCOMPARE(m_sender.writeDatagram(datagram, QHostAddress::LocalHost, m_receiver.localPort()),
                     qint64(datagram.size()));
            if (i != oversized)
                sent.append(datagram);
        }
        QVERIFY(m_receiver.waitForReadyRead(5000));
        const QList<Received> got = readAll(reader, m_receiver, sent.size());
        QCOMPARE(got.size(), sent.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got.at(i).data, sent.at(i));
            QCOMPARE(got.at(i).senderIPv4, QHostAddress(QHostAddress::LocalHost).toIPv4Address());
            QCOMPARE(got.at(i).senderPort, m_sender.localPort());
        }
        QVERIFY(!m_receiver.hasPendingDatagrams());
    }

    // Qt watches the socket again after a batch was read, so later datagrams are announced.
    void laterDatagramsAreAnnouncedAgain()
    {
        DatagramReader reader(4, 2048);
        QSignalSpy ready(&m_receiver, &QUdpSocket::readyRead);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 6; ++i)
                m_sender.writeDatagram(numbered(i, 10), QHostAddress::LocalHost, m_receiver.localPort());
            QVERIFY2(ready.wait(5000), qPrintable(QStringLiteral("round %1 not announced").arg(round)));
            QCOMPARE(readAll(reader, m_receiver, 6).size(), 6);
        }
    }

    void sendsManyToOneReceiver()
    {
        std::vector<QByteArray> datagrams;
        for (int i = 0; i < 100; ++i)
            datagrams.push_back(numbered(i, 1100));
        sendDatagrams(&m_sender, datagrams, QHostAddress(QHostAddress::LocalHost), m_receiver.localPort());
        DatagramReader reader(64, 2048);
        int batches = 0;
        QVERIFY(m_receiver.waitForReadyRead(5000));
        const QList<Received> got = readAll(reader, m_receiver, 100, &batches);
        QCOMPARE(got.size(), 100);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(got.at(i).data, datagrams.at(size_t(i)));
        qInfo("100 datagrams read in %d batches", batches);
    }
};

QTEST_GUILESS_MAIN(DatagramBatchTest)
#include "tst_datagrambatch.moc"
