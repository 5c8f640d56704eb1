#include "seedmap/worldgen/OctaveNoise.h"

#include "seedmap/worldgen/NoiseChoices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVarLengthArray>

#include <cmath>

namespace worldgen {

namespace {

// Gradient noise stays within this; checked over a dense grid by the tests.
constexpr double ImprovedNoiseBound = 1.04;

// Exactly value − round(value / wrap) · wrap; values well inside the wrap,
// all there are near the map's origin, come back unchanged without the floor.
double wrap(double value)
{
    constexpr double Inside = noisechoice::OctaveInputWrap / 4;
    if (value > -Inside && value < Inside)
        return value;
    return value - std::floor(value / noisechoice::OctaveInputWrap + 0.5) * noisechoice::OctaveInputWrap;
}

} // namespace

bool NoiseParameters::fromJson(const QJsonObject& json, const QString& id, NoiseParameters* out, QString* error)
{
    const QJsonValue first = json.value(QStringLiteral("firstOctave"));
    const QJsonArray amplitudes = json.value(QStringLiteral("amplitudes")).toArray();
    bool anyNonZero = false;
    for (const QJsonValue& a : amplitudes)
        anyNonZero = anyNonZero || (a.isDouble() && a.toDouble() != 0.0);
    if (!first.isDouble() || !anyNonZero || amplitudes.size() > 62) {
        if (error)
            *error = QStringLiteral("噪声 %1 的 firstOctave 或 amplitudes 无效").arg(id);
        return false;
    }
    out->firstOctave = first.toInt();
    out->amplitudes.clear();
    for (const QJsonValue& a : amplitudes)
        out->amplitudes.append(a.toDouble());
    return true;
}

OctaveNoise::OctaveNoise(Xoroshiro& random, const NoiseParameters& parameters)
{
    const Xoroshiro::Positional octaves = random.forkPositional();
    const int count = parameters.amplitudes.size();
    double inputFactor = std::ldexp(1.0, parameters.firstOctave);
    double weight = noisechoice::lowestOctaveWeight(count);
    for (int i = 0; i < count; ++i) {
        const double amplitude = parameters.amplitudes.at(i);
        if (amplitude != 0.0) {
            Xoroshiro octaveRandom = octaves.fromHashOf(noisechoice::octaveSeedName(parameters.firstOctave + i));
            m_octaves.push_back(Octave{ImprovedNoise(octaveRandom), amplitude * weight, inputFactor});
        }
        inputFactor *= 2.0;
        weight /= 2.0;
    }
}

double OctaveNoise::sample(double x, double y, double z) const
{
    QVarLengthArray<LatticeCell, 16> cells(octaveCount());
    return sample(x, y, z, cells.data());
}

double OctaveNoise::sample(double x, double y, double z, LatticeCell* cells) const
{
    double sum = 0.0;
    for (const Octave& o : m_octaves)
        sum += o.scale *
               o.noise.sample(wrap(x * o.inputFactor), wrap(y * o.inputFactor), wrap(z * o.inputFactor), cells++);
    return sum;
}

double OctaveNoise::maxValue() const
{
    double bound = 0.0;
    for (const Octave& o : m_octaves)
        bound += std::abs(o.scale) * ImprovedNoiseBound;
    return bound;
}

} // namespace worldgen
