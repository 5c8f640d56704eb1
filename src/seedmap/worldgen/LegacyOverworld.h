#pragma once

#include "seedmap/worldgen/NormalNoise.h"

namespace worldgen {

// The overworld of version ids 15 to 21 as the seed map draws it. No public
// source describes the biome layers of those versions closely enough to
// reproduce them, so this map is the layer's own, following the Minecraft
// Wiki's outline of them ("Biome/Before 1.18"): continents and rivers from
// noises of the world seed; land split into areas around a jittered grid of
// sites, each area taking a biome family from its climate group (dry,
// temperate, cold, snowy), one area in thirteen "special" with the rarer
// families; mushroom islands rare and far out at sea. A stated approximation.
//
// Re-entrant: its state is the seed's noises; every call keeps its scratch.
class LegacyOverworld
{
public:
    LegacyOverworld(quint64 seed, int mc);

    // The biome of the 1:4 cell (qx, qz).
    int biome(int qx, int qz) const;
    // The biomes of w × h 1:4 cells from (qx, qz), row by row, x fastest; each
    // the same as biome() of its cell, neighbours' work shared.
    void fill(int qx, int qz, int w, int h, int* out) const;

    // What a cell's neighbours need of it: whether it is sea or mushroom
    // land, and which side of the river field it lies on.
    struct Ground
    {
        double continent = 0.0;
        bool mushroom = false;
        bool riverSide = false;
    };
    struct SiteMemo;

private:
    struct Site;
    struct Area;

    Ground ground(int qx, int qz) const;
    int classify(const Ground& centre, const Ground* neighbours, int qx, int qz, SiteMemo& memo) const;
    int ocean(const Ground& g, int qx, int qz) const;
    Area area(int qx, int qz, SiteMemo& memo) const;
    const Site& site(int cx, int cz, SiteMemo& memo) const;

    int m_mc;
    quint64 m_siteSalt;
    NormalNoise m_continent;
    NormalNoise m_temperature;
    NormalNoise m_humidity;
    NormalNoise m_river;
    NormalNoise m_hills;
    NormalNoise m_mushroom;
    NormalNoise m_warpX;
    NormalNoise m_warpZ;
};

} // namespace worldgen
