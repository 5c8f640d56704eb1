// The window modes that watch the window itself: animation frames, the window's
// entrance, the combo-box panel and the page-switch benchmark.
#include "program/WindowModes.h"

#include "program/ConsoleOutput.h"
#include "program/ModeFiles.h"
#include "window/MainWindow.h"

#include <QTimer>

namespace {

const int kAnimationFrames = 18;
const int kWindowAnimationLines = 28;
const int kLastSwapPage = 6;

} // namespace

void WindowModes::startAnimationFrames()
{
    after(m_timings.animStart, [this] {
        const QString folder = modefiles::folder(QStringLiteral("/tmp/anim2"));
        m_window.switchPage(MainWindow::VersionsIndex);
        auto* ticker = new QTimer(this);
        connect(ticker, &QTimer::timeout, this, [this, ticker, folder, frame = 0]() mutable {
            const QString picture = folder + QStringLiteral("/f%1.png").arg(frame, 2, 10, QLatin1Char('0'));
            if (folder.isEmpty() || !modefiles::savePng(m_window.grab(), picture))
                say(stderr, "[anim] 无法写入 %s\n", qPrintable(picture));
            if (++frame < kAnimationFrames)
                return;
            ticker->stop();
            qInfo("[anim] captured 18 frames");
            emit finished(0);
        });
        ticker->start(m_timings.animFrame);
    });
}

void WindowModes::startWindowAnimation()
{
    auto* ticker = new QTimer(this);
    connect(ticker, &QTimer::timeout, this, [this, ticker, tick = 0]() mutable {
        say(stderr, "[winanim] t=%4dms vis=%d opacity=%.2f y=%d\n", tick * 50, m_window.isVisible() ? 1 : 0,
            m_window.windowOpacity(), m_window.y());
        if (++tick < kWindowAnimationLines)
            return;
        ticker->stop();
        emit finished(0);
    });
    ticker->start(m_timings.winAnimTick);
}

void WindowModes::startComboCheck()
{
    auto* check = new ComboCheck(m_window, m_timings.combo, this);
    connect(check, &ComboCheck::finished, this, [this] { emit finished(0); });
    check->start();
}

void WindowModes::startSwapBenchmark()
{
    // Owned by the window: the benchmark is the window's own page switching.
    auto* ticker = new QTimer(&m_window);
    connect(ticker, &QTimer::timeout, this, [this, ticker, page = 0]() mutable {
        if (page > kLastSwapPage) {
            ticker->stop();
            quitAfter(m_timings.swapQuit);
            return;
        }
        const int shown = page++;
        m_window.switchPage(shown);
        if (!m_window.findChild<QWidget*>(QStringLiteral("pageSwap")))
            return;
        for (int delay : {60, 150, 240}) {
            after(delay, [this, shown, delay] {
                if (QWidget* swap = m_window.findChild<QWidget*>(QStringLiteral("pageSwap")))
                    modefiles::savePng(swap->grab(), modefiles::file(QStringLiteral("/tmp/swap_mid_%1_%2.png")
                                                                         .arg(shown)
                                                                         .arg(delay)));
            });
        }
    });
    ticker->start(m_timings.swapTick);
}
