/*
 * Takes a list of download jobs, hands one runnable per distinct destination to a thread pool, and
 * turns what the pool threads report into signals. The threads touch only atomic counters and
 * flags directly; their per-task news comes in as queued calls, so the task records and finish
 * counts change on the queue's own thread without a lock. Each outcome is counted, failed and
 * cancelled jobs included, and the batch ends when the count reaches the total fixed at start.
 * Jobs and tasks are parallel lists, and the index given to a runnable addresses both.
 */
#include "download/DownloadQueue.h"

#include "app/Config.h"
#include "download/DownloadCenter.h"
#include "download/DownloadRunnable.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kProgressIntervalMs = 120;

// Fewer threads for larger files: each download opens several connections itself.
int threadCap(qint64 averageSize)
{
    if (averageSize >= 1 && averageSize <= 524287)
        return 64;
    if (averageSize >= 524288 && averageSize <= 4194303)
        return 32;
    // Also reached with an average of 0, when no job gave a size: unknown files are treated like
    // large ones.
    return 20;
}

DownloadQueue::Task taskFor(const DownloadJob& job)
{
    DownloadQueue::Task task;
    task.name = job.name.isEmpty() ? QFileInfo(job.dest).fileName() : job.name;
    task.dest = job.dest;
    task.url = job.url;
    task.sha1 = job.sha1;
    // A negative size would otherwise show up as a negative expected size; 0 means not known.
    task.expected = qMax<qint64>(job.size, 0);
    return task;
}

} // namespace

DownloadQueue::DownloadQueue(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(64);
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &DownloadQueue::emitProgress);
}

DownloadQueue::~DownloadQueue()
{
    m_cancelled = true;
    m_pool.waitForDone(15000);
}

void DownloadQueue::add(const DownloadJob& job)
{
    m_jobs.append(job);
    m_tasks.append(taskFor(job));
}

void DownloadQueue::addAll(const QList<DownloadJob>& jobs)
{
    for (const DownloadJob& job : jobs)
        add(job);
}

// Meant for between batches: results still queued address tasks by index and would land on the new
// ones.
void DownloadQueue::clear()
{
    m_jobs.clear();
    m_tasks.clear();
    m_totalBytes = 0;
    m_bytesDone = 0;
    m_networkBytes = 0;
}

// Several jobs may name one file (asset indexes map many names to one object);
// two runnables writing it at once would fight over it, so the first one wins.
void DownloadQueue::dropDuplicateDestinations()
{
    QSet<QString> seen;
    QList<DownloadJob> jobs;
    QVector<Task> tasks;
    for (int i = 0; i < m_jobs.size(); ++i) {
        // Compared as absolute cleaned paths, so "a/../b.jar" and "b.jar" count as one file.
        const QString key = QDir::cleanPath(QFileInfo(m_jobs[i].dest).absoluteFilePath());
        if (seen.contains(key))
            continue;
        seen.insert(key);
        jobs.append(m_jobs[i]);
        tasks.append(m_tasks[i]);
    }
    m_jobs = jobs;
    m_tasks = tasks;
}

void DownloadQueue::start(int threads)
{
    dropDuplicateDestinations();
    ++m_runId;
    m_useMirror = Config::instance().useBmclapi;
    m_total = m_jobs.size();
    m_finished = 0;
    m_failed = 0;
    m_bytesDone = 0;
    m_networkBytes = 0;
    m_cancelled = false;
    m_localFailure = false;
    qint64 sizes = 0;
    for (const DownloadJob& job : qAsConst(m_jobs))
        sizes += qMax<qint64>(job.size, 0);
    m_totalBytes = sizes;

    // Registered once the run's state is reset: from then on the centre may cancel it.
    DownloadCenter& center = m_center ? *m_center : DownloadCenter::instance();
    const int requestedAt = m_requestedAt >= 0 ? m_requestedAt : center.cancelCount();
    // Used up by this run, so that a later start doesn't compare against an old count.
    m_requestedAt = -1;
    center.track(this, requestedAt);
    if (center.cancelCount() != requestedAt)
        m_cancelled = true; // cancelled before it started: no file is asked for

    // An empty batch ends inside this call, so listeners must be connected before it; returning
    // here also keeps the average below from dividing by zero.
    if (m_total == 0) {
        m_running = false;
        emit finished(0);
        return;
    }
    m_running = true;
    // Three files of 3,000,000 bytes in all average 1,000,000, so the cap is 32: a request for 50
    // gives 32 threads, and one for 0 gives 1.
    m_pool.setMaxThreadCount(qMax(1, qMin(threads, threadCap(sizes / m_total))));
    m_progressTimer.start();

    // Sorts indexes rather than jobs, because reordering the jobs would break their match with the
    // tasks.
    QVector<int> order(m_total);
    for (int i = 0; i < m_total; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_jobs[a].size > m_jobs[b].size; });
    for (int index : qAsConst(order))
        m_pool.start(new DownloadRunnable(this, m_jobs[index], index), 0);
}

