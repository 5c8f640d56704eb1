#include "program/ProgressThrottle.h"

ProgressThrottle::ProgressThrottle(qint64 step, qint64 reference) : m_step(step), m_reference(reference) {}

bool ProgressThrottle::pass(qint64 value, bool last)
{
    if (value - m_reference <= m_step && !last)
        return false;
    m_reference = value;
    return true;
}

bool TenthProgress::pass(qint64 done, qint64 total)
{
    const int percent = total < 1 ? 0 : int(done * 100 / total);
    if (percent / 10 == m_lastTenth)
        return false;
    m_lastTenth = percent / 10;
    m_percent = percent;
    return true;
}
