#include "accounts/SignInPool.h"

#include <QThreadPool>

namespace ms {

QThreadPool* signInPool()
{
    // Its destructor waits for the tasks; a cancelled poll ends within one step.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(4);
        pool.setExpiryTimeout(30000);
        return true;
    }();
    Q_UNUSED(configured);
    return &pool;
}

} // namespace ms
