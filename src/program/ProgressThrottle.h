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
