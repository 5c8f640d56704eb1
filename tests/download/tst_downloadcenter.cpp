// The centre's model: batches, groups, sums, the smoothed speed and the
// remaining time, with the clock injected and queues driven by hand.
#include "download/DownloadCenter.h"
#include "download/DownloadQueue.h"

#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

namespace {

// A queue that is never started: the test emits its signals.
std::unique_ptr<DownloadQueue> fakeQueue(const QString& title, const QList<qint64>& sizes,
                                         const QString& host = QStringLiteral("files.example.net"))
{
    // The index goes into both URL and path, so no two jobs of one queue share either. Sizes {100,
    // 200} give f0 and f1 under the same host.
    auto queue = std::make_unique<DownloadQueue>();
    queue->title = title;
    for (int i = 0; i < sizes.size(); ++i) {
        DownloadJob job;
        job.url = QUrl(QStringLiteral("https://%1/f%2").arg(host).arg(i));
        job.dest = QStringLiteral("/tmp/none/%1/f%2").arg(title).arg(i);
        job.size = sizes[i];
        queue->add(job);
    }
    return queue;
}

} // namespace

// One object runs every test, so state in its members would carry over from test to test. init()
// therefore sets up the clock and the centre again each time.
class DownloadCenterTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row.
    void init()
    {
        m_now = 0;
        m_center = std::make_unique<DownloadCenter>();
        // The lambda reads m_now at the moment of the call, so a test moves time simply by
        // assigning to the member; nothing has to be handed to the centre again.
        m_center->setClock([this] { return m_now; });
        // A short delay keeps the real wait in endOfBatch() small, yet still leaves a moment
        // between the end of the queues and batchFinished.
        m_center->setFinishDelayMs(20);
    }

    void queuesRunningTogetherShareABatch()
    {
        auto a = fakeQueue(QStringLiteral("安装 1.21"), {100, 200});
        auto b = fakeQueue(QStringLiteral("下载模组"), {300});
        QSignalSpy changed(m_center.get(), &DownloadCenter::changed);
        m_center->track(a.get());
        QCOMPARE(m_center->summaryText(), QStringLiteral("安装 1.21"));
        // With a second group the summary no longer shows a title but the number of groups.
        m_center->track(b.get());
        // Tracking the same queue again must have no effect: three calls give two changed signals,
        // and the sums stay at 3 files and 100 + 200 + 300 = 600 bytes.
        m_center->track(b.get());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m_center->summaryText(), QStringLiteral("正在下载 · 2 组任务"));
        QCOMPARE(m_center->totalFiles(), 3);
        QCOMPARE(m_center->totalBytes(), qint64(600));
        QCOMPARE(m_center->pendingFiles(), 3);
        QVERIFY(m_center->isActive());
    }

    // The gap is in milliseconds, counted from the end of the first batch. The rows place the
    // limit somewhere between 1800 and 2500 without fixing it exactly.
    void joinWindowAfterABatch_data()
    {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("joins");
        QTest::newRow("1.5 s later joins") << qint64(1500) << true;
        QTest::newRow("1.8 s later joins") << qint64(1800) << true;
        QTest::newRow("2.5 s later is new") << qint64(2500) << false;
    }

    void joinWindowAfterABatch()
    {
        QFETCH(qint64, gap);
        QFETCH(bool, joins);
        auto first = fakeQueue(QStringLiteral("一"), {100});
        auto second = fakeQueue(QStringLiteral("二"), {50});
        m_center->track(first.get());
        const int batch = m_center->batchId();
        // The clock moves before the queue ends, so the batch ends at 1000 and the gap is counted
        // from there.
        m_now = 1000;
        emit first->taskChanged(0, 100, DownloadQueue::Finished, QString());
        emit first->finished(0);
        QVERIFY(!m_center->isActive());
        m_now += gap;
        m_center->track(second.get());
        QCOMPARE(m_center->batchId() == batch, joins);
        // A joining queue adds to the old sums, 100 + 50 = 150 bytes in 2 files. A new batch
        // counts the second queue alone.
        QCOMPARE(m_center->totalFiles(), joins ? 2 : 1);
        QCOMPARE(m_center->totalBytes(), joins ? qint64(150) : qint64(50));
    }

    void skippedFileIsNotNetworkTraffic()
    {
        auto queue = fakeQueue(QStringLiteral("补全"), {1000, 800});
        m_center->track(queue.get());
        // The file goes straight to Finished without ever being Running. That is how the centre
        // tells a file already on disk from a downloaded one: its 1000 bytes are done, but not
        // network bytes.
        emit queue->taskChanged(0, 1000, DownloadQueue::Finished, QString());
        QCOMPARE(m_center->netBytes(), qint64(0));
        QCOMPARE(m_center->doneBytes(), qint64(1000));
        emit queue->taskChanged(1, 500, DownloadQueue::Running, QString());
        // This file was seen Running at 500, so its last 300 bytes count as traffic too, which
        // makes 800. Done bytes take in both files, 1000 + 800.
        emit queue->taskChanged(1, 800, DownloadQueue::Finished, QString());
        QCOMPARE(m_center->netBytes(), qint64(800));
        QCOMPARE(m_center->doneFiles(), 2);
        QCOMPARE(m_center->activeBytes(), qint64(1800));
    }

    void destroyedQueueInterruptsItsTasks()
    {
        auto queue = fakeQueue(QStringLiteral("补全"), {100, 100, 100});
        m_center->track(queue.get());
        // All 100 bytes have arrived but Finished was never reported. When the queue goes away,
        // the full size is enough to count the file as finished, while the one at 10 of 100 and
        // the untouched one fail.
        emit queue->taskChanged(0, 100, DownloadQueue::Running, QString());
        emit queue->taskChanged(1, 10, DownloadQueue::Running, QString());
        // The queue dies without emitting finished, so the centre has to close the group by
        // itself.
        queue.reset();
        const QVector<DownloadQueue::Task> tasks = m_center->allTasks();
        QCOMPARE(tasks[0].state, int(DownloadQueue::Finished));
        QCOMPARE(tasks[1].state, int(DownloadQueue::Failed));
        QCOMPARE(tasks[1].error, QStringLiteral("任务中断"));
        QCOMPARE(tasks[2].state, int(DownloadQueue::Failed));
        QVERIFY(!m_center->isActive());
        // A queue created afterwards is a group of its own.
        auto next = fakeQueue(QStringLiteral("再来"), {5});
        m_center->track(next.get());
        // The clock has not moved, so the new queue joins the batch: 3 old files and 1 new one.
        QCOMPARE(m_center->totalFiles(), 4);
    }

    void endOfBatch()
    {
        auto queue = fakeQueue(QStringLiteral("补全"), {100, 100, 100});
        m_center->track(queue.get());
        emit queue->taskChanged(0, 100, DownloadQueue::Finished, QString());
        // This file is left Running at 50 of 100 when the queue ends, so the centre has to mark it
        // as interrupted.
        emit queue->taskChanged(1, 50, DownloadQueue::Running, QString());
        emit queue->taskChanged(2, 0, DownloadQueue::Failed, QStringLiteral("HTTP 404"));
        // The spy exists before the queue ends, so no signal can be missed.
        QSignalSpy finished(m_center.get(), &DownloadCenter::batchFinished);
        emit queue->finished(1);
        // Until batchFinished the bar shows the batch as complete.
        QCOMPARE(m_center->doneBytes(), m_center->totalBytes());
        // wait() runs the event loop and succeeds only if the signal comes during the wait. The
        // 5000 ms are an upper limit, not the expected time.
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.count(), 1);
        // Every failed file of the batch: the one the queue reported and the interrupted one.
        QCOMPARE(finished.first().at(0).toInt(), 2);
        // After batchFinished the true sum is back: 100 from the finished file and 50 from the
        // interrupted one, out of 300.
        QCOMPARE(m_center->doneBytes(), qint64(150));
        const QVector<DownloadCenter::TaskRow> rows = m_center->taskRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].state, 3);
        QCOMPARE(rows[0].failed, 2);
        QCOMPARE(rows[0].done, 1);
        // The row shows the interrupted file's text, not the HTTP 404 of the other failure.
        QCOMPARE(rows[0].error, QStringLiteral("任务中断"));
    }

    void smoothedSpeedAndEta()
    {
        auto queue = fakeQueue(QStringLiteral("大文件"), {10000000});
        m_center->track(queue.get());
        // Without a speed there is no estimate, and -1 stands for unknown.
        QCOMPARE(m_center->etaSeconds(), qint64(-1));

        m_now = 1000;
        emit queue->taskChanged(0, 1000000, DownloadQueue::Running, QString());
        m_center->sampleSpeed();
        // The first sample is taken as it is, 1000000 bytes in 1 s. The 9000000 bytes left then
        // need 9 s.
        QCOMPARE(m_center->speed(), qint64(1000000));
        QCOMPARE(m_center->etaSeconds(), qint64(9));

        m_now = 2000; // 2 MB/s: rises by 40 % of the gap
        emit queue->taskChanged(0, 3000000, DownloadQueue::Running, QString());
        m_center->sampleSpeed();
        // The raw speed is 2000000, so 1000000 + 0.4 * 1000000 = 1400000.
        QCOMPARE(m_center->speed(), qint64(1400000));

        m_now = 3000; // 0.4 MB/s: falls by 22 % of the gap
        emit queue->taskChanged(0, 3400000, DownloadQueue::Running, QString());
        m_center->sampleSpeed();
        // The raw speed is 400000, so 1400000 - 0.22 * 1000000 = 1180000. A fall is followed more
        // slowly than a rise.
        QCOMPARE(m_center->speed(), qint64(1180000));
        // Integer division: 6600000 / 1180000 is about 5.6 and gives 5.
        QCOMPARE(m_center->etaSeconds(), qint64(6600000 / 1180000));

        // The last growth was at 3000. After 1.5 s the old speed is held; at 5100, after 2.1 s, it
        // drops straight to 0 without smoothing.
        m_now = 4500; // quiet, but not for long
        m_center->sampleSpeed();
        QCOMPARE(m_center->speed(), qint64(1180000));
        m_now = 5100; // more than 2 s without growth
        m_center->sampleSpeed();
        QCOMPARE(m_center->speed(), qint64(0));
        QCOMPARE(m_center->etaSeconds(), qint64(-1));
    }

    void fastBurstIsClamped()
    {
        auto queue = fakeQueue(QStringLiteral("本地"), {2000000000});
        m_center->track(queue.get());
        m_now = 200;
        // 1000000000 bytes in 200 ms would be 5000000000 B/s. The centre reports its ceiling
        // instead, 150 * 1024 * 1024 = 157286400.
        emit queue->taskChanged(0, 1000000000, DownloadQueue::Running, QString());
        m_center->sampleSpeed();
        QCOMPARE(m_center->speed(), qint64(157286400));
    }

    void eightEndedGroupsStay()
    {
        // The vector owns the queues until the test returns, so none is destroyed while its row is
        // still being checked.
        std::vector<std::unique_ptr<DownloadQueue>> queues;
        for (int i = 0; i < 10; ++i) {
            queues.push_back(fakeQueue(QStringLiteral("组 %1").arg(i), {10}));
            m_center->track(queues.back().get());
        }
        // The groups end only after all ten are tracked. Of the ten ended rows the two tracked
        // first, 组 0 and 组 1, are dropped.
        for (auto& q : queues)
            emit q->finished(0);
        const QVector<DownloadCenter::TaskRow> rows = m_center->taskRows();
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows.first().title, QStringLiteral("组 2"));
        QCOMPARE(rows.constLast().title, QStringLiteral("组 9"));
    }

    void hostsAndCounts()
    {
        auto a = fakeQueue(QStringLiteral("A"), {10, 10, 10}, QStringLiteral("a.example.net"));
        auto b = fakeQueue(QStringLiteral("B"), {10}, QStringLiteral("b.example.net"));
        m_center->track(a.get());
        m_center->track(b.get());
        emit a->taskChanged(0, 1, DownloadQueue::Running, QString());
        // Two files run from the same host, which is listed once, while runningFiles() counts all
        // three. The third file of A has not started and counts nowhere here.
        emit a->taskChanged(1, 1, DownloadQueue::Running, QString());
        emit b->taskChanged(0, 1, DownloadQueue::Running, QString());
        QCOMPARE(m_center->activeHosts(), (QStringList{"a.example.net", "b.example.net"}));
        QCOMPARE(m_center->runningFiles(), 3);
        QCOMPARE(m_center->maxThreads(), 64);
    }

    void statusText()
    {
        QSignalSpy changed(m_center.get(), &DownloadCenter::changed);
        m_center->setStatus(QStringLiteral("下载资源文件"));
        m_center->setStatus(QStringLiteral("下载资源文件"));
        m_center->setStatus(QString());
        // Only the first call notifies; repeating the text or passing an empty string does not.
        QCOMPARE(changed.count(), 1);
        m_center->clearStatus();
        m_center->clearStatus();
        // The first clearStatus() notifies, the second finds nothing to clear.
        QCOMPARE(changed.count(), 2);
        QVERIFY(m_center->statusText().isEmpty());
    }

    void cancelAllReachesTheQueues()
    {
        auto a = fakeQueue(QStringLiteral("A"), {10});
        m_center->track(a.get());
        m_center->cancelAll();
        QVERIFY(a->isCancelled());
        QVERIFY(m_center->isCancelled());
    }

    // A worker that has just started its queue has posted the registration: a cancel that
    // comes before the GUI thread ran it still stops the queue.
    void cancelAllReachesAQueueStillBeingRegistered()
    {
        auto a = fakeQueue(QStringLiteral("A"), {10});
        DownloadCenter* center = m_center.get();
        DownloadQueue* queue = a.get();
        // join() returns once track() has run in the worker. No event loop runs between it and
        // cancelAll(), so a posted registration is still waiting at that point.
        std::thread([center, queue] { center->track(queue); }).join();
        m_center->cancelAll();
        QVERIFY(a->isCancelled());
    }

    void clearRecordsStartsOver()
    {
        auto a = fakeQueue(QStringLiteral("A"), {10});
        m_center->track(a.get());
        const int batch = m_center->batchId();
        // The queue is still alive and unfinished here, so its later signals have to be dropped by
        // the centre.
        m_center->clearRecords();
        QCOMPARE(m_center->totalFiles(), 0);
        QVERIFY(m_center->batchId() != batch);
        // Later news of a cleared queue is ignored.
        emit a->taskChanged(0, 10, DownloadQueue::Finished, QString());
        QCOMPARE(m_center->doneBytes(), qint64(0));
    }

    // A queue cleared and started again shows its new run as a new group.
    void restartedQueueIsANewGroup()
    {
        // This queue really runs, so the clock driven by hand is taken away.
        m_center->setClock({});
        QTemporaryDir dir;
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        for (int run = 0; run < 2; ++run) {
            DownloadJob job;
            job.url = QUrl(QStringLiteral("http://127.0.0.1:9/none"));
            job.dest = dir.filePath(QStringLiteral("present%1").arg(run));
            job.size = 4;
            // The file is written at its full size of 4 bytes before the start, so the run can
            // finish although the test sets up no server.
            QFile f(job.dest);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("four");
            f.close();
            // Drops the job of the previous run; each run then has exactly one file, and the two
            // tasks at the end are one per run.
            queue.clear();
            queue.add(job);
            queue.start(2);
            QVERIFY(queue.wait());
        }
        QCOMPARE(m_center->allTasks().size(), 2);
        QCOMPARE(m_center->doneFiles(), 2);
    }

    void retryFailedFiles()
    {
        m_center->setClock({});
        TestHttpServer server;
        QTemporaryDir dir;
        auto queue = std::make_unique<DownloadQueue>();
        queue->setCenter(m_center.get());
        queue->title = QStringLiteral("安装 1.21");
        DownloadJob job;
        job.url = QUrl(server.url("/late"));
        job.dest = dir.filePath(QStringLiteral("late.bin"));
        job.size = 1000;
        queue->add(job);
        QSignalSpy finished(m_center.get(), &DownloadCenter::batchFinished);
        queue->start(4);
        // wait() is true although the file fails; the failure shows only in the count that
        // batchFinished carries.
        QVERIFY(queue->wait());
        QVERIFY(finished.wait(5000));
        // takeFirst() also empties the spy, so first() further down is the signal of the retry.
        QCOMPARE(finished.takeFirst().at(0).toInt(), 1);
        // The queue is gone before the retry, so the centre must work from its own record of the
        // job, title included.
        queue.reset();

        // Until now the server had no body for this path, which made the first run fail. It has to
        // be set before the retry starts.
        server.setBody("/late", testPayload(1000));
        m_center->retryFailed();
        QVERIFY(m_center->isActive());
        QCOMPARE(m_center->summaryText(), QStringLiteral("安装 1.21"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).toInt(), 0);
        QCOMPARE(QFileInfo(job.dest).size(), qint64(1000));
        QCOMPARE(m_center->doneFiles(), 1);
    }

private:
    // Milliseconds, as returned by the centre's clock.
    qint64 m_now = 0;
    std::unique_ptr<DownloadCenter> m_center;
};

// Needs no window system, but still gives the application object that timers and queued calls
// depend on.
QTEST_GUILESS_MAIN(DownloadCenterTest)
#include "tst_downloadcenter.moc"
