#include "seedmap/worldgen/EndTerrain.h"

#include "seedmap/worldgen/BiomeIds.h"

#include <algorithm>
#include <cmath>

namespace worldgen {

namespace {

// Inside this distance the game keeps its central biome (the wiki gives
// 1,000 to 1,024 blocks).
constexpr double CentralRadius = 1024.0;
// The central island's rim, in blocks from the origin.
constexpr double CentralIslandRadius = 100.0;

// Outer islands: where the noise rises above the threshold. Just outside the
// centre they are rare; about 2,000 blocks further on the threshold reaches
// its floor.
constexpr double SparseThreshold = 0.45;
constexpr double DenseThreshold = 0.2;
constexpr double ThinningBlocks = 2048.0;
constexpr double ElevationScale = 200.0;

// Outer biomes by elevation: island centres are highlands, their slopes
// midlands, their rims barrens, and the void holds small islands.
constexpr double HighlandsFrom = 40.0;
constexpr double MidlandsFrom = 15.0;

// Heights: an island's top rises from this level with its elevation.
constexpr float IslandBase = 50.0f;
constexpr float HeightPerElevation = 0.3f;
constexpr double HighestElevation = 100.0;

NoiseParameters islandNoise()
{
    NoiseParameters p;
    p.firstOctave = -8;
    p.amplitudes = {1.0, 1.0, 1.0};
    return p;
}

double distanceFromOrigin(int x, int z)
{
    return std::sqrt(double(x) * x + double(z) * z);
}

} // namespace

EndTerrain::EndTerrain(quint64 seed)
    : m_islands(NormalNoise::forWorldSeed(seed, QStringLiteral("seedmap:end/islands"), islandNoise()))
{
}

double EndTerrain::elevation(int x, int z) const
{
    const double r = distanceFromOrigin(x, z);
    if (r <= CentralRadius)
        return CentralIslandRadius - r;
    const double sparse = std::max(0.0, 1.0 - (r - CentralRadius) / ThinningBlocks);
    const double threshold = DenseThreshold + (SparseThreshold - DenseThreshold) * sparse;
    return (m_islands.sample(x, 0.0, z) - threshold) * ElevationScale;
}

int EndTerrain::biome(int x, int z) const
{
    if (distanceFromOrigin(x, z) <= CentralRadius)
        return biome::TheEnd;
    const double e = elevation(x, z);
    if (e >= HighlandsFrom)
        return biome::EndHighlands;
    if (e >= MidlandsFrom)
        return biome::EndMidlands;
    return e > 0.0 ? biome::EndBarrens : biome::SmallEndIslands;
}

float EndTerrain::height(int x, int z) const
{
    const double e = elevation(x, z);
    return e > 0.0 ? IslandBase + HeightPerElevation * float(std::min(e, HighestElevation)) : 0.0f;
}

} // namespace worldgen
