/*
 * Measures resident memory through /proc and trims it through glibc's allocator; a failed
 * measurement comes back as 0, which workingSetShrink takes as unknown.
 */
#include "app/Memory.h"

#include <QFile>
#include <QList>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

qint64 workingSetBytes()
{
    // statm: "size resident shared text lib data dt", in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return 0;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!ok || pages < 0 || pageSize <= 0)
        return 0;
    // Field 1 is the resident page count: 2560 pages of 4096 bytes give 10485760.
    return pages * pageSize;
}

qint64 trimWorkingSet()
{
    const qint64 before = workingSetBytes();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return workingSetShrink(before, workingSetBytes());
}
