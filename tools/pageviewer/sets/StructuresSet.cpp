// Procedural surface scenes in the 3D view, seed 114514 at (0, 0): the desert
// pyramid, the geode and the stronghold in the overworld (the two underground
// ones cut away, so their insides show) and the nether fortress. Without OpenGL
// (the offscreen platform) only the view's message can be shown; scripts/gl-run
// gives it a virtual X display with GL.

#include "PageView.h"

#include "gamedata/StructureScene.h"
#include "gamedata/VoxelView.h"

#include <QDir>

#include <memory>

namespace {

const QSize kViewSize(1060, 720);

struct Picture
{
    const char* fileName;
    int type;
    int dimension;
    bool cutaway;
};

const Picture kPictures[] = {
    {"structures_pyramid.png", 1, 0, false},
    {"structures_geode.png", 17, 0, true},
    {"structures_fortress.png", 18, -1, false},
    {"structures_stronghold.png", 1000, 0, true},
};

VoxelView* structureView(const Picture& picture)
{
    auto* view = new VoxelView;
    view->setScene(buildStructureScene(picture.type, 114514, picture.dimension, 0, 0, 64, false), true);
    view->setCutaway(picture.cutaway);
    return view;
}

bool renderStructuresSet(const QDir& out)
{
    if (!pageview::hasOpenGL()) {
        std::unique_ptr<VoxelView> view(structureView(kPictures[0]));
        return pageview::shoot(view.get(), kViewSize, out, QStringLiteral("structures_nogl.png"));
    }
    bool ok = true;
    for (const Picture& picture : kPictures) {
        std::unique_ptr<VoxelView> view(structureView(picture));
        ok = pageview::shoot(view.get(), kViewSize, out, QLatin1String(picture.fileName)) && ok;
    }
    return ok;
}

const bool registered = pageview::addSet({QStringLiteral("structures"), renderStructuresSet,
                                          [] { return pageview::sized(structureView(kPictures[0]), kViewSize); }});

} // namespace
