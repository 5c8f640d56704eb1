#include "window/TourClock.h"

#include <QElapsedTimer>

namespace {

QElapsedTimer& clock()
{
    static QElapsedTimer timer;
    return timer;
}

} // namespace

namespace tourclock {

void start()
{
    clock().start();
}

bool isRunning()
{
    return clock().isValid();
}

double seconds()
{
    return isRunning() ? clock().elapsed() / 1000.0 : 0.0;
}

} // namespace tourclock
