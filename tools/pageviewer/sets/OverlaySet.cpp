// The launch overlay in its three shown states: working with the repair's progress, failed
// and cancelling, over a page-sized host as the home page holds it.

#include "PageView.h"

#include "launch/LaunchOverlay.h"

#include <QDir>
#include <QSize>
#include <QTimer>

#include <memory>

namespace {

const QSize kPageSize(1040, 720);

// A page-sized host holding the overlay over its whole rectangle.
QWidget* makeHost(LaunchOverlay** overlay)
{
    auto* host = new QWidget;
    host->resize(kPageSize);
    *overlay = new LaunchOverlay(host);
    (*overlay)->setGeometry(QRect(QPoint(0, 0), kPageSize));
    return host;
}

void beginWorking(LaunchOverlay* overlay)
{
    overlay->begin(QStringLiteral("1.20.4"), QStringLiteral("离线"), 4096, 32);
    overlay->setJava(pageview::gameDir() + QStringLiteral("/runtime/temurin-17-jre/bin/java"), 17);
    overlay->setStage(QStringLiteral("补全游戏文件 1.20.4"));
    overlay->setBytes(137, 412, qint64(48) * 1024 * 1024 + 300 * 1024);
}

bool renderOverlaySet(const QDir& out)
{
    LaunchOverlay* overlay = nullptr;
    std::unique_ptr<QWidget> host(makeHost(&overlay));
    beginWorking(overlay);
    bool ok = pageview::shoot(host.get(), kPageSize, out, QStringLiteral("overlay_working.png"), 700);

    overlay->showFailure(QStringLiteral("找不到可用的 Java 17 运行时，自动下载也失败了：连接 api.adoptium.net 超时"));
    ok = pageview::shoot(host.get(), kPageSize, out, QStringLiteral("overlay_failed.png")) && ok;

    beginWorking(overlay);
    overlay->setStage(QStringLiteral("等待游戏窗口出现"));
    overlay->showCancelling();
    ok = pageview::shoot(host.get(), kPageSize, out, QStringLiteral("overlay_cancelling.png"), 700) && ok;
    return ok;
}

// On screen: Esc or "取消启动" cancels and fades out; "返回首页" starts over.
QWidget* showOverlay()
{
    LaunchOverlay* overlay = nullptr;
    QWidget* host = makeHost(&overlay);
    beginWorking(overlay);
    QObject::connect(overlay, &LaunchOverlay::cancelRequested, overlay, [overlay] {
        overlay->showCancelling();
        QTimer::singleShot(1200, overlay, &LaunchOverlay::fadeOut);
    });
    QObject::connect(overlay, &LaunchOverlay::fadeFinished, overlay,
                     [overlay] { overlay->showFailure(QStringLiteral("已取消：这是页面查看器里的演示")); });
    QObject::connect(overlay, &LaunchOverlay::backRequested, overlay, [overlay] { beginWorking(overlay); });
    return host;
}

const bool registered = pageview::addSet({QStringLiteral("overlay"), renderOverlaySet, showOverlay});

} // namespace
