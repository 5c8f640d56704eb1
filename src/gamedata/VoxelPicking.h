#pragma once

#include <QString>
#include <QVector3D>

class VoxelModel;

// The block under the pointer: a cell of the scene box and its id.
struct VoxelPick
{
    bool hit = false;
    int x = 0;
    int y = 0;
    int z = 0;
    QString id;
};

// The most cells a pick walks through a scene box of these sizes.
int voxelPickAllowance(int sizeX, int sizeY, int sizeZ);

// The first cell holding a block on the ray from nearPoint towards farPoint (view
// space, the scene box centred on the origin), walking at most maxSteps cells; the
// cells the cutaway hides are passed through. An empty pick when the ray is
// degenerate, misses the box, leaves it, or uses up the allowance.
VoxelPick walkVoxelRay(const VoxelModel& model, const QVector3D& nearPoint, const QVector3D& farPoint, int maxSteps);
