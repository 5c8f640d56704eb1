#include "download/DownloadCenter.h"

#include "app/Config.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kSampleIntervalMs = 200;
constexpr qint64 kJoinWindowMs = 1999;
constexpr qint64 kIdleSpeedResetMs = 2000;
constexpr qint64 kSpeedCeiling = 157286400; // 150 MiB/s
constexpr int kEndedGroupsKept = 8;

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

bool isOpen(int state)
{
    return state == DownloadQueue::Pending || state == DownloadQueue::Running;
}

} // namespace

DownloadCenter::DownloadCenter(QObject* parent) : QObject(parent), m_clock(monotonicMs)
{
    m_sampler.setInterval(kSampleIntervalMs);
    connect(&m_sampler, &QTimer::timeout, this, &DownloadCenter::sampleSpeed);
}

DownloadCenter& DownloadCenter::instance()
{
    static DownloadCenter center;
    return center;
}

void DownloadCenter::setClock(std::function<qint64()> nowMs)
{
    m_clock = nowMs ? std::move(nowMs) : std::function<qint64()>(monotonicMs);
}

qint64 DownloadCenter::batchElapsed() const
{
    return clockValid() ? m_clock() - m_batchStartMs : 0;
}

void DownloadCenter::track(DownloadQueue* queue, int requestedAt)
{
    if (!queue)
        return;
    // Connected once per queue, before it can emit anything, so no notification
    // is lost; a queue on another thread reaches us queued, after the
    // registration below. The queue is named by the captured key, which stays
    // usable after the queue itself is gone.
    if (queue->connectedCenter() != this) {
        queue->setConnectedCenter(this);
        const QObject* key = queue;
        connect(queue, &DownloadQueue::taskChanged, this,
                [this, key](int index, qlonglong done, int state, const QString& error) {
                    onTaskChanged(key, index, done, state, error);
                });
        connect(queue, &DownloadQueue::finished, this, [this, key](int failedCount) { endGroup(key, failedCount); });
        connect(queue, &QObject::destroyed, this, [this, key] { onQueueDestroyed(key); });
    }
    const QString title = queue->title;
    const QVector<DownloadQueue::Task> tasks = queue->tasks();
    const int runId = queue->runId();
    const QPointer<DownloadQueue> guarded(queue);
    if (QThread::currentThread() == thread()) {
        addGroup(queue, guarded, title, tasks, runId, requestedAt);
        return;
    }
    // Never block the starting thread: the centre's thread may itself be
    // waiting for that worker (at exit, for instance). The queue may be gone
    // when this runs; its group is still recorded, and its queued results
    // (then its destruction) arrive after it.
    QMetaObject::invokeMethod(
        this,
        [this, guarded, queue, title, tasks, runId, requestedAt] {
            addGroup(queue, guarded, title, tasks, runId, requestedAt);
        },
        Qt::QueuedConnection);
}

void DownloadCenter::addGroup(const QObject* key, const QPointer<DownloadQueue>& queue, const QString& title,
                              const QVector<DownloadQueue::Task>& tasks, int runId, int requestedAt)
{
    if (Group* earlier = findGroup(key)) {
        if (earlier->runId == runId)
            return;
        // The queue was cleared and started again: its earlier run stays as an ended group.
        settleOpenTasks(*earlier, earlier->active);
        earlier->active = false;
        earlier->key = nullptr;
    }

    if (!isActive()) {
        if (clockValid() && batchElapsed() - m_batchEndMs <= kJoinWindowMs) {
            m_cancelled = false;
            m_lastSampleMs = batchElapsed();
            m_lastNetBytes = netBytes();
        } else {
            for (int i = m_groups.size() - 1; i >= 0; --i) {
                if (!m_groups[i].active)
                    m_groups.remove(i);
            }
            m_cancelled = false;
            ++m_currentBatch;
            m_smoothedSpeed = 0;
            m_status.clear();
            m_batchStartMs = m_clock();
            m_lastNetBytes = 0;
            m_lastSampleMs = 0;
            m_lastGrowthMs = 0;
            m_batchEndMs = 0;
        }
    }
    m_active = true;
    m_ending = false;

    Group group;
    group.key = key;
    group.queue = queue;
    group.title = title;
    group.tasks = tasks;
    group.batchId = m_currentBatch;
    group.runId = runId;
    m_groups.append(group);
    // A cancelAll that came between the queue's start and this registration missed it.
    if (requestedAt >= 0 && requestedAt != m_cancelCount.load() && queue) {
        queue->cancel();
        m_cancelled = true;
    }

    recomputeTotals();
    m_lastNetBytes = netBytes();
    if (!m_sampler.isActive())
        m_sampler.start();
    emit changed();
}

