#pragma once

#include "download/DownloadJob.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;

// Outcome of one batch run to its end.
struct BatchOutcome
{
    bool cancelled = false;
    int failed = 0;
};

using BatchProgress = std::function<void(int finished, int total, qlonglong bytes, qlonglong totalBytes)>;

// Runs jobs as one download batch on the calling (pool) thread and waits for
// its end. Progress reaches `progress` in the thread of `context`; a batch
// without a context or without a progress callback reports none.
BatchOutcome runDownloadBatch(const QString& title, const QList<DownloadJob>& jobs, int threads, QObject* context,
                              const BatchProgress& progress);
