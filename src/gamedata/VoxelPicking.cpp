#include "gamedata/VoxelPicking.h"

#include "gamedata/VoxelModel.h"

#include <cmath>

namespace {

constexpr float kEpsilon = 1e-5f;
constexpr float kFar = 1e9f;
// Steps just past the box face, so the entry cell is the one inside.
constexpr float kEntryNudge = 0.002f;

} // namespace

int voxelPickAllowance(int sizeX, int sizeY, int sizeZ)
{
    return 3 * (sizeX + sizeY + sizeZ) + 64;
}

VoxelPick walkVoxelRay(const VoxelModel& model, const QVector3D& nearPoint, const QVector3D& farPoint, int maxSteps)
{
    const VoxelScene& s = model.scene();
    QVector3D d = farPoint - nearPoint;
    if (d.length() < kEpsilon)
        return {};
    d.normalize();
    const int size[3] = {s.sizeX, s.sizeY, s.sizeZ};
    // Grid space: cell (x, y, z) spans [x, x + 1) on each axis.
    const QVector3D o = nearPoint + QVector3D(s.sizeX * 0.5f, s.sizeY * 0.5f, s.sizeZ * 0.5f);

    float tMin = 0;
    float tMax = kFar;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) > kEpsilon) {
            const float t1 = -o[axis] / d[axis];
            const float t2 = (float(size[axis]) - o[axis]) / d[axis];
            tMin = qMax(tMin, qMin(t1, t2));
            tMax = qMin(tMax, qMax(t1, t2));
        } else if (o[axis] < 0 || o[axis] > float(size[axis])) {
            return {};
        }
    }
    if (!(tMin <= tMax && tMax >= 0))
        return {};

    const QVector3D p = o + (tMin + kEntryNudge) * d;
    int cell[3];
    int step[3];
    float tDelta[3];
    float tNext[3];
    for (int axis = 0; axis < 3; ++axis) {
        cell[axis] = int(std::floor(p[axis]));
        step[axis] = d[axis] < 0 ? -1 : 1;
        if (std::fabs(d[axis]) <= kEpsilon) {
            tDelta[axis] = tNext[axis] = kFar;
        } else {
            tDelta[axis] = std::fabs(1.0f / d[axis]);
            tNext[axis] = (float(cell[axis] + (step[axis] > 0 ? 1 : 0)) - p[axis]) / d[axis];
        }
    }

    for (int i = 0; i < maxSteps; ++i) {
        const QString id = model.cellId(cell[0], cell[1], cell[2]);
        if (!id.isEmpty())
            return VoxelPick{true, cell[0], cell[1], cell[2], id};
        // Ties go to z before y and to y before x.
        int axis = 1;
        if (tNext[0] < tNext[1] && tNext[0] < tNext[2])
            axis = 0;
        else if (tNext[2] <= tNext[1])
            axis = 2;
        tNext[axis] += tDelta[axis];
        cell[axis] += step[axis];
        if (cell[axis] < 0 || cell[axis] >= size[axis])
            return {};
    }
    return {};
}
