#pragma once

#include "seedmap/worldgen/NormalNoise.h"

namespace worldgen {

// Approximate surface heights of the overworld of version ids 15 to 21, the
// layer's own like the biome map under them: each biome has a base height and
// a variation, a noise of the world seed moves each 1:4 cell within its
// variation, and each cell is then smoothed with its eight neighbours. Sea
// and rivers stay below the water line, land above it.
//
// Re-entrant: its state is the seed's noise.
class LegacyHeights
{
public:
    explicit LegacyHeights(quint64 seed);

    // Cells of border the biome grid of fill() needs on each side.
    static constexpr int Margin = 1;

    // Heights (blocks, 0 … 255) of w × h 1:4 cells from (qx, qz), row by row,
    // x fastest. `biomes` holds the (w + 2·Margin) × (h + 2·Margin) cells from
    // (qx − Margin, qz − Margin) the same way.
    void fill(const int* biomes, int qx, int qz, int w, int h, float* heights) const;

private:
    NormalNoise m_relief;
};

} // namespace worldgen
