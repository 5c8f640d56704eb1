#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace vokhttp {

// Long-lived threads for the segment workers of multi-connection downloads.
// A thread keeps its libcurl handle, its open connections and its buffers from
// one download to the next, so a batch of hundreds of mid-sized files does not
// create (and tear down) a thread, a handle and a TCP connection per segment.
// Threads that stay idle for `idleLimit` end; the pool starts new ones as needed.
class WorkerPool
{
public:
    static WorkerPool& instance();

    explicit WorkerPool(std::chrono::milliseconds idleLimit = std::chrono::seconds(30));
    // Lets the threads finish every job handed over, then joins them.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs job at once on an idle thread or a new one; false when no thread
    // could be started. Jobs must not throw.
    bool post(std::function<void()> job);
    int threadCount() const;
    int idleThreadCount() const;

private:
    void loop(std::list<std::thread>::iterator self);

    const std::chrono::milliseconds m_idleLimit;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::list<std::thread> m_threads;   // running or idle
    std::vector<std::thread> m_expired; // returned from loop, not joined yet
    int m_idle = 0;
    bool m_stop = false;
};

// The jobs one download hands to the pool, and the wait for all of them.
class WorkerGroup
{
public:
    explicit WorkerGroup(WorkerPool& pool = WorkerPool::instance()) : m_pool(pool) {}
    ~WorkerGroup() { join(); }
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    bool run(std::function<void()> job);
    void join();

private:
    WorkerPool& m_pool;
    std::mutex m_lock;
    std::condition_variable m_done;
    int m_running = 0;
};

} // namespace vokhttp
