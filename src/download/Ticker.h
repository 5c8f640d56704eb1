#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vokhttp {

// Runs periodic callbacks of many downloads on one shared thread, so a
// batch of thousands of small files does not start a reporting thread (and a
// watchdog thread) for each of them. Callbacks must be short.
class Ticker
{
public:
    static Ticker& instance();

    Ticker();
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Calls `callback` every intervalMs, the first time intervalMs from now; returns its id.
    int add(int intervalMs, std::function<void()> callback);
    // Stops the callback; when it is running right now, waits until it returns.
    void remove(int id);

private:
    struct Entry
    {
        int id;
        int intervalMs;
        std::int64_t dueMs;
        std::function<void()> callback;
    };

    void loop();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<Entry> m_entries;
    int m_nextId = 1;
    int m_runningId = 0;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the members above exist
};

// Keeps a callback registered with the shared ticker for its own lifetime.
class TickerSubscription
{
public:
    TickerSubscription(int intervalMs, std::function<void()> callback)
        : m_id(Ticker::instance().add(intervalMs, std::move(callback)))
    {
    }
    ~TickerSubscription() { Ticker::instance().remove(m_id); }
    TickerSubscription(const TickerSubscription&) = delete;
    TickerSubscription& operator=(const TickerSubscription&) = delete;

private:
    int m_id;
};

} // namespace vokhttp
