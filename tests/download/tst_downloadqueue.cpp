// Batches on the queue's own pool against the local server: results, order,
// thread caps, skips, the stall watchdog, cancel, and starting from a worker.
#include "download/DownloadCenter.h"
#include "download/DownloadQueue.h"

#include "app/Endpoints.h"

#include "FileSizeLimit.h"
#include "TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>

namespace {

// A file that cannot be opened reads as an empty array, so a missing download shows up as a failed
// size or content comparison in the calling test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of `size` bytes (sparse) that a job without a hash accepts as complete.
void placeFile(const QString& path, qint64 size)
{
    // QFile does not create parent folders, and destinations such as cap/0 or order/2 lie in a
    // subfolder of the temporary directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failing QVERIFY returns only from this helper: the failure is recorded, but the calling
    // test carries on without its file.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
}

} // namespace

// Fixture for the queue tests. Each test gets a fresh server, folder and centre from init() and
// builds its own queue, usually in the order setCenter, add, spies, start, wait. The spies must
// exist before start(), because a batch can report from inside that call.
class DownloadQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Assigning the new objects destroys those of the previous test, so routes, request
        // counts, files and cancel state do not carry over.
        m_server = std::make_unique<TestHttpServer>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_center = std::make_unique<DownloadCenter>();
    }

    // Builds a job whose size and hash match what the server will send, and registers the body at
    // that path as a side effect. It stands among the private slots but is not run as a test,
    // since Qt Test only calls slots without parameters.
    DownloadJob job(const QByteArray& path, const QByteArray& body, bool withHash = true)
    {
        m_server->setBody(path, body);
        DownloadJob j;
        j.url = QUrl(m_server->url(QString::fromLatin1(path)));
        // The leading slash is dropped to get a path inside the temporary folder: "/ab/obj" is
        // stored as ab/obj below it.
        j.dest = m_dir->filePath(QString::fromLatin1(path.mid(1)));
        j.size = body.size();
        if (withHash)
            j.sha1 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex());
        return j;
    }

    // Mixes 40 small files, 3 large ones and one that the server does not have, 44 jobs in all, to
    // show that a single failure neither stops the batch nor spoils the other results.
    void batchWithFailures()
    {
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        queue.title = QStringLiteral("批量");
        QList<DownloadJob> jobs;
        // Each file has its own length and seed, so content written to the wrong destination would
        // not match its size or hash.
        for (int i = 0; i < 40; ++i)
            jobs.append(job("/small" + QByteArray::number(i), testPayload(20000 + i, quint32(i + 1))));
        for (int i = 0; i < 3; ++i)
            jobs.append(job("/large" + QByteArray::number(i), testPayload(2500000, quint32(100 + i))));
        // job() registers a route, so it has to be removed again before the start for the server
        // to answer 404. The size of 5000 makes this file count in the byte total although none of
        // it arrives.
        DownloadJob missing = job("/missing", "x");
        m_server->removeRoute("/missing");
        missing.size = 5000;
        jobs.append(missing);
        queue.addAll(jobs);

        QSignalSpy finished(&queue, &DownloadQueue::finished);
        QSignalSpy failed(&queue, &DownloadQueue::jobFailed);
        QSignalSpy progress(&queue, &DownloadQueue::progress);
        queue.start(16);
        // No event loop runs between this call and the checks on the spies, so the signals must
        // have been delivered by the time wait() returns.
        QVERIFY(queue.wait());
        QCOMPARE(finished.count(), 1);
        // The argument of finished is the number of failed jobs, here just the missing one.
        QCOMPARE(finished.first().at(0).toInt(), 1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), missing.dest);
        QVERIFY(failed.first().at(1).toString().contains("404"));
        // tasks() keeps the order in which jobs were added, so the same index serves both lists.
        // The last job is left out because it is the failing one.
        for (int i = 0; i < jobs.size() - 1; ++i) {
            QCOMPARE(queue.tasks()[i].state, int(DownloadQueue::Finished));
            QCOMPARE(QFileInfo(jobs[i].dest).size(), jobs[i].size);
        }
        QCOMPARE(queue.tasks().constLast().state, int(DownloadQueue::Failed));
        // The last report: every job ended, bytes never beyond the total.
        const QList<QVariant> last = progress.constLast();
        // Argument 0 counts ended jobs, failed ones included; arguments 2 and 3 are the bytes done
        // and the byte total.
        QCOMPARE(last.at(0).toInt(), jobs.size());
        QVERIFY(last.at(2).toLongLong() <= last.at(3).toLongLong());
        // A failed job stays in the total but adds nothing to the bytes done, so the final report
        // ends exactly 5000 bytes short.
        QCOMPARE(last.at(2).toLongLong(), last.at(3).toLongLong() - missing.size);
    }

    void presentFileIsSkipped()
    {
        const QByteArray body = testPayload(3000, 5);
        DownloadJob j = job("/present", body);
        QDir().mkpath(QFileInfo(j.dest).absolutePath());
        // The file gets the very bytes the job describes, so both its size and its hash match
        // before the queue starts.
        QFile f(j.dest);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(body);
        f.close();
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        queue.add(j);
        QSignalSpy changes(&queue, &DownloadQueue::taskChanged);
        queue.start(4);
        QVERIFY(queue.wait());
        // A skipped file goes straight to Finished: one state change, with none for a download in
        // between, and no request to the server.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(2).toInt(), int(DownloadQueue::Finished));
        QCOMPARE(m_server->requestCount("/present"), 0);
    }

    void duplicateDestinationsRunOnce()
    {
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        const DownloadJob j = job("/shared", testPayload(40000, 7));
        // The copy differs only in its name. Its destination is the same, so the second add must
        // not create a task that would write to the same file.
        DownloadJob alias = j;
        alias.name = QStringLiteral("another name");
        queue.add(j);
        queue.add(alias);
        queue.start(8);
        QVERIFY(queue.wait());
        QCOMPARE(queue.tasks().size(), 1);
        QCOMPARE(m_server->requestCount("/shared"), 1);
        QCOMPARE(readFile(j.dest).size(), 40000);
    }

    // Each row gives the job count, the file size, the threads asked for and the cap expected. The
    // ceiling depends on the sizes: 128 threads become 64 for 20 KiB files, while 64 become 32 for
    // 2 MiB files and 20 for unknown sizes. It is not lowered to the job count, as 10 jobs still
    // get 32. A smaller request is kept, and zero is raised to one.
    void threadCap_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("cap");
        QTest::newRow("small files") << 100 << qint64(20 * 1024) << 128 << 64;
        QTest::newRow("mid files") << 10 << qint64(2 * 1048576) << 64 << 32;
        QTest::newRow("no sizes") << 10 << qint64(-1) << 64 << 20;
        QTest::newRow("caller asks fewer") << 10 << qint64(20 * 1024) << 4 << 4;
        QTest::newRow("zero threads") << 10 << qint64(20 * 1024) << 0 << 1;
    }

    void threadCap()
    {
        QFETCH(int, jobs);
        QFETCH(qint64, size);
        QFETCH(int, threads);
        QFETCH(int, cap);
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        for (int i = 0; i < jobs; ++i) {
            DownloadJob j;
            // Nothing is served at this path and nothing needs to be: the files are already in
            // place, so the test measures the cap without any transfer.
            j.url = QUrl(m_server->url("/none"));
            j.dest = m_dir->filePath(QStringLiteral("cap/%1").arg(i));
            j.size = size;
            // A size of -1 means unknown and cannot be used as a file length, so such a job gets a
            // file of one byte.
            placeFile(j.dest, qMax<qint64>(size, 1));
            queue.add(j);
        }
        queue.start(threads);
        // start() sets the cap, so it can be read before the batch has ended.
        QCOMPARE(queue.maxThreadCount(), cap);
        QVERIFY(queue.wait());
    }

    void largestFirst()
    {
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        // The sizes are added in neither rising nor falling order, so neither the order of adding
        // nor its reverse would pass by chance.
        const QList<qint64> sizes = {5 * 1048576, 1024, 300 * 1048576};
        for (int i = 0; i < sizes.size(); ++i) {
            DownloadJob j;
            j.url = QUrl(m_server->url("/none"));
            j.dest = m_dir->filePath(QStringLiteral("order/%1").arg(i));
            j.size = sizes[i];
            placeFile(j.dest, sizes[i]);
            queue.add(j);
        }
        QSignalSpy changes(&queue, &DownloadQueue::taskChanged);
        // With one thread the files are handled strictly one after another, which makes the order
        // of the taskChanged signals the order of the work.
        queue.start(1);
        QVERIFY(queue.wait());
        QCOMPARE(changes.count(), 3);
        // Argument 0 is the task's index in the order of adding: 300 MiB is index 2, 5 MiB index 0
        // and 1 KiB index 1.
        QCOMPARE(changes[0].at(0).toInt(), 2);
        QCOMPARE(changes[1].at(0).toInt(), 0);
        QCOMPARE(changes[2].at(0).toInt(), 1);
    }

    void emptyQueueFinishesAtOnce()
    {
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        QSignalSpy finished(&queue, &DownloadQueue::finished);
        queue.start(8);
        // With nothing to do, finished is emitted inside start() itself; no wait or event loop
        // comes before this check.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), 0);
        QVERIFY(queue.wait(1));
    }

    void waitTimesOutWhileRunning()
    {
        TestHttpServer::Route slow;
        slow.body = testPayload(400000, 9);
        // 400000 bytes at this rate take about two seconds, well beyond the 200 ms wait below.
        slow.bytesPerSecond = 200000;
        m_server->setRoute("/slow", slow);
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        DownloadJob j = job("/slow", slow.body);
        // job() has just set a plain body at this path, so the paced route has to be put in place
        // after it.
        m_server->setRoute("/slow", slow);
        queue.add(j);
        queue.start(2);
        // A wait that runs out returns false and leaves the batch running; the second wait then
        // sees it through to a normal end.
        QVERIFY(!queue.wait(200));
        QVERIFY(queue.isRunning());
        QVERIFY(queue.wait());
        QCOMPARE(queue.tasks().first().state, int(DownloadQueue::Finished));
    }

    void stallWatchdogCancels()
    {
        TestHttpServer::Route stalled;
        stalled.body = testPayload(10000, 11);
        // The server stays silent for 20 seconds, far longer than the 300 ms the queue allows.
        stalled.stallMs = 20000;
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        queue.setStallTimeoutMs(300);
        DownloadJob j = job("/stalled", stalled.body);
        m_server->setRoute("/stalled", stalled);
        queue.add(j);
        QSignalSpy failed(&queue, &DownloadQueue::jobFailed);
        queue.start(2);
        QVERIFY(queue.wait());
        QCOMPARE(failed.count(), 1);
        // The message gives the timeout in seconds with one decimal, so 300 ms reads as 0.3. It
        // differs from the text a cancelled job gets, which tells the two endings apart.
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("下载超时（0.3 秒无响应）"));
        QVERIFY(!QFile::exists(j.dest));
    }

    void slowButSteadyIsNotCutOff()
    {
        TestHttpServer::Route steady;
        steady.body = testPayload(120000, 13);
        // 120000 bytes at this rate take 1.2 seconds, four times the stall timeout. The download
        // passes only if the watchdog measures the time without new data and not the length of the
        // whole transfer.
        steady.bytesPerSecond = 100000;
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        queue.setStallTimeoutMs(300);
        DownloadJob j = job("/steady", steady.body);
        m_server->setRoute("/steady", steady);
        queue.add(j);
        queue.start(2);
        QVERIFY(queue.wait());
        QCOMPARE(queue.tasks().first().state, int(DownloadQueue::Finished));
        QCOMPARE(readFile(j.dest), steady.body);
    }

    void cancelEndsEveryJob()
    {
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        for (int i = 0; i < 6; ++i) {
            TestHttpServer::Route slow;
            slow.body = testPayload(600000, quint32(20 + i));
            // Each file would take about six seconds, so with two threads the batch is still busy
            // and has jobs waiting when the cancel comes.
            slow.bytesPerSecond = 100000;
            const QByteArray path = "/c" + QByteArray::number(i);
            queue.add(job(path, slow.body));
            m_server->setRoute(path, slow);
        }
        QSignalSpy finished(&queue, &DownloadQueue::finished);
        QSignalSpy changes(&queue, &DownloadQueue::taskChanged);
        QSignalSpy failed(&queue, &DownloadQueue::jobFailed);
        queue.start(2);
        // Runs the event loop until the first state change, so that the cancel meets a batch that
        // is already at work.
        QVERIFY(changes.wait(10000));
        queue.cancel();
        QVERIFY(queue.wait());
        // Jobs that never got a thread count as failed too, hence six and not just those that were
        // running.
        QCOMPARE(finished.first().at(0).toInt(), 6);
        for (const QList<QVariant>& f : qAsConst(failed))
            QCOMPARE(f.at(1).toString(), QStringLiteral("已取消"));
        for (const DownloadQueue::Task& task : queue.tasks())
            QVERIFY(!QFile::exists(task.dest + ".odl-part"));
    }

    // A file that cannot be written stops the batch from starting more files:
    // they would only fill the same disk.
    void diskFailureStopsTheBatch()
    {
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        queue.add(job("/big", testPayload(300000, 31)));
        for (int i = 0; i < 4; ++i)
            queue.add(job("/after" + QByteArray::number(i), testPayload(10000, quint32(40 + i))));
        QSignalSpy finished(&queue, &DownloadQueue::finished);
        {
            // The limit lies between the 10000 bytes of the small files and the 300000 of the big
            // one. The small ones would have fitted, so their failure below comes from the batch
            // being stopped.
            const FileSizeLimit limit(100000);
            QVERIFY(limit.isSet());
            queue.start(1); // one at a time, the largest first
            QVERIFY(queue.wait());
        }
        QCOMPARE(finished.first().at(0).toInt(), 5);
        const QVector<DownloadQueue::Task> tasks = queue.tasks();
        QVERIFY2(tasks.at(0).error.startsWith(QStringLiteral("磁盘空间不足：")), qPrintable(tasks.at(0).error));
        for (int i = 1; i < tasks.size(); ++i) {
            QCOMPARE(tasks.at(i).state, int(DownloadQueue::Failed));
            // Task 0 is the big file, so task i belongs to path /after followed by i - 1. Without
            // a single request, the small files were never started.
            QCOMPARE(m_server->requestCount("/after" + QByteArray::number(i - 1)), 0);
        }
    }

    void mirrorFailureCountsBytesOnce()
    {
        TestHttpServer mirror;
        // With these two bases the job's URL on the first server is also tried on the mirror,
        // where /ab/obj becomes /assets/ab/obj.
        Endpoints::setBase(QStringLiteral("gameAssets"), m_server->baseUrl());
        Endpoints::setBase(QStringLiteral("bmclapi"), mirror.baseUrl());
        const QByteArray body = testPayload(300000, 31);
        TestHttpServer::Route broken;
        broken.body = body;
        // The mirror breaks off halfway. If its 150000 bytes stayed counted when the other server
        // sends all 300000, the progress would reach 450000.
        broken.dropAfterBytes = 150000;
        mirror.setRoute("/assets/ab/obj", broken);
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        queue.add(job("/ab/obj", body));
        QSignalSpy progress(&queue, &DownloadQueue::progress);
        queue.start(2);
        QVERIFY(queue.wait());
        // The bases are shared by the whole process. They are reset before the comparisons,
        // because a failing one leaves the test at once and later tests would inherit them.
        Endpoints::reset();
        QCOMPARE(queue.tasks().first().state, int(DownloadQueue::Finished));
        // Shows that the broken mirror was really asked; without this the test would also pass on
        // a direct download.
        QVERIFY(mirror.requestCount("/assets/ab/obj") >= 1);
        for (const QList<QVariant>& p : qAsConst(progress))
            QVERIFY(p.at(2).toLongLong() <= p.at(3).toLongLong());
        QCOMPARE(progress.constLast().at(2).toLongLong(), qint64(body.size()));
    }

    // Installers start queues from pool threads: the centre is told without
    // blocking them, so a GUI thread that waits for such a worker without an
    // event loop (at exit) is not dead-locked.
    void workerStartDoesNotNeedTheGuiThread()
    {
        const DownloadJob j = job("/worker", testPayload(50000, 17));
        DownloadCenter* center = m_center.get();
        // The queue lives entirely on the worker and is destroyed there. The lambda returns the
        // number of failed jobs, or -1 if finished did not come exactly once.
        QFuture<int> worker = QtConcurrent::run([j, center] {
            DownloadQueue queue;
            queue.setCenter(center);
            queue.title = QStringLiteral("后台");
            queue.add(j);
            QSignalSpy finished(&queue, &DownloadQueue::finished);
            queue.start(4);
            queue.wait();
            return finished.count() == 1 ? finished.first().at(0).toInt() : -1;
        });
        // Blocks the test thread without handling events, so a worker that waited for this thread
        // would hang until the minute is over.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCOMPARE(worker.result(), 0);
        QCOMPARE(readFile(j.dest).size(), 50000);
        // The registration and the results arrive once the GUI thread runs again.
        QSignalSpy finished(center, &DownloadCenter::batchFinished);
        // Set before the event loop runs again, so the short delay is in place when the queued
        // registration is handled.
        center->setFinishDelayMs(10);
        QVERIFY(finished.wait(10000));
        QCOMPARE(center->totalFiles(), 1);
        QCOMPARE(center->doneFiles(), 1);
    }

    // A queue started on a worker reaches the centre queued. A cancel that the
    // centre handles before that registration still stops it: the test thread
    // handles no event from the queue's first request until its cancel.
    void cancelBeforeAWorkerBatchIsRegistered()
    {
        TestHttpServer::Route slow;
        slow.body = testPayload(4000, 23);
        slow.bytesPerSecond = 500; // eight seconds to its end unless cancelled
        const DownloadJob j = job("/slow", slow.body);
        // The server outlives this function and keeps the handler, so the two share ownership of
        // the semaphore.
        const auto requested = std::make_shared<QSemaphore>();
        m_server->setHandler("/slow", [requested, slow](const TestHttpServer::Request&) {
            requested->release();
            return slow;
        });
        DownloadCenter* center = m_center.get();
        QFuture<bool> worker = QtConcurrent::run([j, center] {
            DownloadQueue queue;
            queue.setCenter(center);
            queue.add(j);
            queue.start(2);
            queue.wait();
            return queue.isCancelled() && queue.tasks().first().state == DownloadQueue::Failed;
        });
        // Blocks without handling events. Once the request has come in, the queue is known to be
        // running while its registration is still queued for this thread.
        QVERIFY(requested->tryAcquire(1, 20000));
        QVERIFY(!center->isActive()); // the registration is still waiting
        center->cancelAll();
        // This macro handles events while it waits, which lets the late registration reach the
        // centre.
        QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), 20000);
        // The uncancelled transfer would also end within the 20 seconds above, so the result, not
        // the time taken, proves the cancel.
        QVERIFY(worker.result());
        QVERIFY(!QFile::exists(j.dest));
        QTRY_VERIFY(!center->isActive());
        QVERIFY(center->isCancelled());
    }

    // A batch carries the moment its work was asked for: a cancel since then
    // stops it before any of its files is asked for, an earlier one does not.
    void cancelSinceTheRequest_data()
    {
        QTest::addColumn<bool>("cancelBefore");
        QTest::addColumn<bool>("cancelAfter");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("no cancel") << false << false << false;
        QTest::newRow("cancel before the request") << true << false << false;
        QTest::newRow("cancel between request and start") << false << true << true;
    }

    void cancelSinceTheRequest()
    {
        QFETCH(bool, cancelBefore);
        QFETCH(bool, cancelAfter);
        QFETCH(bool, cancelled);
        const DownloadJob j = job("/asked", testPayload(3000, 29));
        DownloadQueue queue;
        queue.setCenter(m_center.get());
        queue.add(j);
        if (cancelBefore)
            m_center->cancelAll();
        // The stamp is the number of cancels so far. A cancel made before this line is already
        // part of it and does no harm; one made after it leaves the stamp behind the centre's
        // count, and start() then ends the batch as cancelled.
        queue.setRequestedAt(m_center->cancelCount());
        if (cancelAfter)
            m_center->cancelAll();
        queue.start(2);
        QVERIFY(queue.wait());
        QCOMPARE(queue.isCancelled(), cancelled);
        QCOMPARE(m_server->requestCount("/asked"), cancelled ? 0 : 1);
        QCOMPARE(QFile::exists(j.dest), !cancelled);
    }

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DownloadCenter> m_center;
};

// Runs on a QCoreApplication: the queued signals need an event loop, but no display is needed.
QTEST_GUILESS_MAIN(DownloadQueueTest)
#include "tst_downloadqueue.moc"
