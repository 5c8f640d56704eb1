// The 3D ore view: the underground section of seed 114514 under (0, 0) in the
// overworld, whole and cut away. Without OpenGL (the offscreen platform) the view
// shows its message instead; scripts/gl-run gives it a virtual X display with GL.

#include "PageView.h"

#include "gamedata/StructureScene.h"
#include "gamedata/VoxelView.h"

#include <QDir>

#include <memory>

namespace {

const QSize kViewSize(1060, 720);

VoxelView* oreView()
{
    auto* view = new VoxelView;
    view->setScene(buildStructureScene(15, 114514, 0, 0, 0, 64, true), true);
    return view;
}

bool renderVoxelSet(const QDir& out)
{
    std::unique_ptr<VoxelView> view(oreView());
    if (!pageview::hasOpenGL())
        return pageview::shoot(view.get(), kViewSize, out, QStringLiteral("voxel_nogl.png"));
    bool ok = pageview::shoot(view.get(), kViewSize, out, QStringLiteral("voxel_view.png"));
    view->setCutaway(true);
    return pageview::shoot(view.get(), kViewSize, out, QStringLiteral("voxel_cutaway.png")) && ok;
}

const bool registered =
    pageview::addSet({QStringLiteral("voxel"), renderVoxelSet, [] { return pageview::sized(oreView(), kViewSize); }});

} // namespace
