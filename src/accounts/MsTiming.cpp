#include "accounts/MsTiming.h"

#include <QDateTime>
#include <QMutex>

namespace ms {

namespace {

struct Holder
{
    QMutex mutex;
    Timing value;
};

Holder& holder()
{
    static Holder h;
    return h;
}

} // namespace

Timing timing()
{
    Holder& h = holder();
    QMutexLocker lock(&h.mutex);
    return h.value;
}

void setTiming(const Timing& value)
{
    Holder& h = holder();
    QMutexLocker lock(&h.mutex);
    h.value = value;
}

void resetTiming()
{
    setTiming(Timing());
}

qint64 nowMs(const Timing& value)
{
    return value.nowMs ? value.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace ms
