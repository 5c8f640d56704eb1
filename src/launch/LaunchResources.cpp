/*
 * Runs the registration inside a static initialiser, so later calls skip it.
 */
#include "launch/LaunchResources.h"

#include <QtGlobal>

void loadLaunchResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(launch);
        return true;
    }();
    Q_UNUSED(loaded)
}
