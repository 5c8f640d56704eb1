#include "versions/DownloadBatch.h"

#include "download/DownloadQueue.h"

BatchOutcome runDownloadBatch(const QString& title, const QList<DownloadJob>& jobs, int threads, QObject* context,
                              const BatchProgress& progress)
{
    DownloadQueue queue;
    queue.title = title;
    if (context && progress)
        QObject::connect(&queue, &DownloadQueue::progress, context, progress, Qt::QueuedConnection);
    queue.addAll(jobs);
    queue.start(threads);
    queue.wait(0);

    BatchOutcome outcome;
    outcome.cancelled = queue.isCancelled();
    for (const DownloadQueue::Task& task : queue.tasks())
        outcome.failed += task.state == DownloadQueue::Failed;
    return outcome;
}
