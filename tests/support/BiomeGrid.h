#pragma once

#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/WorldGen.h"

#include <vector>

// A generator set up for `mc` and seeded for (`dim`, `seed`) over `data`
// (null: the layer's own rules, or none for the ids that need data).
worldgen::Generator seededGenerator(int mc, int dim, quint64 seed, const worldgen::ReleaseDataPtr& data = nullptr);

// The ids of a genBiomes grid of w × h cells at `scale` from cell (x0, z0) at
// height y, or empty when genBiomes refuses it.
std::vector<int> biomeGrid(const worldgen::Generator& g, int scale, int x0, int z0, int w, int h, int y);
