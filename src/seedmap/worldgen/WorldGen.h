#pragma once

// The seed map's world-generation layer: biomes, structure positions,
// strongholds and approximate heights per game version.
//
// Re-entrant throughout: every generator, iterator and random lives in the
// caller's value; only constant tables and the read-only release data are
// shared. No operation throws or ends the process: an input it cannot answer
// (an unknown type, a kind before its version, a wrong dimension) gets the
// "unsupported" answer, 0 or false.

#include "seedmap/worldgen/EndTerrain.h"
#include "seedmap/worldgen/FourNoiseNether.h"
#include "seedmap/worldgen/JavaRandom.h"
#include "seedmap/worldgen/LegacyHeights.h"
#include "seedmap/worldgen/LegacyOverworld.h"
#include "seedmap/worldgen/NoiseRouter.h"
#include "seedmap/worldgen/Xoroshiro.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace worldgen {

struct ReleaseData;

// Dimension codes. Every code but −1 and 0 is the end.
enum Dimension : int { Nether = -1, Overworld = 0, End = 1 };

// Version ids that carry rules of their own, oldest to newest.
constexpr int OldestRules = 15;
constexpr int NewestRules = 28;
// The first id whose rules come from the release's own data-generator output.
constexpr int FirstDataRules = 22;

// Maps any version id onto the listed id whose rules apply: above 28 → 28,
// below 15 → 15, an unlisted id in between → the nearest listed id below.
// Every operation that takes an id applies this once, so callers pass ids on
// unchanged.
int rulesFor(int mc);

// The game release whose data-generator output holds the rules of version id
// `mc` (after rulesFor): "1.18.2" for 22 … "1.21.4" for 28; empty for the ids
// before FirstDataRules, whose rules are constants of the layer.
QString releaseFor(int mc);

// The kept data of the release that holds the rules of `mc` (read on first
// use); null before FirstDataRules or when it cannot be read.
std::shared_ptr<const ReleaseData> releaseDataFor(int mc);

// Structure type numbers shared by the whole seed map.
enum StructureType : int {
    DesertPyramid = 1,
    JungleTemple = 2,
    SwampHut = 3,
    Igloo = 4,
    Village = 5,
    OceanRuin = 6,
    Shipwreck = 7,
    Monument = 8,
    Mansion = 9,
    Outpost = 10,
    RuinedPortal = 11,
    RuinedPortalNether = 12,
    AncientCity = 13,
    BuriedTreasure = 14,
    Mineshaft = 15,
    DesertWell = 16,
    Geode = 17,
    Fortress = 18,
    Bastion = 19,
    EndCity = 20,
    EndGateway = 21,
    EndIsland = 22,
    TrailRuins = 23,
    TrialChambers = 24,
    Stronghold = 1000,
};

// Division rounding towards negative infinity: the region of a chunk, the
// chunk of a block (b > 0).
inline qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A position in blocks (or chunks where an operation says so).
struct Pos
{
    int x = 0;
    int z = 0;
};

// One generator per map, search or section: set up for a version, seeded
// for a dimension. A value; two threads never share one.
struct Generator
{
    int mc = 0;          // rules id (rulesFor already applied)
    quint32 flags = 0;   // always 0 here
    int dim = Overworld; // −1, 0 or 1 (applySeed maps every other code to 1)
    quint64 seed = 0;
    // The release's tables for ids from FirstDataRules on; null before, or
    // when the release's data cannot be read.
    std::shared_ptr<const ReleaseData> data;
    // From applySeed: the dimension's noise router out of `data` (null before
    // 1.18 and in the end) and its noises seeded for the world.
    std::shared_ptr<const NoiseRouter> router;
    DensityNoises noises;
    // From applySeed: the overworld's own map and heights before
    // FirstDataRules, the nether's four noises of ids 20 and 21, and the
    // end's islands; empty elsewhere.
    std::optional<LegacyOverworld> legacyOverworld;
    std::optional<LegacyHeights> legacyHeights;
    std::optional<FourNoiseNether> fourNoiseNether;
    std::optional<EndTerrain> endTerrain;
    // A test seam: when 0 or above, every cell of every scale answers this
    // biome, so rules that hang on a biome can be checked one biome at a time.
    int pinnedBiome = -1;
};

