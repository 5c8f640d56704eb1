#pragma once

#include "seedmap/worldgen/NormalNoise.h"

namespace worldgen {

// The end's islands as the seed map draws them: the central island, the void
// around it and, beyond 1024 blocks, outer islands from a noise of the world
// seed. No public source describes the game's island terrain or where its
// outer biomes change, so the island shapes and the thresholds are the
// layer's own: a stated approximation.
class EndTerrain
{
public:
    explicit EndTerrain(quint64 seed);

    // Above 0 over land, the higher the further inside an island; 0 or less
    // over the void. Block coordinates.
    double elevation(int x, int z) const;
    // The biome of the column at block (x, z): the end within 1024 blocks of
    // the origin, else highlands, midlands, barrens or small islands by elevation.
    int biome(int x, int z) const;
    // The island's top in blocks; 0 over the void.
    float height(int x, int z) const;

private:
    NormalNoise m_islands;
};

} // namespace worldgen