void DownloadQueue::cancel()
{
    m_cancelled = true;
}

bool DownloadQueue::wait(int timeoutMs)
{
    if (!m_running)
        return true;
    QEventLoop loop;
    connect(this, &DownloadQueue::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    if (timeoutMs >= 1) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
    }
    // Leaving out user input keeps clicks from re-entering the caller while it waits. A timeout
    // only ends the waiting; the batch goes on.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !m_running;
}

void DownloadQueue::postTaskProgress(int index, qint64 bytes)
{
    QMetaObject::invokeMethod(this, [this, index, bytes] { taskProgress(index, bytes); }, Qt::QueuedConnection);
}

void DownloadQueue::postTaskStarted(int index)
{
    QMetaObject::invokeMethod(this, [this, index] { taskStarted(index); }, Qt::QueuedConnection);
}

void DownloadQueue::postOutcome(int index, bool ok, const QString& dest, const QString& text)
{
    QMetaObject::invokeMethod(
        this,
        [this, index, ok, dest, text] {
            // The task's record is final before the job is counted, since counting the last one
            // emits finished.
            taskResult(index, ok, text);
            jobDone(ok, dest, text);
        },
        Qt::QueuedConnection);
}

void DownloadQueue::taskProgress(int index, qint64 bytes)
{
    if (index < 0 || index >= m_tasks.size())
        return;
    Task& task = m_tasks[index];
    // Assigned as it comes: a retry counts from the start again, so this may fall.
    task.done = bytes;
    if (task.state == Pending)
        task.state = Running;
    emit taskChanged(index, task.done, task.state, QString());
}

void DownloadQueue::taskStarted(int index)
{
    // Progress or a result handled earlier has already moved the state on, and a late start must
    // not set it back.
    if (index < 0 || index >= m_tasks.size() || m_tasks[index].state != Pending)
        return;
    m_tasks[index].state = Running;
    emit taskChanged(index, m_tasks[index].done, Running, QString());
}

void DownloadQueue::taskResult(int index, bool ok, const QString& text)
{
    if (index < 0 || index >= m_tasks.size())
        return;
    Task& task = m_tasks[index];
    if (ok) {
        task.state = Finished;
        // A file already complete on disk reports no bytes: with 500 expected and 0 received, it
        // ends at 500.
        task.done = qMax(task.done, task.expected);
    } else {
        task.state = Failed;
    }
    task.error = text;
    emit taskChanged(index, task.done, task.state, task.error);
}

void DownloadQueue::jobDone(bool ok, const QString& dest, const QString& text)
{
    ++m_finished;
    if (!ok) {
        ++m_failed;
        emit jobFailed(dest, text);
    }
    if (m_finished >= m_total) {
        m_progressTimer.stop();
        // Cleared before finished is emitted, because wait() reads it once that signal ends its
        // loop. The last progress goes out first, so listeners see the full counts.
        m_running = false;
        emitProgress();
        emit finished(m_failed);
    }
}

void DownloadQueue::emitProgress()
{
    emit progress(m_finished, m_total, m_bytesDone.load(), m_totalBytes);
}
