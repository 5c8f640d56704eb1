#include "seedmap/worldgen/NormalNoise.h"

#include "seedmap/worldgen/NoiseChoices.h"

#include <QVarLengthArray>

namespace worldgen {

namespace {

int octaveSpan(const NoiseParameters& parameters)
{
    int first = -1;
    int last = -1;
    for (int i = 0; i < parameters.amplitudes.size(); ++i) {
        if (parameters.amplitudes.at(i) != 0.0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first < 0 ? 0 : last - first;
}

} // namespace

NormalNoise::NormalNoise(Xoroshiro& random, const NoiseParameters& parameters)
    : m_first(random, parameters), m_second(random, parameters),
      m_valueFactor(noisechoice::normalValueFactor(octaveSpan(parameters)))
{
}

NormalNoise NormalNoise::forWorld(const Xoroshiro::Positional& world, const QString& id,
                                  const NoiseParameters& parameters)
{
    Xoroshiro random = world.fromHashOf(noisechoice::noiseSeedName(id));
    return NormalNoise(random, parameters);
}

NormalNoise NormalNoise::forWorldSeed(quint64 seed, const QString& id, const NoiseParameters& parameters)
{
    Xoroshiro world{qint64(seed)};
    return forWorld(world.forkPositional(), id, parameters);
}

double NormalNoise::sample(double x, double y, double z) const
{
    QVarLengthArray<LatticeCell, 32> cells(latticeCellCount());
    return sample(x, y, z, cells.data());
}

double NormalNoise::sample(double x, double y, double z, LatticeCell* cells) const
{
    constexpr double k = noisechoice::SecondSumInputFactor;
    return (m_first.sample(x, y, z, cells) + m_second.sample(x * k, y * k, z * k, cells + m_first.octaveCount())) *
           m_valueFactor;
}

double NormalNoise::maxValue() const
{
    return (m_first.maxValue() + m_second.maxValue()) * m_valueFactor;
}

} // namespace worldgen