DownloadCenter::Group* DownloadCenter::findGroup(const QObject* key)
{
    if (!key)
        return nullptr;
    for (int i = m_groups.size() - 1; i >= 0; --i) {
        if (m_groups[i].key == key)
            return &m_groups[i];
    }
    return nullptr;
}

void DownloadCenter::onTaskChanged(const QObject* key, int index, qlonglong done, int state, const QString& error)
{
    Group* group = findGroup(key);
    if (!group || index < 0 || index >= group->tasks.size())
        return;
    DownloadQueue::Task& task = group->tasks[index];
    const qint64 old = task.done;
    const qint64 oldSpan = qMax(task.expected, task.done);
    if (state == DownloadQueue::Running) {
        if (done > old)
            group->bytes += done - old;
    } else if (state == DownloadQueue::Finished) {
        // A file skipped as already present never went over the network.
        const bool started = task.state != DownloadQueue::Pending || old != 0;
        if (done > old && started)
            group->bytes += done - old;
    }
    task.done = done;
    task.state = state;
    task.error = error;
    if (inCurrentBatch(*group)) {
        m_bytesDone += task.done - old;
        m_bytesTotal += qMax(task.expected, task.done) - oldSpan;
    }
}

void DownloadCenter::onQueueDestroyed(const QObject* queue)
{
    endGroup(queue, 0);
    if (Group* group = findGroup(queue))
        group->key = nullptr;
}

void DownloadCenter::endGroup(const QObject* key, int failedCount)
{
    Q_UNUSED(failedCount) // batchFinished reports the failures of the whole batch
    Group* group = findGroup(key);
    if (!group)
        return;
    settleOpenTasks(*group, group->active);
    group->active = false;
    m_active = isActive();
    if (!m_active) {
        m_smoothedSpeed = 0;
        m_sampler.stop();
        m_batchEndMs = batchElapsed();
        // A queue owned by a static object may end at exit, after the
        // application: nobody is left to hear of the batch's end then.
        if (!m_ending && QCoreApplication::instance()) {
            m_ending = true;
            const int batch = m_currentBatch;
            QTimer::singleShot(m_finishDelayMs, this, [this, batch] {
                if (batch != m_currentBatch || isActive() || m_active)
                    return;
                m_ending = false;
                emit batchFinished(failedFiles());
            });
        }
    }
    recomputeTotals();
    pruneFinished();
    emit changed();
}

void DownloadCenter::settleOpenTasks(Group& group, bool interrupted)
{
    for (DownloadQueue::Task& task : group.tasks) {
        if (!isOpen(task.state))
            continue;
        if (task.expected > 0 && task.done >= task.expected) {
            task.state = DownloadQueue::Finished;
        } else if (interrupted) {
            task.state = DownloadQueue::Failed;
            if (task.error.isEmpty())
                task.error = QStringLiteral("任务中断");
        }
    }
}

void DownloadCenter::recomputeTotals()
{
    m_bytesDone = 0;
    m_bytesTotal = 0;
    for (const Group& group : qAsConst(m_groups)) {
        if (!inCurrentBatch(group))
            continue;
        for (const DownloadQueue::Task& task : group.tasks) {
            m_bytesDone += task.done;
            m_bytesTotal += qMax(task.expected, task.done);
        }
    }
}

void DownloadCenter::pruneFinished()
{
    int ended = 0;
    for (int i = m_groups.size() - 1; i >= 0; --i) {
        if (m_groups[i].active)
            continue;
        if (++ended > kEndedGroupsKept)
            m_groups.remove(i);
    }
}

