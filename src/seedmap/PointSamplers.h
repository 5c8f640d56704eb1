#pragma once

#include "seedmap/worldgen/WorldGen.h"

#include <QVector>

// Point lookups between renders: hover texts and the marks' teleport heights.
// They run on the GUI thread; each call (or sampler) has its own generator.
namespace SeedMap {

// A generator prepared once for fast biome lookups at the sample height.
struct BiomeSampler
{
    worldgen::Generator generator;
    int dim = 0;
    int sampleY = 0;
    bool ready = false;
};

// The biome of block (x, z) at the dimension's sample height; sets up a
// generator per call. −1 when the layer cannot answer (see dataReady).
int biomeAt(quint64 seed, int mc, int dim, int x, int z);
// Prepares `s` for (seed, mc, dim).
void initSampler(BiomeSampler& s, quint64 seed, int mc, int dim);
// The biome of block (x, z) on a prepared sampler; 0 when it is not prepared.
int sampleBiome(const BiomeSampler& s, int x, int z);

// The largest n sampleHeights takes.
constexpr int MaxHeightSamples = 1024;
// Approximate surface heights and biomes of the n × n blocks from (x, z), row
// by row; where the layer has no heights, 58 over oceans and 68 elsewhere (the
// nether: 32 and nether wastes). False, leaving both untouched, for null
// vectors or n outside 1 … MaxHeightSamples.
bool sampleHeights(quint64 seed, int mc, int dim, int x, int z, int n, QVector<float>* heights, QVector<int>* biomes);

} // namespace SeedMap
