// Window shots: the real main window on an X display with a window manager (scripts/window-shots
// runs it under Xvfb with openbox): normal, maximised and restored, with the left rail, and over a
// background picture. Prints one line per step, "FAIL …" when the window does not do what it should.
// A developer tool, not shipped.
//   windowshots OUT_DIR

#include "Capture.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/StartupLook.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// Counts failed checks across all scenes; any value above zero turns the exit status into 1.
int g_failures = 0;

// Records a failure without stopping, so the later steps still run and their pictures are still
// saved.
void check(bool ok, const char* what)
{
    std::printf("%s %s\n", ok ? "ok" : "FAIL", what);
    if (!ok)
        ++g_failures;
}

// Builds a fresh window from the current Config, so settings must be changed before the call. A
// window that is never exposed only causes a warning. The caller owns the result, and each scene's
// block destroys its window before the next scene starts.
std::unique_ptr<MainWindow> showWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->move(40, 40);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the main window was not exposed; the pictures may be blank");
    gallery::settle(700);
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Both variables are set before QApplication and Config exist, so paths derived from them land
    // in the temporary directory, which is deleted when main returns.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    // Qt requires the backend to be chosen before the first Qt Quick window is created.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: windowshots OUT_DIR\n");
        return 2;
    }
    const QDir out(app.arguments().at(1));
    // Creates the output directory itself, along with any missing parents.
    out.mkpath(QStringLiteral("."));
    Config& config = Config::instance();
    config.load();
    // These overrides come after load(), which could otherwise replace them.
    config.gameDir = home.path() + "/.minecraft";
    config.animations = false;
    config.showNews = false;
    // Points the endpoints at the local machine, so the shots don't depend on remote servers.
    Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
    applyApplicationFont();
    applyStartupTheme(config);

    {
        auto window = showWindow();
        check(window->layout()->contentsMargins() == QMargins(10, 10, 10, 10), "normal window keeps its shadow margin");
        gallery::save(window.get(), out, QStringLiteral("window_normal.png"));

        window->showMaximized();
        gallery::settle(900);
        // The available geometry leaves out space reserved by panels, and only the size is
        // compared, not the position.
        const QRect screen = window->screen()->availableGeometry();
        check(window->isMaximized() && window->layout()->contentsMargins() == QMargins(0, 0, 0, 0),
              "maximised window has no margin");
        check(window->size() == screen.size(), "maximised window fills the screen");
        gallery::save(window.get(), out, QStringLiteral("window_maximised.png"));

        window->showNormal();
        gallery::settle(900);
        check(!window->isMaximized() && window->layout()->contentsMargins() == QMargins(10, 10, 10, 10),
              "restored window has its margin back");
    }
    {
        config.tabPosition = QStringLiteral("left");
        auto window = showWindow();
        gallery::save(window.get(), out, QStringLiteral("window_left_rail.png"));
        // Put back so that the background scene is shot with the tabs on top.
        config.tabPosition = QStringLiteral("top");
    }
    {
        config.backgroundImage = gallery::writeBackgroundPicture(QDir(home.path()));
        config.backgroundDim = 55;
        auto window = showWindow();
        gallery::save(window.get(), out, QStringLiteral("window_background.png"));
    }
    return g_failures == 0 ? 0 : 1;
}
