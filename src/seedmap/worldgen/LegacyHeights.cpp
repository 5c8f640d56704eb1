#include "seedmap/worldgen/LegacyHeights.h"

#include "seedmap/worldgen/BiomeIds.h"

#include <algorithm>
#include <array>
#include <vector>

namespace worldgen {

namespace {

// Every number below is the layer's own choice.

constexpr float SeaSurface = 63.0f;
// Water cells keep at least this far below the sea's surface, land cells stand on it.
constexpr float WaterDepth = 1.0f;
// Rivers run at most this far below it, also where they meet the sea.
constexpr float RiverDepth = 5.0f;

// A neighbour higher than the cell weighs this share of its place in the
// kernel, so valleys and coasts keep their depth instead of filling up.
constexpr float HigherNeighbourShare = 0.25f;
// The smoothing kernel: the cell and its eight neighbours (Margin 1).
constexpr float Kernel[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};

enum class Ground { Sea, River, Land };

// A biome's ground, its base height and how far the relief noise moves it
// either way, in blocks.
struct Profile
{
    Ground ground = Ground::Land;
    float base = 68.0f;
    float variation = 4.0f;
};

constexpr struct
{
    int id;
    Profile profile;
} Profiles[] = {
    // Sea: the oceans, the deep oceans and their temperature variants.
    {biome::Ocean, {Ground::Sea, 46, 4}},
    {biome::FrozenOcean, {Ground::Sea, 46, 4}},
    {biome::WarmOcean, {Ground::Sea, 48, 4}},
    {biome::LukewarmOcean, {Ground::Sea, 46, 4}},
    {biome::ColdOcean, {Ground::Sea, 46, 4}},
    {biome::DeepOcean, {Ground::Sea, 32, 5}},
    {biome::DeepWarmOcean, {Ground::Sea, 32, 5}},
    {biome::DeepLukewarmOcean, {Ground::Sea, 32, 5}},
    {biome::DeepColdOcean, {Ground::Sea, 32, 5}},
    {biome::DeepFrozenOcean, {Ground::Sea, 32, 5}},
    {biome::River, {Ground::River, 61, 1}},
    {biome::FrozenRiver, {Ground::River, 61, 1}},
    // Shores.
    {biome::Beach, {Ground::Land, 64, 1}},
    {biome::SnowyBeach, {Ground::Land, 64, 1}},
    {biome::StonyShore, {Ground::Land, 70, 6}},
    {biome::MushroomShore, {Ground::Land, 64, 1}},
    {biome::MushroomFields, {Ground::Land, 69, 4}},
    // Flat land.
    {1, {Ground::Land, 68, 2}},   // plains
    {129, {Ground::Land, 68, 2}}, // sunflower plains
    {2, {Ground::Land, 68, 3}},   // desert
    {130, {Ground::Land, 66, 4}}, // desert lakes
    {6, {Ground::Land, 63, 1}},   // swamp
    {134, {Ground::Land, 68, 6}}, // swamp hills
    {12, {Ground::Land, 68, 2}},  // snowy tundra
    {140, {Ground::Land, 70, 4}}, // ice spikes
    {35, {Ground::Land, 68, 2}},  // savanna
    {37, {Ground::Land, 68, 3}},  // badlands
    {165, {Ground::Land, 72, 8}}, // eroded badlands
    // Woods.
    {4, {Ground::Land, 70, 4}},   // forest
    {132, {Ground::Land, 70, 5}}, // flower forest
    {5, {Ground::Land, 70, 4}},   // taiga
    {21, {Ground::Land, 70, 5}},  // jungle
    {23, {Ground::Land, 68, 4}},  // jungle edge
    {151, {Ground::Land, 72, 6}}, // modified jungle edge
    {27, {Ground::Land, 70, 4}},  // birch forest
    {155, {Ground::Land, 72, 5}}, // tall birch forest
    {29, {Ground::Land, 70, 4}},  // dark forest
    {30, {Ground::Land, 70, 4}},  // snowy taiga
    {32, {Ground::Land, 70, 4}},  // giant tree taiga
    {160, {Ground::Land, 70, 4}}, // giant spruce taiga
    {168, {Ground::Land, 70, 5}}, // bamboo jungle
    // Hills.
    {17, {Ground::Land, 80, 10}},  // desert hills
    {18, {Ground::Land, 85, 10}},  // wooded hills
    {19, {Ground::Land, 85, 10}},  // taiga hills
    {22, {Ground::Land, 88, 12}},  // jungle hills
    {149, {Ground::Land, 80, 12}}, // modified jungle
    {28, {Ground::Land, 85, 10}},  // birch forest hills
    {156, {Ground::Land, 88, 12}}, // tall birch hills
    {157, {Ground::Land, 80, 12}}, // dark forest hills
    {31, {Ground::Land, 85, 10}},  // snowy taiga hills
    {33, {Ground::Land, 85, 10}},  // giant tree taiga hills
    {161, {Ground::Land, 85, 10}}, // giant spruce taiga hills
    {169, {Ground::Land, 88, 12}}, // bamboo jungle hills
    {13, {Ground::Land, 90, 15}},  // snowy mountains
    // Plateaus stand high and flat.
    {36, {Ground::Land, 95, 4}},  // savanna plateau
    {38, {Ground::Land, 95, 4}},  // wooded badlands plateau
    {39, {Ground::Land, 95, 4}},  // badlands plateau
    {166, {Ground::Land, 98, 8}}, // modified wooded badlands plateau
    {167, {Ground::Land, 98, 8}}, // modified badlands plateau
    // Mountains.
    {3, {Ground::Land, 100, 30}},   // mountains
    {20, {Ground::Land, 85, 15}},   // mountain edge
    {34, {Ground::Land, 110, 30}},  // wooded mountains
    {131, {Ground::Land, 105, 30}}, // gravelly mountains
    {162, {Ground::Land, 115, 35}}, // modified gravelly mountains
    {133, {Ground::Land, 95, 25}},  // taiga mountains
    {158, {Ground::Land, 95, 25}},  // snowy taiga mountains
    {163, {Ground::Land, 100, 30}}, // shattered savanna
    {164, {Ground::Land, 105, 30}}, // shattered savanna plateau
};

// Profiles by biome id; an id the table does not name gets the default.
const Profile& profileOf(int id)
{
    static const std::array<Profile, 256> byId = [] {
        std::array<Profile, 256> table{};
        for (const auto& row : Profiles)
            table[size_t(row.id)] = row.profile;
        return table;
    }();
    static const Profile other;
    return (id >= 0 && id < int(byId.size())) ? byId[size_t(id)] : other;
}

NoiseParameters reliefOctaves()
{
    NoiseParameters p;
    p.firstOctave = -6;
    p.amplitudes = {1.0, 0.6, 0.4, 0.25};
    return p;
}

} // namespace

LegacyHeights::LegacyHeights(quint64 seed)
    : m_relief(NormalNoise::forWorldSeed(seed, QStringLiteral("seedmap:legacy/relief"), reliefOctaves()))
{
}

void LegacyHeights::fill(const int* biomes, int qx, int qz, int w, int h, float* heights) const
{
    if (w <= 0 || h <= 0)
        return;
    const int gw = w + 2 * Margin;
    const int gh = h + 2 * Margin;
    std::vector<float> raw(size_t(gw) * size_t(gh));
    for (int j = 0; j < gh; ++j) {
        for (int i = 0; i < gw; ++i) {
            const size_t at = size_t(j) * size_t(gw) + size_t(i);
            const Profile& p = profileOf(biomes[at]);
            const double shift = std::clamp(m_relief.sample(qx - Margin + i, 0.0, qz - Margin + j), -1.0, 1.0);
            raw[at] = p.base + p.variation * float(shift);
        }
    }
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const size_t centre = size_t(j + Margin) * size_t(gw) + size_t(i + Margin);
            float sum = 0.0f;
            float weights = 0.0f;
            for (int kz = 0; kz < 3; ++kz) {
                for (int kx = 0; kx < 3; ++kx) {
                    const float neighbour = raw[size_t(j + kz) * size_t(gw) + size_t(i + kx)];
                    const float weight = Kernel[kz][kx] * (neighbour > raw[centre] ? HigherNeighbourShare : 1.0f);
                    sum += weight * neighbour;
                    weights += weight;
                }
            }
            float height = sum / weights;
            switch (profileOf(biomes[centre]).ground) {
            case Ground::Sea:
                height = std::min(height, SeaSurface - WaterDepth);
                break;
            case Ground::River:
                height = std::clamp(height, SeaSurface - RiverDepth, SeaSurface - WaterDepth);
                break;
            case Ground::Land:
                height = std::max(height, SeaSurface);
                break;
            }
            heights[size_t(j) * size_t(w) + size_t(i)] = std::clamp(height, 0.0f, 255.0f);
        }
    }
}

} // namespace worldgen
