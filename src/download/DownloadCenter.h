#pragma once

#include "download/DownloadQueue.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>

// The process-wide model of everything being downloaded: one group per
// tracked queue, groups that run together gathered into numbered batches,
// byte sums, a smoothed speed and a remaining time, the installers' stage text,
// and the download page's actions. All state lives on the centre's thread.
class DownloadCenter : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DownloadCenter)

public:
    // One summary row per task title of the current batch.
    struct TaskRow
    {
        QString title;
        qint64 doneBytes = 0;
        qint64 totalBytes = 0;
        int state = 1; // 1 running, 2 done, 3 failed
        int failed = 0;
        int files = 0;
        int done = 0;
        bool active = false;
        QString error;
    };

    explicit DownloadCenter(QObject* parent = nullptr);
    // The one centre of the program, created on first use.
    static DownloadCenter& instance();

    // Registers a starting queue; from another thread the registration is
    // posted to the centre's thread without waiting for it. requestedAt is the
    // cancelCount when the queue's work was asked for (-1: not known): a
    // cancelAll since then cancels the queue as it is registered, as it was
    // meant to reach it.
    void track(DownloadQueue* queue, int requestedAt = -1);

    void setStatus(const QString& text);
    void clearStatus();
    QString statusText() const { return m_status; }

    bool isActive() const;
    bool isCancelled() const { return m_cancelled; }
    int batchId() const { return m_currentBatch; }
    qint64 speed() const { return m_smoothedSpeed; }
    int runningFiles() const;
    int maxThreads() const;
    int totalFiles() const;
    int doneFiles() const;
    int failedFiles() const;
    int pendingFiles() const;
    qint64 netBytes() const;
    qint64 activeBytes() const;
    qint64 doneBytes() const;
    qint64 totalBytes() const { return m_bytesTotal; }
    qint64 etaSeconds() const;
    QString summaryText() const;
    QVector<TaskRow> taskRows() const;
    QVector<DownloadQueue::Task> allTasks() const;
    QStringList activeHosts() const;

    // Starts one queue with the failed files of the current batch.
    void retryFailed();
    // Cancels every running queue, also one started before this call whose
    // registration has not reached the centre yet (see track).
    void cancelAll();
    // How many times cancelAll has run; any thread.
    int cancelCount() const { return m_cancelCount.load(); }
    void clearRecords();

    // Takes one speed sample (the 200 ms sampler calls it).
    void sampleSpeed();
    // Replaces the monotonic millisecond clock (tests); empty restores the real one.
    void setClock(std::function<qint64()> nowMs);
    // Delay between the end of the last group and batchFinished (1600 ms).
    void setFinishDelayMs(int ms) { m_finishDelayMs = ms; }

signals:
    void changed();
    void batchFinished(int failed);

private:
    struct Group
    {
        const QObject* key = nullptr; // the tracked queue, for matching only; cleared when it is destroyed
        QPointer<DownloadQueue> queue;
        QString title;
        QVector<DownloadQueue::Task> tasks;
        qint64 bytes = 0; // received over the network
        bool active = true;
        int batchId = 0;
        int runId = 0;
    };

    void addGroup(const QObject* key, const QPointer<DownloadQueue>& queue, const QString& title,
                  const QVector<DownloadQueue::Task>& tasks, int runId, int requestedAt);
    void onTaskChanged(const QObject* key, int index, qlonglong done, int state, const QString& error);
    void onQueueDestroyed(const QObject* queue);
    Group* findGroup(const QObject* key);
    void endGroup(const QObject* key, int failedCount);
    // Ends the pending and running tasks of an ended group: done when their
    // bytes arrived, failed with "任务中断" when the group was cut short.
    void settleOpenTasks(Group& group, bool interrupted);
    void recomputeTotals();
    void pruneFinished();
    bool clockValid() const { return m_batchStartMs >= 0; }
    qint64 batchElapsed() const;
    bool inCurrentBatch(const Group& group) const { return group.batchId == m_currentBatch; }

    QVector<Group> m_groups;
    bool m_active = false;
    bool m_cancelled = false;
    std::atomic<int> m_cancelCount{0};
    int m_currentBatch = 0;
    qint64 m_smoothedSpeed = 0;
    qint64 m_lastNetBytes = 0;
    qint64 m_lastSampleMs = 0;
    qint64 m_lastGrowthMs = 0;
    qint64 m_batchEndMs = 0;
    bool m_ending = false;
    qint64 m_bytesDone = 0;
    qint64 m_bytesTotal = 0;
    QString m_status;
    QTimer m_sampler;
    qint64 m_batchStartMs = -1; // the batch clock; -1: invalid
    std::function<qint64()> m_clock;
    int m_finishDelayMs = 1600;
};
