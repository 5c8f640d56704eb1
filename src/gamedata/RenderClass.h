#pragma once

#include <QColor>
#include <QString>

// How the voxel view treats a block: whether it hides its neighbours' faces and
// which pattern a generated tile gets when the block has no picture.
namespace RenderClass {
enum : int {
    Solid = 0,
    Mineral,
    Grass,
    Planks,
    Log,
    Stone,
    Glass,
    FenceWall,
    Slab,
    Stairs,
    Flat,
    Torch,
    Plant,
    Door,
    Chest,
    Bookshelf,
    Rail,
    Metal,
    Fluid,
    Cobweb,
    Cloth,
    Workstation,
};
} // namespace RenderClass

// The render class of any block id, by fragments of its lower-cased id; Solid
// when none matches.
int renderClassFor(const QString& id);

// True for the classes the viewer can see through, so they hide no neighbouring face.
bool isSeeThroughClass(int renderClass);

// The colour of the spots on a generated ore tile.
QColor oreSpotColor(const QString& id);
