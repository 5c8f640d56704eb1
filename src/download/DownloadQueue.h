#pragma once

#include "download/DownloadJob.h"

#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <atomic>

class DownloadCenter;

// One batch of files, run on the queue's own thread pool, one DownloadRunnable
// per job, largest first. Lives on the thread that created it, which must run
// an event loop (wait() runs one) for the results to arrive.
class DownloadQueue : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DownloadQueue)

public:
    enum TaskState { Pending = 0, Running = 1, Finished = 2, Failed = 3 };

    // One record per job, in the order the jobs were added.
    struct Task
    {
        QString name;
        QString dest;
        QUrl url;
        QString sha1;
        qint64 expected = 0; // the job's size, 0 when not given
        qint64 done = 0;     // bytes received so far, or the final size
        int state = Pending;
        QString error;
    };

    explicit DownloadQueue(QObject* parent = nullptr);
    // Cancels, waits up to 15 s for the pool, then for any runnable still running.
    ~DownloadQueue() override;

    void add(const DownloadJob& job);
    void addAll(const QList<DownloadJob>& jobs);
    // Forgets the jobs so that the queue can take a new batch.
    void clear();
    // Registers with the download centre and runs the batch; callable from any thread.
    void start(int threads);
    // The centre's cancelCount when the work behind the next start was asked
    // for: a cancelAll since then cancels that run, also one that came before
    // the run was started. Without it, the count at the start is taken.
    void setRequestedAt(int cancelCount) { m_requestedAt = cancelCount; }
    // Running jobs stop within about 100 ms; jobs not started yet end with "已取消".
    void cancel();
    // Runs a local event loop until the batch ends or timeoutMs (when >= 1) passes;
    // false when the time ran out.
    bool wait(int timeoutMs = 0);

    QString title;

    const QVector<Task>& tasks() const { return m_tasks; }
    const QList<DownloadJob>& jobs() const { return m_jobs; }
    bool isRunning() const { return m_running; }
    bool isCancelled() const { return m_cancelled.load(); }
    int maxThreadCount() const { return m_pool.maxThreadCount(); }
    // The registration number of the current run (each start takes a new one).
    int runId() const { return m_runId; }
    qint64 bytesDone() const { return m_bytesDone.load(); }
    qint64 totalBytes() const { return m_totalBytes; }

    // The centre this queue registers with (default: DownloadCenter::instance()).
    void setCenter(DownloadCenter* center) { m_center = center; }
    // The centre that already listens to this queue's signals (set by that centre).
    const DownloadCenter* connectedCenter() const { return m_connectedCenter; }
    void setConnectedCenter(const DownloadCenter* center) { m_connectedCenter = center; }
    // Time without a received byte after which a download is cancelled (120 s).
    void setStallTimeoutMs(int ms) { m_stallTimeoutMs = ms; }
    int stallTimeoutMs() const { return m_stallTimeoutMs; }
    // Whether the mirror form of URLs is tried first; read from the settings at start.
    bool useMirror() const { return m_useMirror; }

    // A download of this batch could not write to the disk: the files not
    // started yet fail at once instead of filling the same disk. Any thread.
    void stopForLocalFailure() { m_localFailure = true; }
    bool stoppedForLocalFailure() const { return m_localFailure.load(); }

    // Called from pool threads.
    void addProgressBytes(qint64 bytes) { m_bytesDone.fetch_add(bytes); }
    void addNetworkBytes(qint64 bytes) { m_networkBytes.fetch_add(bytes); }
    qint64 networkBytes() const { return m_networkBytes.load(); }
    void postTaskProgress(int index, qint64 bytes);
    // A task still running a moment after it began: shown as running, its bytes as they were.
    void postTaskStarted(int index);
    // The task's end and the job's outcome, in one event: a batch of thousands
    // of small files wakes the receiving thread half as often.
    void postOutcome(int index, bool ok, const QString& dest, const QString& text);

signals:
    void progress(int finished, int total, qlonglong bytesDone, qlonglong bytesTotal);
    void jobFailed(const QString& dest, const QString& error);
    void finished(int failedCount);
    void taskChanged(int index, qlonglong done, int state, const QString& error);

private:
    void taskProgress(int index, qint64 bytes);
    void taskStarted(int index);
    void taskResult(int index, bool ok, const QString& text);
    void jobDone(bool ok, const QString& dest, const QString& text);
    void emitProgress();
    void dropDuplicateDestinations();

    QList<DownloadJob> m_jobs;
    QVector<Task> m_tasks;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_localFailure{false};
    int m_total = 0;
    int m_finished = 0;
    int m_failed = 0;
    qint64 m_totalBytes = 0;
    std::atomic<qint64> m_bytesDone{0};    // progress: each file's bytes counted once
    std::atomic<qint64> m_networkBytes{0}; // every byte received, retries included
    bool m_running = false;
    bool m_useMirror = true;
    int m_stallTimeoutMs = 120000;
    int m_runId = 0;
    int m_requestedAt = -1;
    DownloadCenter* m_center = nullptr;
    const DownloadCenter* m_connectedCenter = nullptr;
    // Destroyed first: the timer, then the pool, which waits for its runnables.
    QThreadPool m_pool;
    QTimer m_progressTimer;
};

Q_DECLARE_METATYPE(DownloadQueue::Task)
