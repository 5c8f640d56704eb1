#include "download/WorkerPool.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using vokhttp::WorkerGroup;
using vokhttp::WorkerPool;

namespace {

// Lets `count` jobs wait for each other: true once all of them have arrived.
class Meeting
{
public:
    explicit Meeting(int count) : m_left(count) {}

    bool arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (--m_left == 0)
            m_all.notify_all();
        return m_all.wait_for(lock, std::chrono::seconds(20), [this] { return m_left == 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_all;
    int m_left;
};

} // namespace

class TestWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    void everyJobGetsItsOwnThread();
    void idleThreadIsReusedWithItsState();
    void idleThreadsEndAndNewOnesStart();
    void destructionWaitsForRunningJobs();
};

// Segment workers of one download wait on the same range queue: a job that
// waited for a busy thread would deadlock the download.
void TestWorkerPool::everyJobGetsItsOwnThread()
{
    WorkerPool pool;
    {
        // Two idle threads first, so the second round mixes reused and new threads.
        Meeting pair(2);
        WorkerGroup warmUp(pool); // joins before the meeting goes
        for (int i = 0; i < 2; ++i)
            QVERIFY(warmUp.run([&pair] { pair.arriveAndWait(); }));
    }
    const int jobs = 8;
    Meeting meeting(jobs);
    std::atomic<int> met{0};
    {
        WorkerGroup group(pool);
        for (int i = 0; i < jobs; ++i)
            QVERIFY(group.run([&] {
                if (meeting.arriveAndWait())
                    ++met;
            }));
    }
    QCOMPARE(met.load(), jobs);
}

// The point of the pool: a thread keeps what it built up (libcurl handle,
// connections, buffers live in thread-local storage) for the next job.
void TestWorkerPool::idleThreadIsReusedWithItsState()
{
    WorkerPool pool;
    std::thread::id first;
    std::thread::id second;
    int seenUses = 0;
    const auto use = [&seenUses](std::thread::id* id) {
        thread_local int uses = 0;
        seenUses = ++uses;
        *id = std::this_thread::get_id();
    };
    {
        WorkerGroup group(pool);
        QVERIFY(group.run([&] { use(&first); }));
    }
    QTRY_COMPARE(pool.idleThreadCount(), 1);
    {
        WorkerGroup group(pool);
        QVERIFY(group.run([&] { use(&second); }));
    }
    QCOMPARE(second, first);
    QVERIFY(first != std::this_thread::get_id());
    QCOMPARE(seenUses, 2);
    QCOMPARE(pool.threadCount(), 1);
}

void TestWorkerPool::idleThreadsEndAndNewOnesStart()
{
    WorkerPool pool(std::chrono::milliseconds(50));
    {
        Meeting meeting(3);
        WorkerGroup group(pool);
        for (int i = 0; i < 3; ++i)
            QVERIFY(group.run([&meeting] { meeting.arriveAndWait(); }));
    }
    QTRY_COMPARE(pool.threadCount(), 0);

    std::atomic<bool> ran{false};
    {
        WorkerGroup group(pool);
        QVERIFY(group.run([&ran] { ran = true; }));
    }
    QVERIFY(ran.load());
}

void TestWorkerPool::destructionWaitsForRunningJobs()
{
    std::atomic<bool> finished{false};
    {
        WorkerPool pool;
        QVERIFY(pool.post([&finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        }));
    }
    QVERIFY(finished.load());
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
