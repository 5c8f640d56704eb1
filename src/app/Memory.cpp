#include "app/Memory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmapCache>

qint64 releaseMemory()
{
    // Deferred deletions first, so what they free is not credited to the trim.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 before = workingSetBytes();
    QPixmapCache::clear();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    trimWorkingSet();
    return workingSetShrink(before, workingSetBytes());
}
