#include "seedmap/worldgen/StructureBiomes.h"
#include "seedmap/worldgen/StructureKinds.h"
#include "seedmap/worldgen/WorldGen.h"

#include <cmath>
#include <cstdlib>

namespace worldgen {

namespace {

// Where a kind samples its biome is not public; these heights are ours:
// ancient cities and trial chambers at their usual floors, kinds that stand
// on the ground at the approximate surface, everything else at the height
// the map samples its dimension at.
constexpr int AncientCityY = -51;
constexpr int TrialChambersY = -30;
// A monument needs its surrounding biomes this far around its centre.
constexpr int MonumentSurroundingBlocks = 29;
// End cities stand only on islands at least this high.
constexpr float EndCityLowestIsland = 60.0f;

bool standsOnSurface(int type)
{
    switch (type) {
    case DesertPyramid:
    case JungleTemple:
    case SwampHut:
    case Igloo:
    case Village:
    case OceanRuin:
    case Shipwreck:
    case Monument:
    case Mansion:
    case Outpost:
    case RuinedPortal:
    case BuriedTreasure:
    case DesertWell:
    case TrailRuins:
        return true;
    default:
        return false;
    }
}

// A 1:4 cell.
struct Cell
{
    int qx = 0;
    int qy = 0;
    int qz = 0;
};

Cell samplePoint(int type, const Generator& g, int x, int z)
{
    Cell cell;
    cell.qx = int(floorDiv(x, 4));
    cell.qz = int(floorDiv(z, 4));
    int y = sampleHeight(g.dim);
    if (type == AncientCity) {
        y = AncientCityY;
    } else if (type == TrialChambers) {
        y = TrialChambersY;
    } else if (standsOnSurface(type)) {
        // A noise value of this call's own: viability shares nothing with other callers.
        SurfaceNoise noise;
        float height = 0.0f;
        if (initSurfaceNoise(&noise, g.mc, g.dim, g.seed) == 0 &&
            mapApproxHeight(&height, nullptr, g, noise, cell.qx, cell.qz, 1, 1) == 0)
            y = int(std::floor(height));
    }
    cell.qy = int(floorDiv(y, 4));
    return cell;
}

int biomeOf(const Generator& g, const Cell& cell)
{
    return getBiomeAt(g, 4, cell.qx, cell.qy, cell.qz);
}

// Every 1:4 cell within the surrounding distance (a square) at the centre's height.
bool monumentSurroundingsAllow(const StructureBiomes& rules, const Generator& g, int x, int z, int qy)
{
    Range area;
    area.scale = 4;
    area.x = int(floorDiv(qint64(x) - MonumentSurroundingBlocks, 4));
    area.z = int(floorDiv(qint64(z) - MonumentSurroundingBlocks, 4));
    area.sx = int(floorDiv(qint64(x) + MonumentSurroundingBlocks, 4)) - area.x + 1;
    area.sz = int(floorDiv(qint64(z) + MonumentSurroundingBlocks, 4)) - area.z + 1;
    area.y = qy;
    const std::unique_ptr<int[]> cells = allocCache(g, area);
    if (!cells || genBiomes(g, cells.get(), area) != 0)
        return false;
    for (int i = 0; i < area.sx * area.sz; ++i) {
        if (!rules.monumentSurroundingAllows(cells[i]))
            return false;
    }
    return true;
}

bool viable(int type, const Generator& g, int x, int z, bool withExclusion);

// Whether a viable attempt of the kind this one keeps away from lies within
// its exclusion zone (a square of chunks around the attempt's chunk).
bool excludedByNeighbour(const StructureConfig& config, const Generator& g, int x, int z)
{
    StructureConfig other;
    if (config.exclusionType == 0 || config.exclusionChunks < 1 ||
        !getStructureConfig(config.exclusionType, g.mc, g.data.get(), &other))
        return false;
    const qint64 reach = config.exclusionChunks;
    const qint64 chunkX = floorDiv(qint64(x) - config.offsetX, 16);
    const qint64 chunkZ = floorDiv(qint64(z) - config.offsetZ, 16);
    for (qint64 rz = floorDiv(chunkZ - reach, other.regionSize); rz <= floorDiv(chunkZ + reach, other.regionSize);
         ++rz) {
        for (qint64 rx = floorDiv(chunkX - reach, other.regionSize); rx <= floorDiv(chunkX + reach, other.regionSize);
             ++rx) {
            Pos pos;
            if (!getStructurePos(other, g.seed, int(rx), int(rz), &pos))
                continue;
            const qint64 otherX = floorDiv(qint64(pos.x) - other.offsetX, 16);
            const qint64 otherZ = floorDiv(qint64(pos.z) - other.offsetZ, 16);
            // The neighbour's own exclusions are not followed, so data that
            // makes two kinds exclude each other cannot recurse.
            if (std::abs(otherX - chunkX) <= reach && std::abs(otherZ - chunkZ) <= reach &&
                viable(other.type, g, pos.x, pos.z, false))
                return true;
        }
    }
    return false;
}

bool viable(int type, const Generator& g, int x, int z, bool withExclusion)
{
    int dim = Overworld;
    if (type == EndGateway || type == EndIsland || type == Stronghold || !structureDimension(type, &dim) ||
        dim != g.dim)
        return false;
    const StructureBiomes* rules = structureBiomesFor(g);
    StructureConfig config;
    if (!rules || !getStructureConfig(type, g.mc, g.data.get(), &config) || !cellHoldsKind(config, g.seed, x, z))
        return false;
    if (type == EndCity && !(g.endTerrain && g.endTerrain->height(x, z) >= EndCityLowestIsland))
        return false;

    const Cell cell = samplePoint(type, g, x, z);
    if (!rules->allows(type, biomeOf(g, cell)))
        return false;
    if (type == Monument && !monumentSurroundingsAllow(*rules, g, x, z, cell.qy))
        return false;
    return !(withExclusion && excludedByNeighbour(config, g, x, z));
}

} // namespace

bool isViableStructurePos(int type, const Generator& g, int x, int z, quint32 flags)
{
    Q_UNUSED(flags)
    return viable(type, g, x, z, true);
}

int structureSampleBiome(int type, const Generator& g, int x, int z)
{
    return biomeOf(g, samplePoint(type, g, x, z));
}

} // namespace worldgen