// An area of biome cells at one scale (1, 4, 16, 64 or 256 blocks per cell).
struct Range
{
    int scale = 4;
    int x = 0;
    int z = 0;
    int sx = 0; // width in cells
    int sz = 0; // depth in cells
    int y = 0;  // height at the same scale
    int sy = 1; // layers; always 1 here
};

enum class Spread { Linear, Triangular };

// How a kind's frequency thins out its attempts.
enum class FrequencyMethod { Default, LegacyType1, LegacyType2, LegacyType3 };

// Where and how often one structure kind is attempted.
struct StructureConfig
{
    int type = 0;
    int regionSize = 0; // spacing: the region's side in chunks (1 for kinds placed per chunk)
    int separation = 0; // the padding inside a region, in chunks
    qint64 salt = 0;
    Spread spread = Spread::Linear;
    double frequency = 1.0;
    FrequencyMethod frequencyMethod = FrequencyMethod::Default;
    int exclusionType = 0;   // kind whose attempts this one keeps away from (0: none)
    int exclusionChunks = 0; // how far, in chunks
    int offsetX = 0;         // locate offset in blocks, added to the attempt position
    int offsetY = 0;
    int offsetZ = 0;
    int dim = Overworld;
    int weight = 1;      // this kind's share of a cell it splits with another kind
    int totalWeight = 1; // the sum of the shares of that cell
    int weightFrom = 0;  // the shares before this kind's, in the set's order
};

// A small end island: centre in blocks and radius.
struct EndIslandPos
{
    int x = 0;
    int y = 0;
    int z = 0;
    int radius = 0;
};

// Walks the strongholds of a world in ring order.
struct StrongholdIter
{
    Pos pos; // the position the last step reported, blocks
    Pos chunk;             // the last step's chunk before any biome snap
    qint64 searchSeed = 0; // the last step's seed for its biome snap
    int mc = 0;
    quint64 seed = 0;
    int index = 0;    // strongholds reported so far
    int total = 0;    // strongholds in the world
    int distance = 0; // ring distance unit, chunks
    int spread = 0;   // strongholds in the first ring
    int ring = 0;
    int inRing = 0;   // strongholds placed in the current ring
    int ringSize = 0; // strongholds the current ring holds
    double angle = 0.0;
    JavaRandom random;
};

// Per-seed noise state for approximate surface heights.
struct SurfaceNoise
{
    int mc = 0;
    int dim = Overworld;
    quint64 seed = 0;
};

// Prepares `g` for version id `mc` (flags 0) with the release's data read
// through releaseDataFor.
void setupGenerator(Generator* g, int mc, quint32 flags);
// The same over the given release data (ignored before FirstDataRules).
void setupGenerator(Generator* g, int mc, quint32 flags, std::shared_ptr<const ReleaseData> data);
// Seeds `g` for a dimension and world seed.
void applySeed(Generator* g, int dim, quint64 seed);

// Biomes. A 1:4 cell's biome is the game's where the release data says how
// (1.18 and later, and the nether of 1.18 and later); the end's outer biomes
// and the older overworlds and nethers are the layer's approximations.
// Coordinates are given at `scale` blocks per unit, y included: scale 1 is
// the block, whose biome is that of the 1:4 cell holding it; scale 4 the 1:4
// cell; a larger scale's cell takes the biome of the 1:4 cell holding its
// centre block.
//
// The biome id at (x, y, z) at `scale` (1, 4, 16, 64, 256); −1 when the
// generator cannot answer (a scale below 1, or 1.18+ without its data).
int getBiomeAt(const Generator& g, int scale, int x, int y, int z);
// A buffer for genBiomes over `r`, or null when it cannot be had.
std::unique_ptr<int[]> allocCache(const Generator& g, const Range& r);
// Fills `cache` with the biome ids of `r`, row by row, x fastest (cell (i, j)
// at j · sx + i, layers one after the other), each equal to getBiomeAt at the
// range's scale; 0 on success. Non-zero, writing nothing, for an empty range,
// one of more than 16 M cells, a scale below 1 or a generator that cannot
// answer.
int genBiomes(const Generator& g, int* cache, const Range& r);

