// The digest of pieces written in any order: what is hashed on the way in,
// what is read back, and what makes the digest void.
#include "download/OrderedDigest.h"

#include "TestHttpServer.h"

#include <QCryptographicHash>
#include <QTest>

#include <cstring>
#include <thread>
#include <vector>

using vokhttp::OrderedDigest;

namespace {

using Pieces = QList<QPair<int, int>>; // offset, length

QByteArray sha1Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// Reads from `file`, standing for the output file, and counts the calls.
OrderedDigest::ReadBack readerOf(const QByteArray& file, int* calls)
{
    return [&file, calls](std::int64_t offset, char* data, std::int64_t length) {
        ++*calls;
        if (offset + length > file.size())
            return false;
        std::memcpy(data, file.constData() + offset, size_t(length));
        return true;
    };
}

void addPiece(OrderedDigest& digest, const QByteArray& file, qint64 offset, qint64 length)
{
    digest.add(offset, file.constData() + offset, length);
}

} // namespace

class TestOrderedDigest : public QObject
{
    Q_OBJECT

private slots:
    // Pieces of 100 bytes of a 400-byte file, written in the given order: only
    // the pieces written ahead of the hashed front are read back.
    void readsBackOnlyWhatCameAhead_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<qint64>("readBack");
        QTest::addColumn<int>("reads");
        QTest::newRow("in order") << QList<int>{0, 1, 2, 3} << qint64(0) << 0;
        QTest::newRow("reversed") << QList<int>{3, 2, 1, 0} << qint64(300) << 3;
        QTest::newRow("two ahead, apart") << QList<int>{1, 3, 0, 2} << qint64(200) << 2;
        QTest::newRow("one ahead") << QList<int>{0, 2, 1, 3} << qint64(100) << 1;
        QTest::newRow("neighbours ahead read at once") << QList<int>{1, 2, 3, 0} << qint64(300) << 1;
    }

    void readsBackOnlyWhatCameAhead()
    {
        QFETCH(QList<int>, order);
        QFETCH(qint64, readBack);
        QFETCH(int, reads);
        const QByteArray file = testPayload(400, 3);
        int calls = 0;
        OrderedDigest digest("sha1", readerOf(file, &calls));
        for (int piece : order)
            addPiece(digest, file, piece * 100, 100);
        QCOMPARE(QByteArray::fromStdString(digest.finish(file.size())), sha1Hex(file));
        QCOMPARE(qint64(digest.readBackBytes()), readBack);
        QCOMPARE(calls, reads);
    }

    // The digest is void unless every byte of the file was handed over exactly once.
    void voidWhenBytesAreMissingOrRepeated_data()
    {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<int>("fileLength");
        QTest::newRow("gap") << Pieces{{0, 100}, {200, 100}} << 300;
        QTest::newRow("short") << Pieces{{0, 100}, {100, 100}} << 300;
        QTest::newRow("overlaps the hashed front") << Pieces{{0, 100}, {50, 100}} << 150;
        QTest::newRow("pieces ahead overlap") << Pieces{{100, 100}, {150, 50}, {0, 100}} << 200;
        QTest::newRow("same piece twice ahead") << Pieces{{100, 100}, {100, 100}, {0, 100}} << 200;
        QTest::newRow("past the end") << Pieces{{0, 100}, {100, 150}} << 200;
    }

    void voidWhenBytesAreMissingOrRepeated()
    {
        QFETCH(Pieces, pieces);
        QFETCH(int, fileLength);
        const QByteArray file = testPayload(400, 4);
        int calls = 0;
        OrderedDigest digest("sha1", readerOf(file, &calls));
        for (const auto& piece : pieces)
            addPiece(digest, file, piece.first, piece.second);
        QVERIFY(digest.finish(fileLength).empty());
    }

    void voidWhenTheFileCannotBeReadBack()
    {
        const QByteArray file = testPayload(300, 5);
        const QByteArray shorter = file.left(150); // the read back runs past its end
        int calls = 0;
        OrderedDigest digest("sha1", readerOf(shorter, &calls));
        addPiece(digest, file, 200, 100);
        addPiece(digest, file, 0, 200);
        QVERIFY(digest.finish(file.size()).empty());
        QCOMPARE(calls, 1);
    }

    // A single stream that starts over hashes only its last run.
    void restartForgetsTheEarlierRun()
    {
        const QByteArray file = testPayload(1000, 6);
        OrderedDigest digest("sha256", OrderedDigest::ReadBack());
        addPiece(digest, file, 0, 400);
        digest.restart();
        addPiece(digest, file, 0, 600);
        addPiece(digest, file, 600, 400);
        QCOMPARE(QByteArray::fromStdString(digest.finish(file.size())),
                 QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
    }

    // Connections hand their pieces over at once; the digest is that of the whole file in order.
    void concurrentWritersGiveTheFileDigest()
    {
        const int threads = 8;
        const int pieces = 64;
        const int pieceSize = 65536;
        const QByteArray file = testPayload(qint64(pieces) * pieceSize, 7);
        int calls = 0;
        OrderedDigest digest("sha1", readerOf(file, &calls));
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&, t] {
                for (int piece = t; piece < pieces; piece += threads)
                    addPiece(digest, file, qint64(piece) * pieceSize, pieceSize);
            });
        }
        for (std::thread& writer : writers)
            writer.join();
        QCOMPARE(QByteArray::fromStdString(digest.finish(file.size())), sha1Hex(file));
        QVERIFY(digest.readBackBytes() <= file.size() - pieceSize);
    }
};

QTEST_GUILESS_MAIN(TestOrderedDigest)
#include "tst_ordereddigest.moc"
