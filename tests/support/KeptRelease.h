#pragma once

#include "seedmap/worldgen/ReleaseData.h"

#include <QString>

// One release of the world-generation test data (worldgenTestData), unpacked
// and read once per process. Without data the reason is in `skip` (a missing
// archive is a skip); a read that failed leaves its reason in `error`.
struct KeptRelease
{
    worldgen::ReleaseDataPtr data;
    QString skip;
    QString error;
};

KeptRelease keptRelease(const QString& release);

// Declares `var` as the kept release's data, or skips or fails the test.
#define KEPT_RELEASE_OR_SKIP(var, release)                                                                             \
    const KeptRelease var##Kept = keptRelease(release);                                                                \
    if (!var##Kept.skip.isEmpty())                                                                                     \
        QSKIP(qPrintable(var##Kept.skip));                                                                             \
    QVERIFY2(var##Kept.data, qPrintable(var##Kept.error));                                                             \
    const worldgen::ReleaseDataPtr var = var##Kept.data;
