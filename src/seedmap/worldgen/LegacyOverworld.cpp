#include "seedmap/worldgen/LegacyOverworld.h"

#include "seedmap/worldgen/BiomeIds.h"

#include <QString>

#include <array>
#include <cmath>
#include <vector>

namespace worldgen {

namespace {

// Every number below is the layer's own choice, tuned by looking at maps.

// Biome areas: one site per square of this many 1:4 cells (288 blocks), moved
// inside its square by up to this share of the side; area borders wander by
// a warp of up to this many cells.
constexpr int SiteSpacing = 72;
constexpr double SiteJitter = 0.8;
constexpr double WarpCells = 12.0;

// Continent field: below SeaLevel the sea, below DeepLevel deep sea; mushroom
// islands only below MushroomDepth, where their own field is high.
constexpr double SeaLevel = 0.0;
constexpr double DeepLevel = -0.22;
constexpr double MushroomDepth = -0.3;
constexpr double MushroomLevel = 0.68;

// Climate groups by the temperature at an area's site, warmest first; the
// same bands colour the sea from id 16 on.
constexpr double DryFrom = 0.25;
constexpr double TemperateFrom = -0.1;
constexpr double ColdFrom = -0.32;
constexpr double WarmSeaFrom = 0.32;
constexpr double LukewarmSeaFrom = 0.12;
constexpr double ColdSeaBelow = -0.15;
constexpr double FrozenSeaBelow = -0.35;

// Hills rise where their field is above this; edges (jungle edge, badlands
// around a plateau) are this many cells wide.
constexpr double HillsLevel = 0.3;
constexpr double EdgeCells = 3.0;

// One area in this many is special (the wiki's one in thirteen); one in
// VariantEvery takes its family's variant.
constexpr quint64 SpecialEvery = 13;
constexpr quint64 VariantEvery = 10;

// The versions that first have some biomes.
constexpr int OceanTemperatures = 16;
constexpr int BambooJungles = 17;

constexpr int None = -1;

enum class Shore { Beach, SnowyBeach, Stony, Kept };

// A family of biomes: its plain id, the hills inside it, its variant (id +
// 128) and the variant's hills, the edge it wears against other families,
// and what it turns into along the sea.
struct Family
{
    int base;
    int hills;
    int variant;
    int variantHills;
    int edge;
    int variantEdge;
    Shore shore;
};

constexpr Family Plains{1, 4, 129, None, None, None, Shore::Beach};
constexpr Family Desert{2, 17, 130, None, None, None, Shore::Beach};
constexpr Family Mountains{3, 34, 131, 162, None, None, Shore::Stony};
constexpr Family Forest{4, 18, 132, None, None, None, Shore::Beach};
constexpr Family Taiga{5, 19, 133, None, None, None, Shore::Beach};
constexpr Family Swamp{6, None, 134, None, None, None, Shore::Kept};
constexpr Family SnowyTundra{12, 13, 140, None, None, None, Shore::SnowyBeach};
constexpr Family Jungle{21, 22, 149, None, 23, 151, Shore::Beach};
constexpr Family BirchForest{27, 28, 155, 156, None, None, Shore::Beach};
constexpr Family DarkForest{29, 1, 157, None, None, None, Shore::Beach};
constexpr Family SnowyTaiga{30, 31, 158, None, None, None, Shore::SnowyBeach};
constexpr Family GiantTreeTaiga{32, 33, 160, 161, None, None, Shore::Beach};
constexpr Family Savanna{35, 36, 163, 164, None, None, Shore::Beach};
constexpr Family WoodedBadlandsPlateau{38, 37, 166, None, 37, 165, Shore::Beach};
constexpr Family BadlandsPlateau{39, 37, 167, None, 37, 165, Shore::Beach};
constexpr Family BambooJungle{168, 169, None, None, 23, 151, Shore::Beach};

enum class Climate { Dry, Temperate, Cold, Snowy };

NoiseParameters octaves(int firstOctave, std::initializer_list<double> amplitudes)
{
    NoiseParameters p;
    p.firstOctave = firstOctave;
    p.amplitudes = QVector<double>(amplitudes);
    return p;
}

NormalNoise noise(quint64 seed, const char* name, const NoiseParameters& parameters)
{
    return NormalNoise::forWorldSeed(seed, QLatin1String("seedmap:legacy/") + QLatin1String(name), parameters);
}

// A uniform value in [0, 1) from 53 bits of a hash.
double unit(quint64 bits)
{
    return double(bits >> 11) * 0x1.0p-53;
}

struct Choice
{
    const Family* family;
    double weight;
};

template <size_t N> const Family& pick(double u, const std::array<Choice, N>& choices)
{
    for (const Choice& c : choices) {
        if (u < c.weight)
            return *c.family;
        u -= c.weight;
    }
    return *choices.back().family;
}

bool isOceanGround(const LegacyOverworld::Ground& g)
{
    return g.continent < SeaLevel && !g.mushroom;
}

// Rivers run on land that is not a mushroom island.
bool carriesRiver(const LegacyOverworld::Ground& g)
{
    return !isOceanGround(g) && !g.mushroom;
}

int shoreOf(const Family& family, int biome)
{
    switch (family.shore) {
    case Shore::Beach:
        return biome::Beach;
    case Shore::SnowyBeach:
        return biome::SnowyBeach;
    case Shore::Stony:
        return biome::StonyShore;
    case Shore::Kept:
        break;
    }
    return biome;
}

} // namespace

// One biome-area site: where it stands (1:4 cells, before the warp) and what
// it decided.
struct LegacyOverworld::Site
{
    int cx = 0;
    int cz = 0;
    bool valid = false;
    double x = 0.0;
    double z = 0.0;
    const Family* family = nullptr;
    bool variant = false;
    bool frozen = false;
};

// The sites a call has met, by their square; most neighbouring cells share
// theirs.
struct LegacyOverworld::SiteMemo
{
    static constexpr int Slots = 64;
    std::array<Site, Slots> sites;
};

// A land cell's area: its family and whether it lies on the area's edge.
struct LegacyOverworld::Area
{
    const Family* family = nullptr;
    bool variant = false;
    bool frozen = false;
    bool edge = false;
};

LegacyOverworld::LegacyOverworld(quint64 seed, int mc)
    : m_mc(mc), m_siteSalt(mix13(seed ^ 0x5EEDB10E5ULL)),
      m_continent(noise(seed, "continent", octaves(-9, {1.0, 1.0, 1.0, 0.8, 0.6, 0.4, 0.3}))),
      m_temperature(noise(seed, "temperature", octaves(-10, {1.0, 1.0, 0.5}))),
      m_humidity(noise(seed, "humidity", octaves(-9, {1.0, 1.0}))),
      m_river(noise(seed, "river", octaves(-8, {1.0, 0.7, 0.35}))),
      m_hills(noise(seed, "hills", octaves(-5, {1.0, 0.5}))),
      m_mushroom(noise(seed, "mushroom", octaves(-7, {1.0, 0.5}))),
      m_warpX(noise(seed, "warp_x", octaves(-5, {1.0, 0.6, 0.3}))),
      m_warpZ(noise(seed, "warp_z", octaves(-5, {1.0, 0.6, 0.3})))
{
}

LegacyOverworld::Ground LegacyOverworld::ground(int qx, int qz) const
{
    Ground g;
    g.continent = m_continent.sample(qx, 0.0, qz);
    g.mushroom = g.continent < MushroomDepth && m_mushroom.sample(qx, 0.0, qz) > MushroomLevel;
    if (carriesRiver(g))
        g.riverSide = m_river.sample(qx, 0.0, qz) < 0.0;
    return g;
}

const LegacyOverworld::Site& LegacyOverworld::site(int cx, int cz, SiteMemo& memo) const
{
    Site& s = memo.sites[size_t((cx & 7) | ((cz & 7) << 3))];
    if (s.valid && s.cx == cx && s.cz == cz)
        return s;
    const quint64 h = mix13(m_siteSalt ^ mix13(quint64(qint64(cx)) * 0x9E3779B97F4A7C15ULL + quint64(qint64(cz))));
    const quint64 h2 = mix13(h);
    s.cx = cx;
    s.cz = cz;
    s.valid = true;
    s.x = (cx + 0.5 + SiteJitter * (unit(h) - 0.5)) * SiteSpacing;
    s.z = (cz + 0.5 + SiteJitter * (unit(h2) - 0.5)) * SiteSpacing;
    const double u = unit(mix13(h2));
    const bool special = (h2 >> 3) % SpecialEvery == 0;
    s.variant = (h >> 5) % VariantEvery == 0;

    const double t = m_temperature.sample(s.x, 0.0, s.z);
    const double w = m_humidity.sample(s.x, 0.0, s.z);
    const Climate climate = t >= DryFrom         ? Climate::Dry
                            : t >= TemperateFrom ? Climate::Temperate
                            : t >= ColdFrom      ? Climate::Cold
                                                 : Climate::Snowy;
    s.frozen = climate == Climate::Snowy;
    switch (climate) {
    case Climate::Dry:
        if (special)
            s.family = u < 0.67 ? &BadlandsPlateau : &WoodedBadlandsPlateau;
        else if (w < 0.0)
            s.family = &pick(u, std::array<Choice, 3>{{{&Desert, 0.6}, {&Savanna, 0.25}, {&Plains, 0.15}}});
        else
            s.family = &pick(u, std::array<Choice, 3>{{{&Savanna, 0.5}, {&Plains, 0.3}, {&Desert, 0.2}}});
        break;
    case Climate::Temperate:
        if (special)
            s.family = (m_mc >= BambooJungles && u < 0.25) ? &BambooJungle : &Jungle;
        else if (w > 0.25)
            s.family = &pick(u, std::array<Choice, 3>{{{&Swamp, 0.3}, {&DarkForest, 0.35}, {&Forest, 0.35}}});
        else if (w > -0.25)
            s.family = &pick(
                u, std::array<Choice, 4>{{{&Forest, 0.4}, {&Plains, 0.25}, {&BirchForest, 0.2}, {&Mountains, 0.15}}});
        else
            s.family = &pick(u, std::array<Choice, 3>{{{&Plains, 0.45}, {&BirchForest, 0.25}, {&Mountains, 0.3}}});
        break;
    case Climate::Cold:
        if (special)
            s.family = &GiantTreeTaiga;
        else if (w > 0.0)
            s.family = &pick(u, std::array<Choice, 3>{{{&Taiga, 0.55}, {&Forest, 0.2}, {&Mountains, 0.25}}});
        else
            s.family = &pick(u, std::array<Choice, 3>{{{&Taiga, 0.3}, {&Plains, 0.3}, {&Mountains, 0.4}}});
        break;
    case Climate::Snowy:
        s.family = &pick(u, std::array<Choice, 2>{{{&SnowyTundra, 0.7}, {&SnowyTaiga, 0.3}}});
        break;
    }
    return s;
}

LegacyOverworld::Area LegacyOverworld::area(int qx, int qz, SiteMemo& memo) const
{
    const double wx = qx + WarpCells * m_warpX.sample(qx, 0.0, qz);
    const double wz = qz + WarpCells * m_warpZ.sample(qx, 0.0, qz);
    const int cx = int(std::floor(wx / SiteSpacing));
    const int cz = int(std::floor(wz / SiteSpacing));
    // The nearest and second nearest site among the nine squares around.
    double best = 1e300;
    double second = 1e300;
    int bestX = 0, bestZ = 0, secondX = 0, secondZ = 0;
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -1; dx <= 1; ++dx) {
            const Site& s = site(cx + dx, cz + dz, memo);
            const double d = (s.x - wx) * (s.x - wx) + (s.z - wz) * (s.z - wz);
            if (d < best) {
                second = best;
                secondX = bestX;
                secondZ = bestZ;
                best = d;
                bestX = cx + dx;
                bestZ = cz + dz;
            } else if (d < second) {
                second = d;
                secondX = cx + dx;
                secondZ = cz + dz;
            }
        }
    }
    const Site nearest = site(bestX, bestZ, memo);
    Area a;
    a.family = nearest.family;
    a.variant = nearest.variant;
    a.frozen = nearest.frozen;
    if (a.family->edge != None) {
        const Site& other = site(secondX, secondZ, memo);
        if (other.family->edge != a.family->edge) {
            // Distance to the border between the two sites.
            const double gap = std::hypot(other.x - nearest.x, other.z - nearest.z);
            a.edge = (second - best) / (2.0 * gap) < EdgeCells;
        }
    }
    return a;
}

