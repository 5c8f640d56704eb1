// Chrome window check: builds a frameless window from the kit's chrome (title
// bar, edge handles, edge shadow), shows it on a real display and drives it
// like a user: drag the bar, drag edges and a corner, double-click to maximise
// and restore, minimise. Prints one line per step and saves screen shots.
// A developer tool, not shipped. It needs an X server with a window manager;
// scripts/chrome-window runs it under Xvfb with openbox:  chromewindow OUT_DIR

#include "kit/BarBlock.h"
#include "kit/EdgeHandle.h"
#include "kit/EdgeShadow.h"
#include "kit/NavButton.h"
#include "kit/NoticeBar.h"
#include "kit/Theme.h"
#include "kit/TitleBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

// A frameless window dressed the way the main window dresses itself.
class ChromeWindow : public QWidget
{
public:
    ChromeWindow()
    {
        setWindowFlag(Qt::FramelessWindowHint);
        setMinimumSize(640, 420);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar = new TitleBar(this);
        bar->setPlayerName(QStringLiteral("Alex"));
        auto* group = new QButtonGroup(this);
        const QStringList names = {"主页", "版本", "模组", "下载", "联机", "设置", "关于"};
        const int icons[] = {0, 1, 2, 9, 12, 3, 15};
        for (int i = 0; i < names.size(); ++i) {
            auto* tab = new NavButton(icons[i], names[i], bar);
            group->addButton(tab);
            bar->slotLayout()->addWidget(tab, 1);
            if (i == 0)
                tab->setChecked(true);
        }
        column->addWidget(bar);
        auto* notice = new NoticeBar(QStringLiteral("无边框窗口：拖动标题栏移动，拖动边缘调整大小。"), this);
        column->addWidget(notice);
        column->addStretch(1);
        shadow = new EdgeShadow(0, this);

        for (int edges : {1, 2, 4, 8, 5, 9, 6, 10})
            handles << new EdgeHandle(edges, this);

        connect(bar, &TitleBar::maximizeClicked, this, [this] {
            if (isMaximized())
                showNormal();
            else
                showMaximized();
            bar->setMaximized(isMaximized());
            bar->setCornerRadius(isMaximized() ? 0 : 22);
        });
    }

    EdgeHandle* handle(int edges) const
    {
        for (EdgeHandle* h : handles) {
            if (h->edges() == edges)
                return h;
        }
        return nullptr;
    }

    TitleBar* bar = nullptr;
    EdgeShadow* shadow = nullptr;
    QVector<EdgeHandle*> handles;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const int g = 6;
        const int w = width();
        const int h = height();
        handle(EdgeHandle::Top)->setGeometry(g, 0, w - 2 * g, g);
        handle(EdgeHandle::Bottom)->setGeometry(g, h - g, w - 2 * g, g);
        handle(EdgeHandle::Left)->setGeometry(0, g, g, h - 2 * g);
        handle(EdgeHandle::Right)->setGeometry(w - g, g, g, h - 2 * g);
        handle(EdgeHandle::Top | EdgeHandle::Left)->setGeometry(0, 0, g, g);
        handle(EdgeHandle::Top | EdgeHandle::Right)->setGeometry(w - g, 0, g, g);
        handle(EdgeHandle::Bottom | EdgeHandle::Left)->setGeometry(0, h - g, g, g);
        handle(EdgeHandle::Bottom | EdgeHandle::Right)->setGeometry(w - g, h - g, g, g);
        for (EdgeHandle* h : handles)
            h->raise();
        shadow->setGeometry(0, bar->height(), w, 10);
        shadow->raise();
        QWidget::resizeEvent(event);
    }
};

int failures = 0;

