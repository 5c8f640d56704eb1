#include "download/Ticker.h"

#include "download/Transfer.h"

#include <algorithm>
#include <chrono>

namespace vokhttp {

Ticker& Ticker::instance()
{
    static Ticker ticker;
    return ticker;
}

Ticker::Ticker() : m_thread([this] { loop(); }) {}

Ticker::~Ticker()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

int Ticker::add(int intervalMs, std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int id = m_nextId++;
    const int interval = std::max(intervalMs, 1);
    const std::int64_t due = steadyMs() + interval;
    // The thread sleeps until the earliest entry is due, so only a new earliest
    // one needs to wake it. Downloads add and remove entries thousands of times
    // per install, mostly due after the others: a wake-up each time kept the
    // thread and the lock busy.
    const bool earliest = std::none_of(m_entries.begin(), m_entries.end(),
                                       [due](const Entry& e) { return e.dueMs <= due; });
    m_entries.push_back(Entry{id, interval, due, std::move(callback)});
    if (earliest)
        m_wake.notify_one();
    return id;
}

void Ticker::remove(int id)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; }),
                    m_entries.end());
    m_idle.wait(lock, [this, id] { return m_runningId != id; });
}

void Ticker::loop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        if (m_entries.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.dueMs < b.dueMs; });
        const std::int64_t now = steadyMs();
        if (next->dueMs > now) {
            m_wake.wait_for(lock, std::chrono::milliseconds(next->dueMs - now));
            continue;
        }
        next->dueMs = now + next->intervalMs;
        const std::function<void()> callback = next->callback;
        m_runningId = next->id;
        lock.unlock();
        callback();
        lock.lock();
        m_runningId = 0;
        m_idle.notify_all();
    }
}

} // namespace vokhttp