int LegacyOverworld::ocean(const Ground& g, int qx, int qz) const
{
    const bool deep = g.continent < DeepLevel;
    if (m_mc < OceanTemperatures)
        return deep ? biome::DeepOcean : biome::Ocean;
    const double t = m_temperature.sample(qx, 0.0, qz);
    // No deep warm sea: the game never made one.
    if (t >= LukewarmSeaFrom)
        return deep ? biome::DeepLukewarmOcean : (t >= WarmSeaFrom ? biome::WarmOcean : biome::LukewarmOcean);
    if (t < FrozenSeaBelow)
        return deep ? biome::DeepFrozenOcean : biome::FrozenOcean;
    if (t < ColdSeaBelow)
        return deep ? biome::DeepColdOcean : biome::ColdOcean;
    return deep ? biome::DeepOcean : biome::Ocean;
}

int LegacyOverworld::classify(const Ground& centre, const Ground* neighbours, int qx, int qz, SiteMemo& memo) const
{
    if (isOceanGround(centre))
        return ocean(centre, qx, qz);
    bool byOcean = false;
    bool river = false;
    for (int i = 0; i < 4; ++i) {
        byOcean = byOcean || isOceanGround(neighbours[i]);
        river = river || (carriesRiver(neighbours[i]) && neighbours[i].riverSide != centre.riverSide);
    }
    if (centre.mushroom)
        return byOcean ? biome::MushroomShore : biome::MushroomFields;
    const Area a = area(qx, qz, memo);
    if (river)
        return a.frozen ? biome::FrozenRiver : biome::River;
    const Family& f = *a.family;
    int biome = f.base;
    if (a.edge) {
        biome = (a.variant && f.variantEdge != None) ? f.variantEdge : f.edge;
    } else {
        const bool hills = f.hills != None && m_hills.sample(qx, 0.0, qz) > HillsLevel;
        if (a.variant && f.variant != None)
            biome = (hills && f.variantHills != None) ? f.variantHills : f.variant;
        else if (hills)
            biome = f.hills;
    }
    return byOcean ? shoreOf(f, biome) : biome;
}

