#pragma once

#include "app/Config.h"
#include "app/Endpoints.h"
#include "window/MainWindow.h"

#include <QLabel>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// A main window for the developer-toolkit tests: no animations, no news and no
// outside host, and no forced end of the process after a close. The settings
// are given back when the fixture ends.
class DevWindowFixture
{
public:
    DevWindowFixture() : m_saved(Config::instance())
    {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
        Config& config = Config::instance();
        config.animations = false;
        config.showNews = false;
        config.tabPosition = QStringLiteral("top");
    }
    ~DevWindowFixture() { Config::instance() = m_saved; }
    DevWindowFixture(const DevWindowFixture&) = delete;
    DevWindowFixture& operator=(const DevWindowFixture&) = delete;

    static std::unique_ptr<MainWindow> makeWindow()
    {
        auto window = std::make_unique<MainWindow>();
        window->setCloseSafetyNet(false);
        window->resize(1200, 780);
        window->show();
        QTest::qWait(0);
        return window;
    }

    static QLabel* caption(const MainWindow& window) { return window.findChild<QLabel*>(QStringLiteral("tour")); }

private:
    Config m_saved;
};
