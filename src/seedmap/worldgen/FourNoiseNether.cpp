#include "seedmap/worldgen/FourNoiseNether.h"

#include "seedmap/worldgen/ReleaseData.h"

namespace worldgen {

namespace {

// Each noise: first octave −7, two octaves of weight 1.
NoiseParameters netherNoise()
{
    NoiseParameters p;
    p.firstOctave = -7;
    p.amplitudes = {1.0, 1.0};
    return p;
}

// Our choice: each noise hangs off the world seed's positional fork by a name
// of ours, as the 1.18 noises do by their ids.
NormalNoise seeded(quint64 seed, const char* name)
{
    return NormalNoise::forWorldSeed(seed, QLatin1String(name), netherNoise());
}

BiomeParameters point(const char* biome, double temperature, double humidity, double offset)
{
    BiomeParameters p;
    p.biome = QLatin1String(biome);
    p.temperature = {temperature, temperature};
    p.humidity = {humidity, humidity};
    p.offset = offset;
    return p;
}

} // namespace

FourNoiseNether::FourNoiseNether(quint64 seed)
    : m_temperature(seeded(seed, "seedmap:nether/temperature")), m_humidity(seeded(seed, "seedmap:nether/humidity")),
      m_altitude(seeded(seed, "seedmap:nether/altitude")), m_weirdness(seeded(seed, "seedmap:nether/weirdness"))
{
}

ClimateSample FourNoiseNether::climate(int qx, int qz) const
{
    ClimateSample c;
    c.temperature = m_temperature.sample(qx, 0.0, qz);
    c.humidity = m_humidity.sample(qx, 0.0, qz);
    c.continentalness = m_altitude.sample(qx, 0.0, qz);
    c.weirdness = m_weirdness.sample(qx, 0.0, qz);
    return c;
}

const ClimateIndex& FourNoiseNether::points()
{
    // Altitude and weirdness are 0 at all five.
    static const ClimateIndex index(
        {point("minecraft:nether_wastes", 0.0, 0.0, 0.0), point("minecraft:soul_sand_valley", 0.0, -0.5, 0.0),
         point("minecraft:crimson_forest", 0.4, 0.0, 0.0), point("minecraft:warped_forest", 0.0, 0.5, 0.375),
         point("minecraft:basalt_deltas", -0.5, 0.0, 0.175)});
    return index;
}

} // namespace worldgen