int LegacyOverworld::biome(int qx, int qz) const
{
    SiteMemo memo;
    const Ground neighbours[4] = {ground(qx - 1, qz), ground(qx + 1, qz), ground(qx, qz - 1), ground(qx, qz + 1)};
    return classify(ground(qx, qz), neighbours, qx, qz, memo);
}

void LegacyOverworld::fill(int qx, int qz, int w, int h, int* out) const
{
    if (w <= 0 || h <= 0)
        return;
    SiteMemo memo;
    // Three rows of ground with a cell of border each side: the row above, the
    // row itself and the row below.
    const int span = w + 2;
    std::array<std::vector<Ground>, 3> rows;
    auto groundRow = [&](std::vector<Ground>& row, int z) {
        row.resize(size_t(span));
        for (int i = 0; i < span; ++i)
            row[size_t(i)] = ground(qx - 1 + i, z);
    };
    groundRow(rows[0], qz - 1);
    groundRow(rows[1], qz);
    for (int j = 0; j < h; ++j) {
        std::vector<Ground>& above = rows[size_t(j % 3)];
        std::vector<Ground>& here = rows[size_t((j + 1) % 3)];
        std::vector<Ground>& below = rows[size_t((j + 2) % 3)];
        groundRow(below, qz + j + 1);
        for (int i = 0; i < w; ++i) {
            const size_t at = size_t(i) + 1;
            const Ground neighbours[4] = {here[at - 1], here[at + 1], above[at], below[at]};
            out[size_t(j) * size_t(w) + size_t(i)] = classify(here[at], neighbours, qx + i, qz + j, memo);
        }
    }
}

} // namespace worldgen
