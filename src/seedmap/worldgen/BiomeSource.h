#pragma once

#include "seedmap/worldgen/WorldGen.h"

#include <optional>

namespace worldgen {

class ClimateIndex;

// The biomes of one generator's 1:4 cells. Keeps the noise router's column
// scratch and the last answer (the next search's starting guess), so one per
// call and thread; answers depend on the cell alone.
class BiomeSource
{
public:
    explicit BiomeSource(const Generator& g);

    // False when the generator cannot answer: 1.18 and later without the
    // release's data.
    bool ready() const { return m_ready; }
    // The biome of the 1:4 cell (qx, qy, qz); −1 when not ready.
    int cell(int qx, int qy, int qz);

private:
    int nearest(const ClimateSample& climate);

    const Generator& m_g;
    std::optional<RouterSampler> m_router;
    const ClimateIndex* m_index = nullptr;
    int m_lastEntry = -1;
    bool m_ready = false;
};

// The 1:4 cell holding the block at the centre of cell `coordinate` at
// `scale` blocks per cell (scale 1: the cell holding that block).
int quarterCell(int coordinate, int scale);

} // namespace worldgen
