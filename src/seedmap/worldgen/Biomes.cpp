#include "seedmap/worldgen/BiomeIds.h"
#include "seedmap/worldgen/BiomeSource.h"
#include "seedmap/worldgen/ClimateIndex.h"
#include "seedmap/worldgen/ReleaseData.h"

namespace worldgen {

namespace {

// The largest grid one call may ask for; beyond it the buffer "cannot be had".
constexpr qint64 MaxCells = 16 * 1024 * 1024;

// The 1.16 nether biomes came with id 20; before it the nether is one biome.
constexpr int FirstNetherBiomes = 20;

qint64 cellCount(const Range& r)
{
    return qint64(r.sx) * r.sz * qMax(1, r.sy);
}

} // namespace

int quarterCell(int coordinate, int scale)
{
    return int(floorDiv(qint64(coordinate) * scale + scale / 2, 4));
}

BiomeSource::BiomeSource(const Generator& g) : m_g(g)
{
    if (g.pinnedBiome >= 0) {
        m_ready = true;
        return;
    }
    if (g.dim == Overworld && g.mc >= FirstDataRules) {
        m_ready = g.router && g.data && g.data->overworldIndex && g.data->overworldIndex->size() > 0;
        m_index = m_ready ? g.data->overworldIndex.get() : nullptr;
    } else if (g.dim == Nether && g.mc >= FirstDataRules) {
        m_ready = g.router && g.data && g.data->netherIndex && g.data->netherIndex->size() > 0;
        m_index = m_ready ? g.data->netherIndex.get() : nullptr;
    } else if (g.dim == Nether && g.mc >= FirstNetherBiomes) {
        m_ready = bool(g.fourNoiseNether);
        m_index = &FourNoiseNether::points();
    } else if (g.dim == End) {
        m_ready = bool(g.endTerrain);
    } else {
        m_ready = true;
    }
    if (m_ready && g.router)
        m_router.emplace(*g.router, g.noises);
}

int BiomeSource::nearest(const ClimateSample& climate)
{
    m_lastEntry = m_index->nearest(quantiseClimate(climate), m_lastEntry);
    return m_index->biome(m_lastEntry);
}

int BiomeSource::cell(int qx, int qy, int qz)
{
    if (!m_ready)
        return -1;
    if (m_g.pinnedBiome >= 0)
        return m_g.pinnedBiome;
    if (m_router)
        return nearest(m_router->climate(qx, qy, qz));
    if (m_g.dim == End)
        return m_g.endTerrain->biome(qx * 4, qz * 4);
    if (m_g.dim == Nether)
        return m_g.fourNoiseNether ? nearest(m_g.fourNoiseNether->climate(qx, qz)) : biome::NetherWastes;
    return biome::Plains; // the overworld before 1.18 comes with its own layers
}

int getBiomeAt(const Generator& g, int scale, int x, int y, int z)
{
    if (scale < 1)
        return -1;
    BiomeSource source(g);
    return source.cell(quarterCell(x, scale), quarterCell(y, scale), quarterCell(z, scale));
}

std::unique_ptr<int[]> allocCache(const Generator& g, const Range& r)
{
    if (r.sx <= 0 || r.sz <= 0 || cellCount(r) > MaxCells)
        return nullptr;
    return std::make_unique<int[]>(size_t(cellCount(r)));
}

int genBiomes(const Generator& g, int* cache, const Range& r)
{
    if (!cache || r.sx <= 0 || r.sz <= 0 || cellCount(r) > MaxCells || r.scale < 1)
        return 1;
    BiomeSource source(g);
    if (!source.ready())
        return 1;
    int* out = cache;
    for (int layer = 0; layer < qMax(1, r.sy); ++layer) {
        const int qy = quarterCell(r.y + layer, r.scale);
        for (int j = 0; j < r.sz; ++j) {
            const int qz = quarterCell(r.z + j, r.scale);
            for (int i = 0; i < r.sx; ++i)
                *out++ = source.cell(quarterCell(r.x + i, r.scale), qy, qz);
        }
    }
    return 0;
}

} // namespace worldgen
