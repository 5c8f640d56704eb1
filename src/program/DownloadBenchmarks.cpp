#include "program/DevModes.h"

#include "program/CommandLine.h"
#include "app/Config.h"
#include "program/ConsoleOutput.h"
#include "download/DownloadCenter.h"
#include "download/DownloadQueue.h"
#include "download/NetDownload.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const qint64 kMiB = 1048576;
const int kBatchTickMs = 500;

// A private folder for the run's files, removed with everything in it when
// the run ends; false (with a line on standard error) when it cannot be made.
bool makeScratchFolder(const QTemporaryDir& folder)
{
    if (folder.isValid())
        return true;
    say(stderr, "无法创建临时文件夹：%s\n", qPrintable(folder.errorString()));
    return false;
}

void printBatchTick(qint64 elapsedMs)
{
    const DownloadCenter& center = DownloadCenter::instance();
    say(stderr, "[batch] %5lldms done=%lld total=%lld files=%d/%d net=%lld speed=%lld B/s\n",
        static_cast<long long>(elapsedMs), static_cast<long long>(center.doneBytes()),
        static_cast<long long>(center.totalBytes()), center.doneFiles(), center.totalFiles(),
        static_cast<long long>(center.netBytes()), static_cast<long long>(center.speed()));
}

// A good batch: no file failed and every file is in place with its size.
// Bytes fetched again after a retry do not count against it.
bool batchArrived(const DownloadQueue& queue, int failedCount, qint64 size)
{
    if (failedCount != 0)
        return false;
    for (const DownloadQueue::Task& task : queue.tasks()) {
        if (task.state != DownloadQueue::Finished || QFileInfo(task.dest).size() != size)
            return false;
    }
    return true;
}

} // namespace

int runDownloadSpeedTest(const CommandLine& args)
{
    const QString option = QStringLiteral("--dlspeed");
    const QString url = args.value(option);
    if (url.isEmpty()) {
        say(stderr, "用法：--dlspeed <url>\n");
        return 2;
    }
    const QString bytesOption = QStringLiteral("--bytes");
    const qint64 expectedSize = args.hasValues(bytesOption, 1) ? args.value(bytesOption).toLongLong() : -1;
    const bool useMirror = !args.has(QStringLiteral("--no-mirror"));

    QTemporaryDir folder;
    if (!makeScratchFolder(folder))
        return 1;
    const QString dest = folder.filePath(QStringLiteral("vok-dlspeed.bin"));

    QElapsedTimer clock;
    clock.start();
    // Reports come from the downloader's threads and from this one.
    QMutex printLock;
    qint64 lastMiB = -1;
    const auto progress = [&](qint64 done, qint64) {
        QMutexLocker lock(&printLock);
        const qint64 mib = done / kMiB;
        if (mib == lastMiB)
            return;
        lastMiB = mib;
        const double seconds = qMax<qint64>(clock.elapsed(), 1) / 1000.0;
        say(stderr, "  %lld MB  %.1f MB/s\n", static_cast<long long>(mib), (done / 1000000.0) / seconds);
    };
    QString error;
    const bool ok = net::download(QUrl(url), dest, QString(), expectedSize, progress, &error, useMirror, nullptr);
    say(stderr, "ok=%d %s  %lld ms\n", ok ? 1 : 0, qPrintable(error), static_cast<long long>(clock.elapsed()));
    return ok ? 0 : 1;
}

int runBatchDownloadTest(const CommandLine& args)
{
    const QString option = QStringLiteral("--dlbatch");
    const QString baseUrl = args.value(option, 0);
    const int count = CommandLine::toInt(args.value(option, 1));
    const qint64 size = args.value(option, 2).toLongLong();
    if (!args.hasValues(option, 3) || baseUrl.isEmpty() || count < 1 || size < 1) {
        say(stderr, "用法: --dlbatch <base-url> <count> <size>\n");
        return 2;
    }

    QTemporaryDir folder;
    if (!makeScratchFolder(folder))
        return 1;
    DownloadQueue queue;
    queue.title = QStringLiteral("批量小文件 %1 个").arg(count);
    for (int i = 0; i < count; ++i) {
        const QString file = QStringLiteral("/f%1.bin").arg(i);
        DownloadJob job;
        job.url = QUrl(baseUrl + file);
        job.dest = folder.path() + file;
        job.size = size;
        queue.add(job);
    }
    int failedCount = 0;
    QObject::connect(&queue, &DownloadQueue::finished, [&failedCount](int failed) { failedCount = failed; });

    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    ticker.setInterval(kBatchTickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&clock] { printBatchTick(clock.elapsed()); });
    ticker.start();
    queue.start(Config::instance().threads);
    queue.wait();
    ticker.stop();

    const DownloadCenter& center = DownloadCenter::instance();
    const qint64 want = size * count;
    const bool ok = batchArrived(queue, failedCount, size);
    say(stderr, "[batch] FINISHED %lldms ok=%d net=%lld want=%lld done=%lld total=%lld files=%d/%d\n",
        static_cast<long long>(clock.elapsed()), ok ? 1 : 0, static_cast<long long>(center.netBytes()),
        static_cast<long long>(want), static_cast<long long>(center.doneBytes()),
        static_cast<long long>(center.totalBytes()), center.doneFiles(), center.totalFiles());
    return ok ? 0 : 1;
}
