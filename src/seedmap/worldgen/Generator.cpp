#include "seedmap/worldgen/WorldGen.h"

#include "seedmap/worldgen/ReleaseData.h"

namespace worldgen {

void setupGenerator(Generator* g, int mc, quint32 flags)
{
    setupGenerator(g, mc, flags, releaseDataFor(mc));
}

void setupGenerator(Generator* g, int mc, quint32 flags, std::shared_ptr<const ReleaseData> data)
{
    *g = Generator();
    g->mc = rulesFor(mc);
    g->flags = flags;
    if (g->mc >= FirstDataRules)
        g->data = std::move(data);
}

void applySeed(Generator* g, int dim, quint64 seed)
{
    g->dim = (dim == Nether || dim == Overworld) ? dim : End;
    g->seed = seed;
    g->router = nullptr;
    if (g->data && g->dim == Overworld)
        g->router = g->data->overworldRouter;
    else if (g->data && g->dim == Nether)
        g->router = g->data->netherRouter;
    g->noises = g->router ? DensityNoises(*g->router->graph, seed) : DensityNoises();
    g->legacyOverworld.reset();
    g->legacyHeights.reset();
    g->fourNoiseNether.reset();
    g->endTerrain.reset();
    if (g->dim == Overworld && g->mc < FirstDataRules) {
        g->legacyOverworld.emplace(seed, g->mc);
        g->legacyHeights.emplace(seed);
    }
    if (g->dim == Nether && g->mc >= 20 && g->mc < FirstDataRules)
        g->fourNoiseNether.emplace(seed);
    if (g->dim == End)
        g->endTerrain.emplace(seed);
}

int sampleHeight(int dim)
{
    if (dim == Overworld)
        return 319;
    return dim == Nether ? 80 : 64;
}

ClimateSample sampleClimate(const Generator& g, int qx, int qy, int qz)
{
    if (!g.router)
        return {};
    return RouterSampler(*g.router, g.noises).climate(qx, qy, qz);
}

} // namespace worldgen
