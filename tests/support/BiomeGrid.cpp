#include "BiomeGrid.h"

worldgen::Generator seededGenerator(int mc, int dim, quint64 seed, const worldgen::ReleaseDataPtr& data)
{
    worldgen::Generator g;
    worldgen::setupGenerator(&g, mc, 0, data);
    worldgen::applySeed(&g, dim, seed);
    return g;
}

std::vector<int> biomeGrid(const worldgen::Generator& g, int scale, int x0, int z0, int w, int h, int y)
{
    worldgen::Range r;
    r.scale = scale;
    r.x = x0;
    r.z = z0;
    r.sx = w;
    r.sz = h;
    r.y = y;
    std::vector<int> cells(size_t(w) * size_t(h));
    return worldgen::genBiomes(g, cells.data(), r) == 0 ? cells : std::vector<int>();
}
