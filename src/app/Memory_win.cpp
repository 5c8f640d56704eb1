#include "app/Memory.h"

#include <windows.h>
// psapi.h needs the definitions of windows.h first.
#include <psapi.h>

qint64 workingSetBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return qint64(counters.WorkingSetSize);
}

qint64 trimWorkingSet()
{
    const qint64 before = workingSetBytes();
    // Both limits -1: the system empties the working set as far as it can.
    SetProcessWorkingSetSize(GetCurrentProcess(), SIZE_T(-1), SIZE_T(-1));
    EmptyWorkingSet(GetCurrentProcess());
    return workingSetShrink(before, workingSetBytes());
}
