#include "seedmap/worldgen/BiomeIds.h"
#include "seedmap/worldgen/BiomeSource.h"
#include "seedmap/worldgen/ClimateIndex.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <algorithm>
#include <vector>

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

// The older overworld has no height: one layer of 1:4 cells made at once
// (sharing each cell's neighbours), then copied to every cell and layer of the
// range. Scales above 4 skip most 1:4 cells, so they go cell by cell.
void legacyRange(const LegacyOverworld& map, int* cache, const Range& r)
{
    const qint64 layer = qint64(r.sx) * r.sz;
    if (r.scale == 4) {
        map.fill(r.x, r.z, r.sx, r.sz, cache);
    } else {
        const int qx = quarterCell(r.x, r.scale);
        const int qz = quarterCell(r.z, r.scale);
        const int w = quarterCell(r.x + r.sx - 1, r.scale) - qx + 1;
        const int h = quarterCell(r.z + r.sz - 1, r.scale) - qz + 1;
        std::vector<int> quarters(size_t(w) * size_t(h));
        map.fill(qx, qz, w, h, quarters.data());
        int* out = cache;
        for (int j = 0; j < r.sz; ++j) {
            const size_t row = size_t(quarterCell(r.z + j, r.scale) - qz) * size_t(w);
            for (int i = 0; i < r.sx; ++i)
                *out++ = quarters[row + size_t(quarterCell(r.x + i, r.scale) - qx)];
        }
    }
    for (int k = 1; k < qMax(1, r.sy); ++k)
        std::copy(cache, cache + layer, cache + k * layer);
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
    } else if (g.dim == Overworld) {
        m_ready = bool(g.legacyOverworld);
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
    return m_g.legacyOverworld->biome(qx, qz);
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
    if (g.legacyOverworld && g.pinnedBiome < 0 && r.scale <= 4) {
        legacyRange(*g.legacyOverworld, cache, r);
        return 0;
    }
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
