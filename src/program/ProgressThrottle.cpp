#include "program/ProgressThrottle.h"

ProgressThrottle::ProgressThrottle(qint64 step, qint64 reference) : m_step(step), m_reference(reference) {}

bool ProgressThrottle::pass(qint64 value, bool last)
{
    if (value - m_reference <= m_step && !last)
        return false;
    m_reference = value;
    return true;
}
