#pragma once

#include "seedmap/worldgen/OctaveNoise.h"

namespace worldgen {

// The game's "normal" noise: two independently seeded octave sums of the same
// parameters, the second read at a slightly scaled position, added and scaled
// so that values spread over about −1 … 1.
class NormalNoise
{
public:
    // Seeds both sums from `random`, one after the other.
    NormalNoise(Xoroshiro& random, const NoiseParameters& parameters);
    // The noise `id` of a world: its generator is the world's positional fork
    // hashed with the id.
    static NormalNoise forWorld(const Xoroshiro::Positional& world, const QString& id,
                                const NoiseParameters& parameters);
    // The same from the world seed itself, for the layer's own noises.
    static NormalNoise forWorldSeed(quint64 seed, const QString& id, const NoiseParameters& parameters);

    double sample(double x, double y, double z) const;
    // The same value; `cells` is the caller's cache, latticeCellCount() long.
    double sample(double x, double y, double z, LatticeCell* cells) const;
    int latticeCellCount() const { return m_first.octaveCount() + m_second.octaveCount(); }
    // No sample exceeds this in magnitude.
    double maxValue() const;

private:
    OctaveNoise m_first;
    OctaveNoise m_second;
    double m_valueFactor;
};

} // namespace worldgen
