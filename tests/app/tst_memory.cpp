#include "app/Memory.h"

#include <QPixmap>
#include <QPointer>
#include <QPixmapCache>
#include <QTest>

#include <cstdlib>
#include <vector>

class MemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void workingSetIsMeasured()
    {
        const qint64 before = workingSetBytes();
        QVERIFY(before > 0);
        // Touch 64 MiB: the resident set must grow by most of it.
        std::vector<char> block(64 << 20);
        // A stride of 4096 writes into each page of that size. Asking for 48 of the 64 MiB
        // tolerates 16 MiB of unrelated movement.
        for (size_t i = 0; i < block.size(); i += 4096)
            block[i] = char(i);
        QVERIFY2(workingSetBytes() - before > (48 << 20), "resident set did not follow a 64 MiB allocation");
    }

    void trimGivesBackFreedHeap()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's own allocator holds freed blocks in quarantine: there is no heap to trim");
#endif
        // 40 MB of small blocks, all freed except the last: the block at the top
        // keeps the allocator from shrinking its heap by itself, so the freed
        // pages stay resident until they are trimmed.
        std::vector<char*> blocks;
        for (int i = 0; i < 20000; ++i) {
            auto* p = static_cast<char*>(std::malloc(2000));
            // Writes at offsets 0, 512, 1024 and 1536 make the memory resident; malloc alone need
            // not.
            for (int j = 0; j < 2000; j += 512)
                p[j] = char(j);
            blocks.push_back(p);
        }
        char* keeper = blocks.back();
        blocks.pop_back();
        for (char* p : blocks)
            std::free(p);
        const qint64 shrink = trimWorkingSet();
        std::free(keeper);
        QVERIFY2(shrink > (16 << 20), qPrintable(QStringLiteral("trim gave back only %1 bytes").arg(shrink)));
    }

    void shrinkIsNeverNegative_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<qint64>("shrink");
        QTest::newRow("shrank") << qint64(1000) << qint64(400) << qint64(600);
        QTest::newRow("grew meanwhile") << qint64(400) << qint64(1000) << qint64(0);
        QTest::newRow("before unknown") << qint64(0) << qint64(1000) << qint64(0);
        // Zero means the size could not be read, so 1000 - 0 must not be reported as 1000 bytes
        // freed.
        QTest::newRow("after unknown") << qint64(1000) << qint64(0) << qint64(0);
    }

    void shrinkIsNeverNegative()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        QFETCH(qint64, shrink);
        QCOMPARE(workingSetShrink(before, after), shrink);
    }

    void releaseMemoryRunsDeferredDeletesAndClearsPixmaps()
    {
        QPointer<QObject> doomed = new QObject;
        doomed->deleteLater();
        QPixmap pixmap(64, 64);
        pixmap.fill(Qt::red);
        QVERIFY(QPixmapCache::insert(QStringLiteral("probe"), pixmap));

        QVERIFY(releaseMemory() >= 0);
        // No event loop runs in between, so the object can be gone only if releaseMemory delivered
        // the deferred delete.
        QVERIFY(doomed.isNull());
        QPixmap found;
        QVERIFY(!QPixmapCache::find(QStringLiteral("probe"), &found));
    }
};

// QPixmap needs a GUI application object, which the guiless main would not create.
QTEST_MAIN(MemoryTest)
#include "tst_memory.moc"