void DownloadCenter::sampleSpeed()
{
    const qint64 now = batchElapsed();
    const qint64 net = netBytes();
    const qint64 dt = now - m_lastSampleMs;
    m_lastSampleMs = now;
    const qint64 d = net - m_lastNetBytes;
    qint64 inst = 0;
    if (dt <= 0 || d <= 0) {
        if (now - m_lastGrowthMs > kIdleSpeedResetMs)
            m_smoothedSpeed = 0;
    } else {
        inst = d * 1000 / dt;
        // A burst faster than any real link (a local mirror, a cache) still shows, at the ceiling.
        const qint64 rate = qMin(inst, kSpeedCeiling);
        if (m_smoothedSpeed <= 0)
            m_smoothedSpeed = rate;
        else if (rate > m_smoothedSpeed)
            m_smoothedSpeed += qint64(double(rate - m_smoothedSpeed) * 0.4);
        else
            m_smoothedSpeed += qint64(double(rate - m_smoothedSpeed) * 0.22);
        m_lastGrowthMs = now;
    }
    if (qEnvironmentVariableIsSet("DOSK_SPEED_LOG")) {
        std::fprintf(stderr, "[spd] %6lldms net=%9lld done=%9lld d=%8lld dt=%4lld inst=%8lld speed=%8lld\n",
                     static_cast<long long>(now), static_cast<long long>(net), static_cast<long long>(doneBytes()),
                     static_cast<long long>(d), static_cast<long long>(dt), static_cast<long long>(inst),
                     static_cast<long long>(m_smoothedSpeed));
    }
    m_lastNetBytes = net;
    emit changed();
}

void DownloadCenter::setStatus(const QString& text)
{
    if (text.isEmpty() || text == m_status)
        return;
    m_status = text;
    emit changed();
}

void DownloadCenter::clearStatus()
{
    if (m_status.isEmpty())
        return;
    m_status.clear();
    emit changed();
}

bool DownloadCenter::isActive() const
{
    for (const Group& group : m_groups) {
        if (group.active)
            return true;
    }
    return false;
}

int DownloadCenter::runningFiles() const
{
    int n = 0;
    for (const Group& group : m_groups) {
        if (!group.active)
            continue;
        for (const DownloadQueue::Task& task : group.tasks)
            n += task.state == DownloadQueue::Running ? 1 : 0;
    }
    return n;
}

int DownloadCenter::maxThreads() const
{
    int most = 0;
    for (const Group& group : m_groups) {
        if (group.active && group.queue)
            most = qMax(most, group.queue->maxThreadCount());
    }
    return most;
}

int DownloadCenter::totalFiles() const
{
    int n = 0;
    for (const Group& group : m_groups)
        n += inCurrentBatch(group) ? group.tasks.size() : 0;
    return n;
}

int DownloadCenter::doneFiles() const
{
    int n = 0;
    for (const DownloadQueue::Task& task : allTasks())
        n += task.state == DownloadQueue::Finished ? 1 : 0;
    return n;
}

int DownloadCenter::failedFiles() const
{
    int n = 0;
    for (const DownloadQueue::Task& task : allTasks())
        n += task.state == DownloadQueue::Failed ? 1 : 0;
    return n;
}

int DownloadCenter::pendingFiles() const
{
    int n = 0;
    for (const DownloadQueue::Task& task : allTasks())
        n += isOpen(task.state) ? 1 : 0;
    return n;
}

qint64 DownloadCenter::netBytes() const
{
    qint64 sum = 0;
    for (const Group& group : m_groups)
        sum += inCurrentBatch(group) ? group.bytes : 0;
    return sum;
}

qint64 DownloadCenter::activeBytes() const
{
    qint64 sum = 0;
    for (const Group& group : m_groups) {
        if (!group.active || !inCurrentBatch(group))
            continue;
        for (const DownloadQueue::Task& task : group.tasks)
            sum += task.done;
    }
    return sum;
}

qint64 DownloadCenter::doneBytes() const
{
    if (m_ending && !isActive() && m_bytesTotal > 0)
        return m_bytesTotal;
    return m_bytesDone;
}

qint64 DownloadCenter::etaSeconds() const
{
    if (m_smoothedSpeed < 1)
        return -1;
    if (!isActive() && m_ending && m_bytesTotal >= 1)
        return 0;
    return qMax<qint64>(0, m_bytesTotal - m_bytesDone) / m_smoothedSpeed;
}

