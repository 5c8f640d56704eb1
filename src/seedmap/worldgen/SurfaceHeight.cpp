#include "seedmap/worldgen/BiomeSource.h"

#include <cmath>

namespace worldgen {

namespace {

constexpr float LowestHeight = -64.0f;
constexpr float HighestHeight = 320.0f;
constexpr float SeaLevel = 63.0f;

// The end's islands at every version; the 1.18+ overworld from its noise
// router. The nether has no open surface, older overworlds come with their
// own layers.
bool hasHeights(int mc, int dim)
{
    return dim == End || (mc >= FirstDataRules && dim == Overworld);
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

} // namespace

int initSurfaceNoise(SurfaceNoise* noise, int mc, int dim, quint64 seed)
{
    noise->mc = rulesFor(mc);
    noise->dim = normalisedDimension(dim);
    noise->seed = seed;
    return hasHeights(noise->mc, noise->dim) ? 0 : 1;
}

int mapApproxHeight(float* heights, int* ids, const Generator& g, const SurfaceNoise& noise, int x, int z, int w, int h)
{
    // The generator must be the one the noise was prepared for.
    if (!hasHeights(noise.mc, noise.dim) || g.dim != noise.dim || g.seed != noise.seed || w < 0 || h < 0)
        return 1;
    if (g.dim == End) {
        if (!g.endTerrain)
            return 1;
        endHeights(heights, ids, *g.endTerrain, x, z, w, h);
        return 0;
    }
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