void report(const char* step, bool ok, const QString& detail)
{
    std::printf("%s %s: %s\n", ok ? "ok  " : "FAIL", step, qPrintable(detail));
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

QString rectText(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Presses at `from` (window coordinates), moves the cursor by `by`, waits until
// the window system has applied the result (`arrived`) and releases there.
bool drag(QWindow* window, const QPoint& from, const QPoint& by, const std::function<bool()>& arrived)
{
    const QPoint globalFrom = window->mapToGlobal(from);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(window, window->mapFromGlobal(globalFrom + by));
    const bool ok = QTest::qWaitFor(arrived, 3000);
    // Release where the cursor is, in the window's new coordinates: Qt turns a
    // release anywhere else into one more move first.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(globalFrom + by));
    return ok;
}

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 3000);
}

void shoot(const QDir& out, const QString& name)
{
    QTest::qWait(250);
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool saved = screen->grabWindow(0).save(out.filePath(name));
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(out.filePath(name)));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: chromewindow OUT_DIR\n");
        return 2;
    }
    const QDir out(app.arguments().at(1));
    out.mkpath(".");
    QFont font(theme::uiFamily(), 13);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    app.setFont(font);
    theme::apply();

    ChromeWindow window;
    window.setGeometry(120, 100, 980, 620);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        report("show", false, "window never exposed");
        return 1;
    }
    QWindow* handle = window.windowHandle();
    report("show", true, rectText(window.geometry()) + " on " + QGuiApplication::platformName());
    shoot(out, "chrome-window.png");

    // Drag a free part of the bar (its top margin, above the tabs and below the top edge handle).
    const QRect before = window.geometry();
    const QPoint free = window.bar->mapTo(&window, QPoint(window.bar->width() / 2, 7));
    const bool moved = drag(handle, free, QPoint(60, 40),
                            [&] { return window.geometry().topLeft() == before.topLeft() + QPoint(60, 40); });
    report("drag title bar", moved && window.size() == before.size(), rectText(window.geometry()));

    // Drag the bottom-right corner outward, then the left edge outward.
    QRect start = window.geometry();
    bool resized = drag(handle, QPoint(start.width() - 3, start.height() - 3), QPoint(50, 30),
                        [&] { return window.size() == start.size() + QSize(50, 30); });
    report("drag bottom-right corner", resized && window.pos() == start.topLeft(), rectText(window.geometry()));

    start = window.geometry();
    resized = drag(handle, QPoint(3, start.height() / 2), QPoint(-40, 0),
                   [&] { return window.geometry().left() == start.left() - 40; });
    report("drag left edge", resized && window.geometry().right() == start.right(), rectText(window.geometry()));

    // Past the minimum size the window stops with the opposite edges kept.
    start = window.geometry();
    resized = drag(handle, QPoint(start.width() / 2, 3), QPoint(0, 900),
                   [&] { return window.height() == window.minimumHeight(); });
    report("drag top edge past the minimum", resized && window.geometry().bottom() == start.bottom(),
           rectText(window.geometry()));

    // A double click on the bar maximises, a second one restores.
    const QRect normal = window.geometry();
    const QRect available = window.screen()->availableGeometry();
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier,
                       window.bar->mapTo(&window, QPoint(window.bar->width() / 2, 7)));
    const bool maximized = waitFor([&] { return window.isMaximized() && window.geometry() == available; });
    report("double-click maximises", maximized, rectText(window.geometry()));
    shoot(out, "chrome-window-maximized.png");
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier,
                       window.bar->mapTo(&window, QPoint(window.bar->width() / 2, 7)));
    const bool restored = waitFor([&] { return !window.isMaximized() && window.geometry() == normal; });
    report("double-click restores", restored, rectText(window.geometry()));

    // The minimise button asks the window system to iconify the window.
    BarBlock* minimize = nullptr;
    for (BarBlock* block : window.bar->findChildren<BarBlock*>()) {
        if (block->glyph() == BarBlock::Minimize)
            minimize = block;
    }
    QTest::mouseClick(minimize, Qt::LeftButton);
    const bool minimized = waitFor([&] { return window.isMinimized(); });
    report("minimise button", minimized, QString("state %1").arg(int(window.windowState())));

    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