// The placement of `type` under version `mc`; false when unsupported (an
// unknown type, 1000 included, a kind before its version or missing from the
// release's data, or no data for a data-driven id).
bool getStructureConfig(int type, int mc, StructureConfig* config);
// The same over the given release data (ignored before FirstDataRules).
bool getStructureConfig(int type, int mc, const ReleaseData* data, StructureConfig* config);
// The attempt position (blocks, with the locate offset) of `type` in region
// (regionX, regionZ) — the chunk for kinds placed per chunk — when the kind's
// frequency lets it be there; false otherwise.
bool getStructurePos(int type, int mc, quint64 seed, int regionX, int regionZ, Pos* pos);
// The same for a configuration already looked up, for loops over many regions.
bool getStructurePos(const StructureConfig& config, quint64 seed, int regionX, int regionZ, Pos* pos);
// Whether the attempt at (x, z) generates: the biome at the kind's sample
// point suits it, and so do the kind's further rules (a monument's
// surroundings, an end city's island height, an outpost's distance from
// villages, the kind that holds a shared nether cell). False for a kind of
// another dimension than g's, for end gateways, end islands, strongholds and
// unknown types, and where g cannot answer biomes. Reads only g.
bool isViableStructurePos(int type, const Generator& g, int x, int z, quint32 flags);
// The biome the kind's viability looks at for an attempt at (x, z): the 1:4
// cell at the approximate surface for kinds that stand on the ground, at
// y −51 for ancient cities and −30 for trial chambers, at the dimension's
// sampleHeight for the rest; −1 when g cannot answer.
int structureSampleBiome(int type, const Generator& g, int x, int z);
// Mineshafts of the chunks x0…x1 by z0…z1 (inclusive) at chunk · 16; writes at
// most `room` positions and returns the count of all found.
int getMineshafts(int mc, quint64 seed, int chunkX0, int chunkZ0, int chunkX1, int chunkZ1, Pos* out, int room);
// The small end islands (0 to 2) of one chunk.
int getEndIslands(EndIslandPos out[2], int mc, quint64 seed, int chunkX, int chunkZ);

// Starts the stronghold walk; returns the number of strongholds in the world.
// The rings come from the release's data where it is at hand, else from the
// numbers every version shares; data without usable rings gives 0.
int initFirstStronghold(StrongholdIter* it, int mc, quint64 seed);
// The same with the rings of the given release data (ignored before FirstDataRules).
int initFirstStronghold(StrongholdIter* it, int mc, quint64 seed, const ReleaseData* data);
// One step: moves `it->pos` to the next stronghold (biome-snapped when `g`
// is given) and returns the strongholds still to come counting this one, so
// the last step returns 1 and any step after it 0.
int nextStronghold(StrongholdIter* it, const Generator* g);
// Moves `it->pos` to the biome-snapped position of the last step, as a step
// with `g` would have reported it; the walk itself does not depend on it.
void snapStronghold(StrongholdIter* it, const Generator& g);
// The snap moves a stronghold at most this many blocks along each axis from
// the position an unsnapped step reports.
constexpr int StrongholdSnapShift = 144;

// The block height at which the map samples a dimension's biomes: 319 in the
// overworld, 80 in the nether, 64 in the end.
int sampleHeight(int dim);

// The six climate values of the 1:4 cell (qx, qy, qz) from the generator's
// noise router; all 0 without one.
ClimateSample sampleClimate(const Generator& g, int qx, int qy, int qz);

// Prepares the noises of approximate surface heights; 0 on success, non-zero
// where the layer has no heights (the nether).
int initSurfaceNoise(SurfaceNoise* noise, int mc, int dim, quint64 seed);
// Approximate surface heights (blocks) of w × h cells at 1:4 from (x, z),
// with their biome ids when `ids` is given; 0 on success. In the end the
// heights are the islands' tops and 0 over the void; the overworld before
// 1.18 takes them from its approximate biomes (0 … 255, sea below 63).
int mapApproxHeight(float* heights, int* ids, const Generator& g, const SurfaceNoise& noise, int x, int z, int w,
                    int h);

} // namespace worldgen
