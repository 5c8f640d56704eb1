#pragma once

#include "seedmap/MapResult.h"
#include "seedmap/worldgen/WorldGen.h"

#include <atomic>

namespace SeedMap {

// The blocks whose structures a view marks (inclusive).
struct MarkerArea
{
    qint64 xmin = 0;
    qint64 xmax = 0;
    qint64 zmin = 0;
    qint64 zmax = 0;
};

// Adds the markers of `area` to `list`: region structures, then the
// overworld's strongholds and mineshafts, or the end's small islands.
// `g` is the render's generator, seeded for the view.
void collectMarkers(const worldgen::Generator& g, quint64 seed, int mc, int dim, const MarkerArea& area,
                    QList<StructureHit>* list, const std::atomic<bool>* stop);

} // namespace SeedMap
