#pragma once

#include "seedmap/worldgen/ClimateIndex.h"
#include "seedmap/worldgen/NormalNoise.h"

namespace worldgen {

// The nether of 1.16 and 1.17: its five biomes placed by four noises
// (temperature, humidity, altitude, weirdness) before the release data
// describes them. The five points are the game's; how the noises are seeded
// is the layer's own choice, so these maps are an approximation.
class FourNoiseNether
{
public:
    explicit FourNoiseNether(quint64 seed);

    // The climate of the 1:4 column (qx, qz); altitude stands in the
    // continentalness slot, erosion and depth stay 0.
    ClimateSample climate(int qx, int qz) const;
    // The five points, for the biome search.
    static const ClimateIndex& points();

private:
    NormalNoise m_temperature;
    NormalNoise m_humidity;
    NormalNoise m_altitude;
    NormalNoise m_weirdness;
};

} // namespace worldgen
