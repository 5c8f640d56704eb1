// The download page: before anything was downloaded, with a batch running (speed, time left,
// curve and rows), and after a batch that ended with failures or was cancelled. The queues are
// never started: the set reports their progress by hand, as the engine would.

#include "PageView.h"

#include "download/DownloadCenter.h"
#include "download/DownloadPage.h"
#include "download/DownloadQueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSize>
#include <QUrl>

#include <memory>

namespace {

const QSize kPageSize(1040, 720);
const qint64 kFileBytes = 6 * 1024 * 1024;

std::unique_ptr<DownloadQueue> queueOf(const QString& title, const QString& host, int files)
{
    auto queue = std::make_unique<DownloadQueue>();
    queue->title = title;
    for (int i = 0; i < files; ++i) {
        DownloadJob job;
        job.url = QUrl(QStringLiteral("https://%1/files/f%2.jar").arg(host).arg(i));
        job.dest = pageview::gameDir() + QStringLiteral("/pageview-downloads/%1/f%2.jar").arg(host).arg(i);
        job.size = kFileBytes;
        queue->add(job);
    }
    return queue;
}

// Two queues of one batch, part of their files done and the rest moving for about two seconds,
// so that the centre has a speed and a remaining time and the page's curve has samples.
struct RunningBatch
{
    std::unique_ptr<DownloadQueue> game = queueOf(QStringLiteral("安装 1.21.4"), "libraries.example.net", 8);
    std::unique_ptr<DownloadQueue> assets = queueOf(QStringLiteral("补全资源文件"), "assets.example.net", 6);

    void start(DownloadCenter& centre)
    {
        centre.track(game.get());
        centre.track(assets.get());
        for (int i = 0; i < 3; ++i)
            emit game->taskChanged(i, kFileBytes, DownloadQueue::Finished, QString());
    }

    // Every 100 ms each moving file gains a few steps of 64 KiB: some 9 MB/s in all.
    void run(DownloadPage& page)
    {
        qint64 moved = 0;
        QElapsedTimer step;
        step.start();
        pageview::waitFor(
            [&] {
                if (step.elapsed() < 100)
                    return false;
                step.restart();
                moved += 64 * 1024;
                for (int i = 3; i < 6; ++i)
                    emit game->taskChanged(i, qMin(kFileBytes, moved * (i - 1)), DownloadQueue::Running, QString());
                for (int i = 0; i < 2; ++i)
                    emit assets->taskChanged(i, qMin(kFileBytes, moved * (i + 2)), DownloadQueue::Running, QString());
                page.refresh();
                return false;
            },
            2200);
    }
};

bool renderActive(const QDir& out)
{
    DownloadCenter centre;
    DownloadPage page(centre, nullptr);
    page.setSampleIntervalMs(150);
    RunningBatch batch;
    batch.start(centre);
    page.resize(kPageSize);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    batch.run(page);
    return pageview::shoot(&page, kPageSize, out, QStringLiteral("download_active.png"), 200);
}

// A batch of five files of which two fail; cancelled first when cancel is set.
bool renderEnded(const QDir& out, bool cancel, const QString& fileName)
{
    DownloadCenter centre;
    centre.setFinishDelayMs(0);
    DownloadPage page(centre, nullptr);
    auto queue = queueOf(QStringLiteral("下载模组"), "cdn.modrinth.com", 5);
    centre.track(queue.get());
    if (cancel)
        centre.cancelAll();
    for (int i = 0; i < 3; ++i)
        emit queue->taskChanged(i, kFileBytes, DownloadQueue::Finished, QString());
    const QString reason = cancel ? QStringLiteral("已取消") : QStringLiteral("服务器上没有这个文件（HTTP 404）");
    for (int i = 3; i < 5; ++i)
        emit queue->taskChanged(i, 0, DownloadQueue::Failed, reason);
    emit queue->finished(2);
    page.refresh();
    return pageview::shoot(&page, kPageSize, out, fileName);
}

bool renderDownloadSet(const QDir& out)
{
    bool ok = true;
    {
        DownloadCenter centre;
        DownloadPage page(centre, nullptr);
        ok = pageview::shoot(&page, kPageSize, out, QStringLiteral("download_empty.png")) && ok;
    }
    ok = renderActive(out) && ok;
    ok = renderEnded(out, false, QStringLiteral("download_failed.png")) && ok;
    ok = renderEnded(out, true, QStringLiteral("download_cancelled.png")) && ok;
    return ok;
}

QWidget* showDownloadPage()
{
    auto* page = new DownloadPage(DownloadCenter::instance(), nullptr);
    page->resize(kPageSize);
    return page;
}

const bool registered = pageview::addSet({QStringLiteral("download"), renderDownloadSet, showDownloadPage});

} // namespace
