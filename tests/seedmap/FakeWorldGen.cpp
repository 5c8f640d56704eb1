#include "FakeWorldGen.h"

#include "seedmap/worldgen/ReleaseData.h"

namespace {

FakeWorldGen& state()
{
    static FakeWorldGen fake;
    return fake;
}

bool perChunk(int type)
{
    using namespace worldgen;
    return type == BuriedTreasure || type == DesertWell || type == Geode || type == EndGateway || type == EndIsland ||
           type == Mineshaft;
}

} // namespace

FakeWorldGen& fakeWorldGen()
{
    return state();
}

void resetFakeWorldGen()
{
    state() = FakeWorldGen();
}

namespace worldgen {

int rulesFor(int mc)
{
    return qBound(OldestRules, mc, NewestRules);
}

std::shared_ptr<const ReleaseData> releaseDataFor(int mc)
{
    if (rulesFor(mc) < FirstDataRules || state().dataMissing)
        return nullptr;
    static const auto data = std::make_shared<const ReleaseData>();
    return data;
}

// The tables ask the layer for the sample heights; the fake gives the game's.
int sampleHeight(int dim)
{
    if (dim == Overworld)
        return 319;
    return dim == Nether ? 80 : 64;
}

void setupGenerator(Generator* g, int mc, quint32 flags)
{
    ++state().setups;
    *g = Generator();
    g->mc = rulesFor(mc);
    g->flags = flags;
}

void applySeed(Generator* g, int dim, quint64 seed)
{
    g->dim = (dim == Nether || dim == Overworld) ? dim : End;
    g->seed = seed;
}

int getBiomeAt(const Generator& g, int scale, int x, int y, int z)
{
    ++state().biomeAtCalls;
    return state().biome ? state().biome(scale, x, z) : 1;
}

std::unique_ptr<int[]> allocCache(const Generator& g, const Range& r)
{
    if (state().allocFails || r.sx <= 0 || r.sz <= 0)
        return nullptr;
    return std::make_unique<int[]>(size_t(r.sx) * size_t(r.sz));
}

int genBiomes(const Generator& g, int* cache, const Range& r)
{
    ++state().genBiomeCalls;
    state().ranges.append(r);
    for (int j = 0; j < r.sz; ++j) {
        for (int i = 0; i < r.sx; ++i)
            cache[j * r.sx + i] = state().biome ? state().biome(r.scale, r.x + i, r.z + j) : 1;
    }
    return 0;
}

int initSurfaceNoise(SurfaceNoise* noise, int mc, int dim, quint64 seed)
{
    ++state().surfaceInits;
    noise->mc = mc;
    noise->dim = dim;
    noise->seed = seed;
    return state().height ? 0 : 1;
}

int mapApproxHeight(float* heights, int* ids, const Generator& g, const SurfaceNoise& noise, int x, int z, int w, int h)
{
    ++state().heightCalls;
    if (!state().height)
        return 1;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            heights[j * w + i] = state().height(x + i, z + j);
            if (ids)
                ids[j * w + i] = state().biome ? state().biome(4, x + i, z + j) : 1;
        }
    }
    return 0;
}

bool getStructureConfig(int type, int mc, StructureConfig* config)
{
    state().configTypes.append(type);
    if (state().unsupported.contains(type))
        return false;
    *config = StructureConfig();
    config->type = type;
    config->regionSize = perChunk(type) ? 1 : state().regionSize;
    return true;
}

bool getStructurePos(const StructureConfig& config, quint64 seed, int regionX, int regionZ, Pos* pos)
{
    ++state().positionCalls;
    return state().attempt && state().attempt(config.type, regionX, regionZ, pos);
}

bool isViableStructurePos(int type, const Generator& g, int x, int z, quint32 flags)
{
    state().viableTypes.append(type);
    return state().viable;
}

int getMineshafts(int mc, quint64 seed, int chunkX0, int chunkZ0, int chunkX1, int chunkZ1, Pos* out, int room)
{
    state().mineshaftQueries.append(Pos{chunkX0, chunkZ0});
    state().mineshaftQueryEnds.append(Pos{chunkX1, chunkZ1});
    state().mineshaftRooms.append(room);
    int found = 0;
    for (int z = chunkZ0; z <= chunkZ1; ++z) {
        for (int x = chunkX0; x <= chunkX1; ++x) {
            if (!state().mineshaft || !state().mineshaft(x, z))
                continue;
            if (found < room)
                out[found] = Pos{x * 16, z * 16};
            ++found;
        }
    }
    return found;
}

int getEndIslands(EndIslandPos out[2], int mc, quint64 seed, int chunkX, int chunkZ)
{
    ++state().islandCalls;
    return state().islands ? state().islands(chunkX, chunkZ, out) : 0;
}

int initFirstStronghold(StrongholdIter* it, int mc, quint64 seed)
{
    ++state().strongholdInits;
    *it = StrongholdIter();
    it->total = state().strongholds.size();
    return it->total;
}

int nextStronghold(StrongholdIter* it, const Generator* g)
{
    ++state().strongholdSteps;
    if (it->index >= it->total)
        return 0;
    it->pos = state().strongholds.at(it->index);
    ++it->index;
    return it->total - it->index + 1;
}

// The fake's strongholds stay where they are listed.
void snapStronghold(StrongholdIter*, const Generator&) {}

} // namespace worldgen
