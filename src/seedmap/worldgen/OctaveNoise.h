#pragma once

#include "seedmap/worldgen/ImprovedNoise.h"

#include <QVector>

#include <vector>

class QJsonObject;
class QString;

namespace worldgen {

// A noise file: the first octave's number (its frequency is 2^firstOctave)
// and one amplitude per octave from there up; a zero skips its octave.
struct NoiseParameters
{
    int firstOctave = 0;
    QVector<double> amplitudes;

    // Reads {"firstOctave": int, "amplitudes": [...]}; false with a reason
    // naming `id` when a field is missing or no amplitude is non-zero.
    static bool fromJson(const QJsonObject& json, const QString& id, NoiseParameters* out, QString* error);
};

// A sum of gradient noises, one per non-zero amplitude, each octave twice the
// frequency and half the weight of the one before.
class OctaveNoise
{
public:
    // Seeds every octave from a positional fork of `random`.
    OctaveNoise(Xoroshiro& random, const NoiseParameters& parameters);

    double sample(double x, double y, double z) const;
    // The same value; `cells` is the caller's cache, one per octave.
    double sample(double x, double y, double z, LatticeCell* cells) const;
    int octaveCount() const { return int(m_octaves.size()); }
    // No sample exceeds this in magnitude.
    double maxValue() const;

private:
    struct Octave
    {
        ImprovedNoise noise;
        double scale; // the amplitude times the octave's weight
        double inputFactor;
    };

    std::vector<Octave> m_octaves;
};

} // namespace worldgen
