#include "seedmap/worldgen/BiomeSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace worldgen {

namespace {

constexpr float LowestHeight = -64.0f;
constexpr float HighestHeight = 320.0f;
constexpr float SeaLevel = 63.0f;

// The end's islands at every version; the 1.18+ overworld from its noise
// router, the older overworlds from their biomes. The nether has no open
// surface.
bool hasHeights(int dim)
{
    return dim != Nether;
}

int normalisedDimension(int dim)
{
    return (dim == Nether || dim == Overworld) ? dim : End;
}

// Island tops at each cell's lowest corner block, like its biome.
void endHeights(float* heights, int* ids, const EndTerrain& end, int x, int z, int w, int h)
{
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const size_t at = size_t(j) * size_t(w) + size_t(i);
            heights[at] = end.height((x + i) * 4, (z + j) * 4);
            if (ids)
                ids[at] = end.biome((x + i) * 4, (z + j) * 4);
        }
    }
}

// The older overworld's heights from its biomes, which reach a margin beyond
// the area for the smoothing.
int legacyHeights(float* heights, int* ids, const Generator& g, int x, int z, int w, int h)
{
    if (w == 0 || h == 0)
        return 0;
    constexpr int Margin = LegacyHeights::Margin;
    const auto fits = [](qint64 first, qint64 count) {
        return first >= std::numeric_limits<int>::min() && first + count - 1 <= std::numeric_limits<int>::max();
    };
    if (!fits(qint64(x) - Margin, qint64(w) + 2 * Margin) || !fits(qint64(z) - Margin, qint64(h) + 2 * Margin))
        return 1;
    Range area;
    area.scale = 4;
    area.x = x - Margin;
    area.z = z - Margin;
    area.sx = w + 2 * Margin;
    area.sz = h + 2 * Margin;
    const std::unique_ptr<int[]> biomes = allocCache(g, area);
    if (!biomes || genBiomes(g, biomes.get(), area) != 0)
        return 1;
    g.legacyHeights->fill(biomes.get(), x, z, w, h, heights);
    if (ids) {
        for (int j = 0; j < h; ++j) {
            const int* row = biomes.get() + size_t(j + Margin) * size_t(area.sx) + Margin;
            std::copy(row, row + w, ids + size_t(j) * size_t(w));
        }
    }
    return 0;
}

} // namespace

int initSurfaceNoise(SurfaceNoise* noise, int mc, int dim, quint64 seed)
{
    noise->mc = rulesFor(mc);
    noise->dim = normalisedDimension(dim);
    noise->seed = seed;
    return hasHeights(noise->dim) ? 0 : 1;
}

int mapApproxHeight(float* heights, int* ids, const Generator& g, const SurfaceNoise& noise, int x, int z, int w, int h)
{
    // The generator must be the one the noise was prepared for.
    if (!hasHeights(noise.dim) || g.mc != noise.mc || g.dim != noise.dim || g.seed != noise.seed || w < 0 || h < 0)
        return 1;
    if (g.dim == End) {
        if (!g.endTerrain)
            return 1;
        endHeights(heights, ids, *g.endTerrain, x, z, w, h);
        return 0;
    }
    if (g.legacyHeights)
        return legacyHeights(heights, ids, g, x, z, w, h);
    if (!g.router)
        return 1;
    RouterSampler sampler(*g.router, g.noises);
    BiomeSource biomes(g);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const float found = sampler.surfaceHeight(x + i, z + j);
            const float height = std::isnan(found) ? SeaLevel : std::min(std::max(found, LowestHeight), HighestHeight);
            const size_t at = size_t(j) * size_t(w) + size_t(i);
            heights[at] = height;
            if (ids)
                ids[at] = biomes.cell(x + i, int(std::floor(height)) >> 2, z + j);
        }
    }
    return 0;
}

} // namespace worldgen
