#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/StructureBiomes.h"
#include "seedmap/worldgen/StructureKinds.h"
#include "seedmap/worldgen/WorldGen.h"

#include <cmath>

namespace worldgen {

namespace {

constexpr double TwoPi = 6.283185307179586;

// Java's Math.round: halves go up.
int roundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}

// How far a stronghold may move to a preferred biome, in blocks.
constexpr int SnapReach = 112;
constexpr int SnapReachCells = SnapReach / 4;
constexpr int SnapSide = 2 * SnapReachCells + 1;
// Random cells of the square tried before the whole square is searched.
constexpr int SnapProbes = 16;
// A cell's corner lies within SnapReach + 8 blocks of the chunk's corner, and its chunk's corner 15 further.
static_assert(SnapReach + 8 + 15 <= StrongholdSnapShift, "a snap must stay within the promised shift");

// Where the biome search moves a stronghold: to a cell of a preferred biome
// among the 1:4 cells within SnapReach of the chunk's centre (at the height
// the map samples), chosen with the stronghold's own random, uniformly among
// the preferred cells. A few random cells are tried first, as most of the
// land is preferred; only when none of them is the whole square scanned.
// With no preferred cell the stronghold stays in its chunk. The game's search
// is not public: this rule is ours.
Pos snapToPreferredBiome(const Generator& g, Pos chunk, qint64 searchSeed)
{
    const Pos unsnapped{chunk.x * 16, chunk.z * 16};
    const StructureBiomes* rules = structureBiomesFor(g);
    if (!rules || g.dim != Overworld)
        return unsnapped;
    Range square;
    square.scale = 4;
    square.x = int(floorDiv(unsnapped.x + 8, 4)) - SnapReachCells;
    square.z = int(floorDiv(unsnapped.z + 8, 4)) - SnapReachCells;
    square.sx = SnapSide;
    square.sz = SnapSide;
    square.y = int(floorDiv(sampleHeight(g.dim), 4));
    // The chunk holding the cell's corner block.
    const auto chunkOf = [&](int i, int j) {
        return Pos{int(floorDiv((square.x + i) * 4, 16)) * 16, int(floorDiv((square.z + j) * 4, 16)) * 16};
    };

    JavaRandom random(searchSeed);
    for (int probe = 0; probe < SnapProbes; ++probe) {
        const int i = random.nextInt(SnapSide);
        const int j = random.nextInt(SnapSide);
        if (rules->strongholdPrefers(getBiomeAt(g, 4, square.x + i, square.y, square.z + j)))
            return chunkOf(i, j);
    }
    const std::unique_ptr<int[]> cells = allocCache(g, square);
    if (!cells || genBiomes(g, cells.get(), square) != 0)
        return unsnapped;
    int found = 0;
    Pos chosen = unsnapped;
    for (int j = 0; j < SnapSide; ++j) {
        for (int i = 0; i < SnapSide; ++i) {
            if (rules->strongholdPrefers(cells[j * SnapSide + i]) && random.nextInt(++found) == 0)
                chosen = chunkOf(i, j);
        }
    }
    return chosen;
}

} // namespace

int initFirstStronghold(StrongholdIter* it, int mc, quint64 seed)
{
    const ReleaseDataPtr data = releaseDataFor(mc);
    return initFirstStronghold(it, mc, seed, data.get());
}

int initFirstStronghold(StrongholdIter* it, int mc, quint64 seed, const ReleaseData* data)
{
    *it = StrongholdIter();
    it->mc = rulesFor(mc);
    it->seed = seed;

    // Every version has the same rings, so they are known before the
    // release's data is; data that has them must hold them well.
    StrongholdRings rings;
    if (it->mc >= FirstDataRules && data && !strongholdRingsFromSets(data->structureSets, &rings))
        return 0;
    it->total = rings.count;
    it->distance = rings.distance;
    it->spread = rings.spread;
    it->ringSize = qMin(rings.spread, rings.count);
    it->random = JavaRandom(qint64(seed));
    it->angle = it->random.nextDouble() * TwoPi;
    return it->total;
}

int nextStronghold(StrongholdIter* it, const Generator* g)
{
    if (it->index >= it->total || it->ringSize < 1)
        return 0;
    const double d = it->distance;
    const double dist = 4.0 * d + 6.0 * d * it->ring + (it->random.nextDouble() - 0.5) * 2.5 * d;
    it->chunk = Pos{roundHalfUp(std::cos(it->angle) * dist), roundHalfUp(std::sin(it->angle) * dist)};
    it->searchSeed = it->random.nextLong();
    it->pos = Pos{it->chunk.x * 16, it->chunk.z * 16};
    if (g)
        snapStronghold(it, *g);

    it->angle += TwoPi / it->ringSize;
    ++it->index;
    if (++it->inRing == it->ringSize) {
        // The next ring is wider and holds more, never more than remain.
        ++it->ring;
        it->inRing = 0;
        it->ringSize += 2 * it->ringSize / (it->ring + 1);
        it->ringSize = qMin(it->ringSize, it->total - it->index);
        it->angle += it->random.nextDouble() * TwoPi;
    }
    return it->total - it->index + 1;
}

void snapStronghold(StrongholdIter* it, const Generator& g)
{
    it->pos = snapToPreferredBiome(g, it->chunk, it->searchSeed);
}

} // namespace worldgen
