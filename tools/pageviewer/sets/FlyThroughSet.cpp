// The ore fly-through dialog: seed 114514 under (0, 0) in the overworld and in the
// nether, and the status line after a click on a block. Without OpenGL (the offscreen
// platform) the view shows its message; scripts/gl-run gives it a virtual X display.

#include "PageView.h"

#include "gamedata/OreVoxelDialog.h"
#include "gamedata/VoxelView.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QOpenGLContext>

#include <memory>

namespace {

std::unique_ptr<OreVoxelDialog> flyThrough(int dimension)
{
    return std::make_unique<OreVoxelDialog>(nullptr, 114514, 1201, dimension, 0, 0);
}

// Clicks the first block found on a coarse grid of the view; false when none lies under it.
bool clickABlock(OreVoxelDialog& dialog)
{
    VoxelView* view = dialog.view();
    bool clicked = false;
    const QMetaObject::Connection watch =
        QObject::connect(view, &VoxelView::blockClicked, [&clicked] { clicked = true; });
    for (int y = view->height() / 3; y < view->height(); y += 24) {
        for (int x = view->width() / 3; x < view->width(); x += 24) {
            const QPoint at(x, y);
            QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(view, &press);
            QCoreApplication::sendEvent(view, &release);
            if (clicked)
                break;
        }
        if (clicked)
            break;
    }
    QObject::disconnect(watch);
    return clicked;
}

bool renderFlyThroughSet(const QDir& out)
{
    QOpenGLContext probe;
    if (!probe.create()) {
        auto dialog = flyThrough(0);
        return pageview::shoot(dialog.get(), dialog->size(), out, QStringLiteral("flythrough_nogl.png"));
    }
    auto overworld = flyThrough(0);
    bool ok = pageview::shoot(overworld.get(), overworld->size(), out, QStringLiteral("flythrough_overworld.png"));
    ok = clickABlock(*overworld) && ok;
    ok = pageview::shoot(overworld.get(), overworld->size(), out, QStringLiteral("flythrough_clicked.png")) && ok;
    overworld.reset();
    auto nether = flyThrough(-1);
    return pageview::shoot(nether.get(), nether->size(), out, QStringLiteral("flythrough_nether.png")) && ok;
}

QWidget* showFlyThrough()
{
    return new OreVoxelDialog(nullptr, 114514, 1201, 0, 0, 0);
}

const bool registered = pageview::addSet({QStringLiteral("flythrough"), renderFlyThroughSet, showFlyThrough});

} // namespace
