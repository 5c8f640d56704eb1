#pragma once

#include <QtGlobal>

// Decides when a download source is too slow to keep: after a grace period,
// every check measures the speed since the previous one, and a number of slow
// checks in a row gives the source up. Fed by a timer; holds no clock itself.
class SlowSourceCheck
{
public:
    struct Limits
    {
        qint64 graceMs = 6000;      // no verdict before this much time
        qint64 minIntervalMs = 500; // shorter measuring intervals are skipped
        double minKiBPerSec = 60;   // below this a check counts as slow
        int slowChecksToDrop = 3;   // consecutive slow checks that give a source up
        int checkIntervalMs = 1200; // how often the owner should call check()
    };

    SlowSourceCheck() = default;
    explicit SlowSourceCheck(const Limits& limits) : m_limits(limits) {}

    // One check at elapsedMs since the source started with bytesReceived so
    // far; true once the source is to be abandoned.
    bool check(qint64 elapsedMs, qint64 bytesReceived);
    bool isSlow() const { return m_slow; }
    const Limits& limits() const { return m_limits; }

private:
    Limits m_limits;
    qint64 m_lastCheckMs = 0;
    qint64 m_lastBytes = 0;
    int m_slowCount = 0;
    bool m_slow = false;
};
