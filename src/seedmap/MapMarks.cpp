#include "seedmap/MapMarks.h"

#include <QtGlobal>

#include <cmath>

namespace SeedMap {

namespace {

bool belongs(const MapMark& mark, quint64 seed, int dim)
{
    return mark.seed == seed && mark.dim == dim;
}

} // namespace

QList<MapMark> marksOf(const QList<MapMark>& marks, quint64 seed, int dim)
{
    QList<MapMark> view;
    for (const MapMark& mark : marks) {
        if (belongs(mark, seed, dim))
            view.append(mark);
    }
    return view;
}

int markPosition(const QList<MapMark>& marks, quint64 seed, int dim, int n)
{
    if (n < 0)
        return -1;
    for (int i = 0; i < marks.size(); ++i) {
        if (belongs(marks.at(i), seed, dim) && n-- == 0)
            return i;
    }
    return -1;
}

int markTeleportY(int dim, const QVector<float>& heights)
{
    if (heights.isEmpty() || !std::isfinite(heights.first()))
        return dim == -1 ? 64 : (dim == 1 ? 70 : 80);
    // Two blocks above the surface, so the player lands standing on it.
    const double y = std::trunc(double(heights.first())) + 2;
    if (dim == 0)
        return int(qBound(-60.0, y, 318.0));
    return int(qBound(2.0, y, 126.0));
}

QList<MapMark> sampleMarks(quint64 seed, int centreX, int centreZ)
{
    const auto mark = [&](const char* name, int dx, int dz, bool done) {
        MapMark m;
        m.name = QString::fromUtf8(name);
        m.x = centreX + dx;
        m.z = centreZ + dz;
        m.dim = 0;
        m.seed = seed;
        m.done = done;
        return m;
    };
    return {mark("村庄补给", 160, -120, false), mark("要塞入口", -240, 90, true), mark("钻石矿点", 320, 200, false)};
}

} // namespace SeedMap
