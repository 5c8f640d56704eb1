#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/StructureKinds.h"
#include "seedmap/worldgen/WorldGen.h"

#include <limits>

namespace worldgen {

namespace {

constexpr quint64 RegionFactorX = 341873128712ULL;
constexpr quint64 RegionFactorZ = 132897987541ULL;
// The salt legacy_type_2 thins with, whatever the set's own salt.
constexpr qint64 LegacyType2Salt = 10387320;
// Added to a shared cell's salt to seed the draw of the kind that holds it:
// how the game draws it is not public, so the seeding is ours.
constexpr qint64 SharedCellSalt = 1;
// Small end islands and gateways keep off the central island and its void ring.
constexpr qint64 CentralEndRadius = 1024;

// The seed of a random_spread region, wrapping at 64 bits.
qint64 regionSeed(quint64 seed, qint64 regionX, qint64 regionZ, qint64 salt)
{
    return qint64(quint64(regionX) * RegionFactorX + quint64(regionZ) * RegionFactorZ + seed + quint64(salt));
}

// How each frequency method seeds its test. The wiki says what each depends
// on (default: seed, position and salt; legacy_type_1: seed and position,
// random only over large distances; legacy_type_2: default with a fixed salt;
// legacy_type_3: seed and position); the exact seeding is not public, so these
// are our choices, all in this one place.
JavaRandom thinningRandom(const StructureConfig& config, quint64 seed, qint64 chunkX, qint64 chunkZ)
{
    switch (config.frequencyMethod) {
    case FrequencyMethod::Default:
        return JavaRandom(regionSeed(seed, chunkX, chunkZ, config.salt));
    case FrequencyMethod::LegacyType1:
        // Cells of 16 × 16 chunks.
        return JavaRandom(regionSeed(seed, floorDiv(chunkX, 16), floorDiv(chunkZ, 16), 0));
    case FrequencyMethod::LegacyType2:
        return JavaRandom(regionSeed(seed, chunkX, chunkZ, LegacyType2Salt));
    case FrequencyMethod::LegacyType3: {
        // Two odd multipliers drawn from the world seed mix the chunk's coordinates.
        JavaRandom world{qint64(seed)};
        const quint64 a = quint64(world.nextLong()) | 1;
        const quint64 b = quint64(world.nextLong()) | 1;
        return JavaRandom(qint64((quint64(chunkX) * a + quint64(chunkZ) * b) ^ seed));
    }
    }
    return JavaRandom(qint64(seed));
}

bool passesFrequency(const StructureConfig& config, quint64 seed, qint64 chunkX, qint64 chunkZ)
{
    if (config.frequency >= 1.0)
        return true;
    return thinningRandom(config, seed, chunkX, chunkZ).nextFloat() < config.frequency;
}

bool inCentralEnd(qint64 chunkX, qint64 chunkZ)
{
    const qint64 x = chunkX * 16 + 8;
    const qint64 z = chunkZ * 16 + 8;
    return x * x + z * z <= CentralEndRadius * CentralEndRadius;
}

bool fitsInt(qint64 value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Whether every block of the chunk has an int coordinate.
bool chunkFits(qint64 chunkX, qint64 chunkZ)
{
    return fitsInt(chunkX * 16) && fitsInt(chunkX * 16 + 15) && fitsInt(chunkZ * 16) && fitsInt(chunkZ * 16 + 15);
}

// The random_spread attempt chunk of a region.
void attemptChunk(const StructureConfig& config, quint64 seed, int regionX, int regionZ, qint64* chunkX, qint64* chunkZ)
{
    JavaRandom random(regionSeed(seed, regionX, regionZ, config.salt));
    const qint32 room = config.regionSize - config.separation;
    qint64 offsetX;
    qint64 offsetZ;
    if (config.spread == Spread::Triangular) {
        offsetX = (random.nextInt(room) + random.nextInt(room)) / 2;
        offsetZ = (random.nextInt(room) + random.nextInt(room)) / 2;
    } else {
        offsetX = random.nextInt(room);
        offsetZ = random.nextInt(room);
    }
    *chunkX = qint64(regionX) * config.regionSize + offsetX;
    *chunkZ = qint64(regionZ) * config.regionSize + offsetZ;
}

// The small end islands of one chunk: the first with the kind's chance, a
// second beside it with one in four. Heights 55–70 and radii 4–7 are ours.
int endIslandsOf(const StructureConfig& config, quint64 seed, qint64 chunkX, qint64 chunkZ, EndIslandPos out[2])
{
    if (inCentralEnd(chunkX, chunkZ) || !chunkFits(chunkX, chunkZ))
        return 0;
    // The chance of the first island is the default thinning draw, so the
    // islands and getStructurePos agree chunk by chunk.
    JavaRandom random = thinningRandom(config, seed, chunkX, chunkZ);
    if (!(random.nextFloat() < config.frequency))
        return 0;
    const int count = random.nextInt(4) == 0 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        out[i].x = int(chunkX * 16 + random.nextInt(16));
        out[i].y = 55 + random.nextInt(16);
        out[i].z = int(chunkZ * 16 + random.nextInt(16));
        out[i].radius = 4 + random.nextInt(4);
    }
    return count;
}

} // namespace

bool getStructureConfig(int type, int mc, StructureConfig* config)
{
    const ReleaseDataPtr data = releaseDataFor(mc);
    return getStructureConfig(type, mc, data.get(), config);
}

bool getStructureConfig(int type, int mc, const ReleaseData* data, StructureConfig* config)
{
    const int rules = rulesFor(mc);
    // Decorations have no structure set in any version.
    const bool decoration = type == DesertWell || type == Geode || type == EndGateway || type == EndIsland;
    if (rules < FirstDataRules || decoration)
        return constantStructureConfig(type, rules, config);
    return data && structureConfigFromSets(type, data->structureSets, config);
}

bool getStructurePos(const StructureConfig& config, quint64 seed, int regionX, int regionZ, Pos* pos)
{
    if (config.regionSize < 1 || config.separation < 0 || config.separation >= config.regionSize)
        return false;
    if (config.type == EndIsland) {
        EndIslandPos islands[2];
        if (endIslandsOf(config, seed, regionX, regionZ, islands) == 0)
            return false;
        *pos = Pos{islands[0].x, islands[0].z};
        return true;
    }
    qint64 chunkX;
    qint64 chunkZ;
    attemptChunk(config, seed, regionX, regionZ, &chunkX, &chunkZ);
    if (!passesFrequency(config, seed, chunkX, chunkZ))
        return false;
    if (config.type == EndGateway && inCentralEnd(chunkX, chunkZ))
        return false;
    const qint64 x = chunkX * 16 + config.offsetX;
    const qint64 z = chunkZ * 16 + config.offsetZ;
    if (!fitsInt(x) || !fitsInt(z))
        return false;
    *pos = Pos{int(x), int(z)};
    return true;
}

bool getStructurePos(int type, int mc, quint64 seed, int regionX, int regionZ, Pos* pos)
{
    StructureConfig config;
    return getStructureConfig(type, mc, &config) && getStructurePos(config, seed, regionX, regionZ, pos);
}

bool cellHoldsKind(const StructureConfig& config, quint64 seed, int x, int z)
{
    if (config.totalWeight <= config.weight || config.regionSize < 1)
        return true;
    const qint64 regionX = floorDiv(floorDiv(qint64(x) - config.offsetX, 16), config.regionSize);
    const qint64 regionZ = floorDiv(floorDiv(qint64(z) - config.offsetZ, 16), config.regionSize);
    JavaRandom random(regionSeed(seed, regionX, regionZ, config.salt + SharedCellSalt));
    const int draw = random.nextInt(config.totalWeight);
    return draw >= config.weightFrom && draw < config.weightFrom + config.weight;
}

int getMineshafts(int mc, quint64 seed, int chunkX0, int chunkZ0, int chunkX1, int chunkZ1, Pos* out, int room)
{
    StructureConfig config;
    if (!getStructureConfig(Mineshaft, mc, &config))
        return 0;
    int found = 0;
    for (qint64 z = chunkZ0; z <= chunkZ1; ++z) {
        for (qint64 x = chunkX0; x <= chunkX1; ++x) {
            Pos pos;
            if (!getStructurePos(config, seed, int(x), int(z), &pos))
                continue;
            if (out && found < room)
                out[found] = pos;
            ++found;
        }
    }
    return found;
}

int getEndIslands(EndIslandPos out[2], int mc, quint64 seed, int chunkX, int chunkZ)
{
    StructureConfig config;
    if (!getStructureConfig(EndIsland, mc, &config))
        return 0;
    return endIslandsOf(config, seed, chunkX, chunkZ, out);
}

} // namespace worldgen
