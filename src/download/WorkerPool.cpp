#include "download/WorkerPool.h"

#include <system_error>
#include <utility>

namespace vokhttp {

WorkerPool& WorkerPool::instance()
{
    static WorkerPool pool;
    return pool;
}

WorkerPool::WorkerPool(std::chrono::milliseconds idleLimit) : m_idleLimit(idleLimit) {}

WorkerPool::~WorkerPool()
{
    std::list<std::thread> threads;
    std::vector<std::thread> expired;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        threads.swap(m_threads);
        expired.swap(m_expired);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    for (std::thread& thread : expired)
        thread.join();
}

bool WorkerPool::post(std::function<void()> job)
{
    std::vector<std::thread> expired;
    bool started = true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        expired.swap(m_expired);
        m_jobs.push_back(std::move(job));
        // Every queued job needs a thread of its own: the idle ones may already be spoken for.
        if (m_idle >= int(m_jobs.size())) {
            m_wake.notify_one();
        } else {
            const auto self = m_threads.emplace(m_threads.end());
            try {
                // The new thread looks at `self` only under the lock, after this assignment.
                *self = std::thread([this, self] { loop(self); });
            } catch (const std::system_error&) {
                m_threads.erase(self);
                m_jobs.pop_back();
                started = false;
            }
        }
    }
    for (std::thread& thread : expired)
        thread.join();
    return started;
}

int WorkerPool::threadCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_threads.size());
}

int WorkerPool::idleThreadCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_idle;
}

void WorkerPool::loop(std::list<std::thread>::iterator self)
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        if (!m_jobs.empty()) {
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // its captures go before the lock is taken again
            lock.lock();
            continue;
        }
        if (m_stop)
            return;
        ++m_idle;
        const bool woken = m_wake.wait_for(lock, m_idleLimit, [this] { return m_stop || !m_jobs.empty(); });
        --m_idle;
        if (!woken) {
            // Joined by the next post or by the destructor.
            m_expired.push_back(std::move(*self));
            m_threads.erase(self);
            return;
        }
    }
}

bool WorkerGroup::run(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_running;
    }
    const bool started = m_pool.post([this, job = std::move(job)] {
        job();
        // Notified under the lock: join() cannot return, and the group cannot
        // be destroyed, before this thread has let go of it.
        std::lock_guard<std::mutex> lock(m_lock);
        --m_running;
        m_done.notify_all();
    });
    if (!started) {
        std::lock_guard<std::mutex> lock(m_lock);
        --m_running;
    }
    return started;
}

void WorkerGroup::join()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_done.wait(lock, [this] { return m_running == 0; });
}

} // namespace vokhttp
