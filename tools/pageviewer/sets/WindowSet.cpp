// The main window with each of its seven pages, and a narrow window with the left rail.

#include "PageView.h"

#include "app/Config.h"
#include "ui/window/MainWindow.h"

#include <QDir>

namespace {

const QSize kWindowSize(1200, 780);

bool renderWindowSet(const QDir& out)
{
    // Page switches without the transition, so that each picture shows its page at rest.
    Config& config = Config::instance();
    const bool animations = config.animations;
    config.animations = false;
    MainWindow window;
    bool ok = true;
    for (int i = 0; i < MainWindow::PageCount; ++i) {
        window.switchPage(i);
        ok = pageview::shoot(&window, kWindowSize, out, QStringLiteral("window_page%1.png").arg(i)) && ok;
    }
    window.switchPage(MainWindow::HomeIndex);
    ok = pageview::shoot(&window, QSize(930, 700), out, QStringLiteral("window_narrow.png")) && ok;
    config.animations = animations;
    return ok;
}

QWidget* showWindow()
{
    return new MainWindow();
}

const bool registered = pageview::addSet({QStringLiteral("window"), renderWindowSet, showWindow});

} // namespace
