#include "seedmap/MapMarkers.h"

#include "seedmap/MapRenderer.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/StructureWalk.h"

namespace SeedMap {

namespace {

using namespace worldgen;

// Region structures are looked for this far beyond the area, so a marker at
// the edge is still drawn.
constexpr qint64 MarkerMargin = 64;
// Regions this small belong to kinds placed per chunk, which the map leaves out.
constexpr qint64 SmallestMarkedRegion = 32;
// The stronghold pass ends once the list is this long.
constexpr int StrongholdListLimit = 400;
// Mineshafts are asked for in squares of this many chunks a side, with room for 16.
constexpr int MineshaftBlock = 4;
constexpr int MineshaftRoom = 16;
constexpr int MaxMineshaftMarkers = 120;
// One chunk in every 16 × 16 is asked for its small end islands.
constexpr int IslandSampleStep = 16;
constexpr int IslandSampleMargin = 8;

bool inArea(const MarkerArea& a, qint64 x, qint64 z, qint64 margin)
{
    return x >= a.xmin - margin && x <= a.xmax + margin && z >= a.zmin - margin && z <= a.zmax + margin;
}

bool addRegionStructures(const Generator& g, quint64 seed, int mc, int dim, const MarkerArea& a,
                         QList<StructureHit>* list, const std::atomic<bool>* stop)
{
    for (int type : structureTypes(dim)) {
        StructureConfig config;
        if (!isKitType(type) || !getStructureConfig(type, mc, &config))
            continue;
        const qint64 regionBlocks = qint64(config.regionSize) * 16;
        if (regionBlocks < SmallestMarkedRegion)
            continue;
        const bool done =
            walkRegionAttempts(config, regionBlocks, seed, a.xmin, a.xmax, a.zmin, a.zmax, stop, [&](Pos pos) {
                if (inArea(a, pos.x, pos.z, MarkerMargin) && isViableStructurePos(type, g, pos.x, pos.z, 0))
                    addUnique(*list, type, pos.x, pos.z);
            });
        if (!done)
            return false;
    }
    return true;
}

void addStrongholds(const Generator& g, quint64 seed, int mc, const MarkerArea& a, QList<StructureHit>* list)
{
    walkStrongholds(g, mc, seed, a.xmin, a.xmax, a.zmin, a.zmax, [&](Pos pos) {
        if (!inArea(a, pos.x, pos.z, 0))
            return true;
        addUnique(*list, Stronghold, pos.x, pos.z);
        return list->size() <= StrongholdListLimit;
    });
}

void addMineshafts(quint64 seed, int mc, const MarkerArea& a, QList<StructureHit>* list, const std::atomic<bool>* stop)
{
    if (list->size() >= MaxMarkers)
        return;
    const qint64 cx0 = floorDiv(a.xmin, 16) - 1;
    const qint64 cx1 = floorDiv(a.xmax, 16) + 1;
    const qint64 cz0 = floorDiv(a.zmin, 16) - 1;
    const qint64 cz1 = floorDiv(a.zmax, 16) + 1;
    int added = 0;
    for (qint64 cz = cz0; cz <= cz1; cz += MineshaftBlock) {
        if (stopRequested(stop))
            return;
        for (qint64 cx = cx0; cx <= cx1; cx += MineshaftBlock) {
            Pos found[MineshaftRoom];
            const int count = getMineshafts(mc, seed, int(cx), int(cz), int(cx + MineshaftBlock - 1),
                                            int(cz + MineshaftBlock - 1), found, MineshaftRoom);
            for (int i = 0; i < qMin(count, MineshaftRoom); ++i) {
                const qint64 x = qint64(found[i].x) + 8;
                const qint64 z = qint64(found[i].z) + 8;
                if (!inArea(a, x, z, MarkerMargin))
                    continue;
                addUnique(*list, Mineshaft, int(x), int(z));
                if (++added >= MaxMineshaftMarkers)
                    return;
            }
        }
    }
}

void addEndIslands(quint64 seed, int mc, const MarkerArea& a, QList<StructureHit>* list, const std::atomic<bool>* stop)
{
    const qint64 cx0 = floorDiv(a.xmin, 16) - IslandSampleMargin;
    const qint64 cx1 = floorDiv(a.xmax, 16) + IslandSampleMargin;
    const qint64 cz0 = floorDiv(a.zmin, 16) - IslandSampleMargin;
    const qint64 cz1 = floorDiv(a.zmax, 16) + IslandSampleMargin;
    for (qint64 cz = cz0; cz <= cz1; cz += IslandSampleStep) {
        if (stopRequested(stop))
            return;
        for (qint64 cx = cx0; cx <= cx1; cx += IslandSampleStep) {
            EndIslandPos islands[2];
            const int count = getEndIslands(islands, mc, seed, int(cx), int(cz));
            for (int i = 0; i < qBound(0, count, 2); ++i) {
                if (inArea(a, islands[i].x, islands[i].z, 0))
                    addUnique(*list, EndIsland, islands[i].x, islands[i].z);
            }
        }
    }
}

} // namespace

void collectMarkers(const Generator& g, quint64 seed, int mc, int dim, const MarkerArea& area,
                    QList<StructureHit>* list, const std::atomic<bool>* stop)
{
    if (!addRegionStructures(g, seed, mc, dim, area, list, stop))
        return;
    if (dim == Overworld) {
        addStrongholds(g, seed, mc, area, list);
        addMineshafts(seed, mc, area, list, stop);
    } else if (dim == End) {
        addEndIslands(seed, mc, area, list, stop);
    }
}

} // namespace SeedMap
