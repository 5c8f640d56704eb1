#include "download/DownloadRunnable.h"

#include "app/FileCheck.h"
#include "download/DownloadQueue.h"
#include "download/NetDownload.h"
#include "download/Ticker.h"
#include "download/Transfer.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <memory>

namespace {

// Sets the download's cancel flag when the queue is cancelled or no byte has
// arrived for the stall time; checks every 100 ms (on the shared ticker thread)
// for as long as it exists. Its first check also calls `started`: a file done
// sooner goes from waiting to finished in one report, which spares the
// queue's thread a wake-up for most files of a batch.
class Watchdog
{
public:
    Watchdog(const DownloadQueue* owner, const std::atomic<qint64>* lastActivityMs, std::atomic<bool>* cancel,
             std::function<void()> started)
        : m_subscription(100, [this, owner, lastActivityMs, cancel, started = std::move(started)] {
              if (!m_announced) {
                  m_announced = true;
                  started();
              }
              if (owner->isCancelled()) {
                  *cancel = true;
              } else if (vokhttp::steadyMs() - lastActivityMs->load() > owner->stallTimeoutMs()) {
                  m_stalled = true;
                  *cancel = true;
              }
          })
    {
    }

    // The download was cancelled because it stopped receiving.
    bool stalled() const { return m_stalled.load(); }

private:
    std::atomic<bool> m_stalled{false};
    bool m_announced = false; // only touched by the ticker thread
    vokhttp::TickerSubscription m_subscription; // last: removed first, before the flag above
};

// The file's size, or -1 when there is none: one stat (asking exists() first
// would cost a second call, for every file of a batch).
qint64 sizeOnDisk(const QString& path)
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    return info.exists() ? size : -1;
}

} // namespace

DownloadRunnable::DownloadRunnable(DownloadQueue* owner, const DownloadJob& job, int index)
    : m_owner(owner), m_url(job.url), m_dest(job.dest), m_sha1(job.sha1), m_size(job.size), m_name(job.name),
      m_index(index)
{
}

void DownloadRunnable::report(bool ok, const QString& error)
{
    if (m_reported.exchange(true))
        return;
    m_owner->postOutcome(m_index, ok, m_dest, error);
}

std::function<void(qint64, qint64)> DownloadRunnable::progressHandler()
{
    auto lastSeen = std::make_shared<qint64>(0);
    return [this, lastSeen](qint64 received, qint64) {
        if (received <= *lastSeen)
            return;
        m_owner->addNetworkBytes(received - *lastSeen);
        *lastSeen = received;
        // A retried file counts its bytes once for progress, and never past its size.
        const qint64 counted = m_size >= 1 ? qMin(received, m_size) : received;
        if (counted > m_countedBytes) {
            m_owner->addProgressBytes(counted - m_countedBytes);
            m_countedBytes = counted;
        }
        const qint64 now = vokhttp::steadyMs();
        m_lastActivityMs = now;
        if (received - m_lastReportedBytes > 262143 || now - m_lastReportMs > 119) {
            m_owner->postTaskProgress(m_index, received);
            m_lastReportedBytes = received;
            m_lastReportMs = now;
        }
    };
}

bool DownloadRunnable::downloadOnce(QString* error, std::atomic<bool>* cancel, bool isRetry)
{
    try {
        return net::download(m_url, m_dest, m_sha1, m_size, progressHandler(), error, m_owner->useMirror(), cancel);
    } catch (const std::exception& e) {
        *error = isRetry ? QStringLiteral("重试时发生异常")
                         : QStringLiteral("下载线程异常: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        *error = isRetry ? QStringLiteral("重试时发生异常") : QStringLiteral("下载线程未知异常");
    }
    return false;
}

void DownloadRunnable::run()
{
    if (m_owner->isCancelled()) {
        report(false, QStringLiteral("已取消"));
        return;
    }
    if (fileMatches(m_dest, m_sha1, m_size)) {
        report(true, QString());
        return;
    }
    if (m_owner->stoppedForLocalFailure()) {
        report(false, QStringLiteral("未下载：本批文件写入磁盘失败"));
        return;
    }

    std::atomic<bool> cancel{false};
    m_lastActivityMs = vokhttp::steadyMs();
    m_lastReportMs = m_lastActivityMs;
    bool ok = false;
    QString error;
    {
        const Watchdog watchdog(m_owner, &m_lastActivityMs, &cancel,
                                [this] { m_owner->postTaskStarted(m_index); });
        ok = downloadOnce(&error, &cancel, false);
        if (ok && m_size >= 1) {
            // The server may have sent another file than the job describes: fetch once more.
            if (sizeOnDisk(m_dest) != m_size) {
                QFile::remove(m_dest);
                ok = downloadOnce(&error, &cancel, true);
                const qint64 second = sizeOnDisk(m_dest);
                if (ok && second != m_size) {
                    QFile::remove(m_dest);
                    ok = false;
                    error = QStringLiteral("文件大小不符（期望 %1，实际 %2）").arg(m_size).arg(second);
                }
            }
        } else if (!ok && watchdog.stalled() && !m_owner->isCancelled()) {
            error = QStringLiteral("下载超时（%1 秒无响应）").arg(m_owner->stallTimeoutMs() / 1000.0);
        }
    }
    if (!ok && net::isLocalWriteFailure(error))
        m_owner->stopForLocalFailure();
    report(ok, ok ? QString() : error);
}
