#include "seedmap/PointSamplers.h"

#include "seedmap/SeedMapTables.h"
#include "seedmap/worldgen/BiomeIds.h"

namespace SeedMap {

namespace {

using namespace worldgen;

constexpr float NetherHeight = 32.0f;
constexpr float OceanHeight = 58.0f;
constexpr float LandHeight = 68.0f;
constexpr float GridHeight = 64.0f;
// Block heights the point heights' biomes are read at.
constexpr int OverworldHeightSampleY = 319;
constexpr int OtherHeightSampleY = 64;

void seededGenerator(Generator* g, quint64 seed, int mc, int dim)
{
    setupGenerator(g, mc, 0);
    applySeed(g, dim, seed);
}

} // namespace

int biomeAt(quint64 seed, int mc, int dim, int x, int z)
{
    Generator g;
    seededGenerator(&g, seed, mc, dim);
    return getBiomeAt(g, 1, x, sampleY(dim), z);
}

void initSampler(BiomeSampler& s, quint64 seed, int mc, int dim)
{
    s.ready = false;
    s.dim = dim;
    s.sampleY = sampleY(dim);
    seededGenerator(&s.generator, seed, mc, dim);
    s.ready = true;
}

int sampleBiome(const BiomeSampler& s, int x, int z)
{
    return s.ready ? getBiomeAt(s.generator, 1, x, s.sampleY, z) : 0;
}

bool sampleHeights(quint64 seed, int mc, int dim, int x, int z, int n, QVector<float>* heights, QVector<int>* biomes)
{
    if (!heights || !biomes || n < 1 || n > MaxHeightSamples)
        return false;
    heights->resize(n * n);
    biomes->resize(n * n);
    if (dim == Nether) {
        heights->fill(NetherHeight);
        biomes->fill(biome::NetherWastes);
        return true;
    }

    Generator g;
    seededGenerator(&g, seed, mc, dim);
    const int c = (n + 3) / 4;
    QVector<float> grid(c * c, GridHeight);
    QVector<int> ids(c * c, 0);
    SurfaceNoise noise;
    const bool measured =
        initSurfaceNoise(&noise, mc, dim, seed) == 0 &&
        mapApproxHeight(grid.data(), ids.data(), g, noise, int(floorDiv(x, 4)), int(floorDiv(z, 4)), c, c) == 0;
    // The biome's 1:4 cell is read at this block height, in the cell's units.
    const int cellY = int(floorDiv(dim == Overworld ? OverworldHeightSampleY : OtherHeightSampleY, 4));
    for (int r = 0; r < n; ++r) {
        for (int k = 0; k < n; ++k) {
            const int at = r * n + k;
            const int biome = getBiomeAt(g, 4, int(floorDiv(qint64(x) + k, 4)), cellY, int(floorDiv(qint64(z) + r, 4)));
            (*biomes)[at] = biome;
            if (measured)
                (*heights)[at] = grid[(r / 4) * c + k / 4];
            else
                (*heights)[at] = (biome == biome::Ocean || biome == biome::DeepOcean) ? OceanHeight : LandHeight;
        }
    }
    return true;
}

} // namespace SeedMap
