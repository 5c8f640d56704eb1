#include "versions/SlowSourceCheck.h"

bool SlowSourceCheck::check(qint64 elapsedMs, qint64 bytesReceived)
{
    if (m_slow)
        return true;
    if (elapsedMs < m_limits.graceMs)
        return false;
    const qint64 intervalMs = elapsedMs - m_lastCheckMs;
    if (intervalMs < m_limits.minIntervalMs)
        return false;

    const double kiBPerSec = (bytesReceived - m_lastBytes) / 1024.0 / (intervalMs / 1000.0);
    m_lastCheckMs = elapsedMs;
    m_lastBytes = bytesReceived;
    if (kiBPerSec >= m_limits.minKiBPerSec) {
        m_slowCount = 0;
        return false;
    }
    m_slow = ++m_slowCount >= m_limits.slowChecksToDrop;
    return m_slow;
}
