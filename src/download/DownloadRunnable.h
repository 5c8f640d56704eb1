#pragma once

#include "download/DownloadJob.h"

#include <QRunnable>

#include <atomic>
#include <functional>

class DownloadQueue;

// One job of a DownloadQueue on a pool thread: skips a file that is already
// complete, else downloads it under a stall watchdog, checks its size, and
// reports progress and the result to the queue's thread.
class DownloadRunnable : public QRunnable
{
public:
    DownloadRunnable(DownloadQueue* owner, const DownloadJob& job, int index);

    void run() override;

private:
    // Sends the result to the owner, once.
    void report(bool ok, const QString& error);
    // A fresh progress handler for one download attempt.
    std::function<void(qint64, qint64)> progressHandler();
    bool downloadOnce(QString* error, std::atomic<bool>* cancel, bool isRetry);

    DownloadQueue* m_owner;
    QUrl m_url;
    QString m_dest;
    QString m_sha1;
    qint64 m_size;
    QString m_name;
    int m_index;
    std::atomic<bool> m_reported{false};
    std::atomic<qint64> m_lastActivityMs{0}; // the stall clock
    qint64 m_countedBytes = 0;               // bytes already counted for progress, over all attempts
    qint64 m_lastReportedBytes = 0;
    qint64 m_lastReportMs = 0;
};
