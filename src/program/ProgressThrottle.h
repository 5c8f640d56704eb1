#pragma once

#include <QtGlobal>

// Thins a stream of progress reports for printing: a report passes when its
// value has grown by more than the step since the last report that passed, and
// the last report of a transfer always passes.
class ProgressThrottle
{
public:
    // reference: the value the first report is measured against.
    ProgressThrottle(qint64 step, qint64 reference);

    // True when the report should be printed; it then becomes the new reference.
    bool pass(qint64 value, bool last);

private:
    qint64 m_step;
    qint64 m_reference;
};

// Thins progress reports to one per new tenth: percent = done × 100 / total
// (0 when total is below 1), and a report passes when percent / 10 differs
// from the tenth that passed last; the first report always passes.
class TenthProgress
{
public:
    // True when the report should be printed; percent() is then its percentage.
    bool pass(qint64 done, qint64 total);
    int percent() const { return m_percent; }

private:
    int m_lastTenth = -1;
    int m_percent = 0;
};