QString DownloadCenter::summaryText() const
{
    QStringList titles;
    for (const Group& group : m_groups) {
        if (group.active && inCurrentBatch(group) && !group.title.isEmpty())
            titles.append(group.title);
    }
    if (titles.isEmpty())
        return QString();
    if (titles.size() == 1)
        return titles.first();
    return QStringLiteral("正在下载 · %1 组任务").arg(titles.size());
}

QVector<DownloadCenter::TaskRow> DownloadCenter::taskRows() const
{
    QVector<TaskRow> rows;
    for (const Group& group : m_groups) {
        if (!inCurrentBatch(group))
            continue;
        const QString title = group.title.isEmpty() ? QStringLiteral("下载任务") : group.title;
        int at = 0;
        while (at < rows.size() && rows[at].title != title)
            ++at;
        if (at == rows.size()) {
            rows.append(TaskRow());
            rows[at].title = title;
        }
        TaskRow& row = rows[at];
        for (const DownloadQueue::Task& task : group.tasks) {
            row.doneBytes += task.done;
            row.totalBytes += qMax(task.expected, task.done);
            ++row.files;
            if (task.state == DownloadQueue::Finished)
                ++row.done;
            if (task.state == DownloadQueue::Failed) {
                ++row.failed;
                if (row.error.isEmpty() && !task.error.isEmpty())
                    row.error = task.error;
            }
        }
        row.active = row.active || group.active;
    }
    for (TaskRow& row : rows)
        row.state = row.active ? 1 : row.failed < 1 ? 2 : 3;
    return rows;
}

QVector<DownloadQueue::Task> DownloadCenter::allTasks() const
{
    QVector<DownloadQueue::Task> tasks;
    for (const Group& group : m_groups) {
        if (inCurrentBatch(group))
            tasks += group.tasks;
    }
    return tasks;
}

QStringList DownloadCenter::activeHosts() const
{
    QStringList hosts;
    for (const Group& group : m_groups) {
        if (!group.active)
            continue;
        for (const DownloadQueue::Task& task : group.tasks) {
            const QString host = task.url.host(QUrl::FullyDecoded);
            if (task.state == DownloadQueue::Running && !host.isEmpty() && !hosts.contains(host))
                hosts.append(host);
        }
    }
    return hosts;
}

void DownloadCenter::retryFailed()
{
    if (isActive())
        return;
    QList<DownloadJob> jobs;
    QString title;
    for (const Group& group : qAsConst(m_groups)) {
        if (!inCurrentBatch(group))
            continue;
        if (title.isEmpty())
            title = group.title;
        for (const DownloadQueue::Task& task : group.tasks) {
            if (task.state != DownloadQueue::Failed || !task.url.isValid() || task.dest.isEmpty())
                continue;
            jobs.append(DownloadJob{task.url, task.dest, task.sha1, task.expected, task.name});
        }
    }
    if (jobs.isEmpty())
        return;
    clearRecords();
    auto* queue = new DownloadQueue;
    queue->title = title.isEmpty() ? QStringLiteral("重新下载") : title;
    queue->addAll(jobs);
    queue->setCenter(this);
    connect(queue, &DownloadQueue::finished, queue, &QObject::deleteLater);
    queue->start(Config::instance().threads);
}

void DownloadCenter::cancelAll()
{
    ++m_cancelCount;
    m_cancelled = true;
    // A queue started on a worker thread registers through a posted call, and its transfers may
    // already run: take those registrations in first so that no running queue is missed.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QList<QPointer<DownloadQueue>> queues;
    for (const Group& group : qAsConst(m_groups)) {
        if (group.active && group.queue)
            queues.append(group.queue);
    }
    for (const QPointer<DownloadQueue>& queue : queues) {
        if (queue)
            queue->cancel();
    }
}

void DownloadCenter::clearRecords()
{
    m_groups.clear();
    m_smoothedSpeed = 0;
    m_bytesDone = 0;
    m_bytesTotal = 0;
    m_batchEndMs = 0;
    m_status.clear();
    m_active = false;
    m_ending = false;
    m_batchStartMs = -1;
    ++m_currentBatch;
    m_sampler.stop();
    emit changed();
}
