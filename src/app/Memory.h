#pragma once

#include <QtGlobal>

// Process memory for the memory optimiser. On Windows this is the working
// set; on Linux the resident set (/proc/self/statm), trimmed with malloc_trim.

// Bytes by which the working set shrank from before to after: 0 when either
// measurement is unknown (0) or the working set grew meanwhile.
inline qint64 workingSetShrink(qint64 before, qint64 after)
{
    return before > 0 && after > 0 && before > after ? before - after : 0;
}

// Current working-set (resident) size of this process in bytes; 0 when unknown.
qint64 workingSetBytes();

// Hands free memory back to the system; returns how many bytes the working
// set shrank by (never negative; 0 when it cannot be measured). Any thread.
qint64 trimWorkingSet();

// The fuller variant: runs pending deferred deletions, clears Qt's pixmap
// cache, processes pending events (no user input) and trims. Only the
// deletions are left out of the measured shrink. GUI thread only.
qint64 releaseMemory();
