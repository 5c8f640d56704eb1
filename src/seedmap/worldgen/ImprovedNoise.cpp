#include "seedmap/worldgen/ImprovedNoise.h"

#include "seedmap/worldgen/NoiseChoices.h"

#include <cmath>

namespace worldgen {

namespace {

double fade(double t)
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

// The twelve cube-edge gradients (four repeated) picked by the low four bits,
// as a table: a dot product with 0 and ±1 is exact, and cheaper than branches.
constexpr double Gradients[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                     {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                     {1, 1, 0},  {0, -1, 1},  {-1, 1, 0}, {0, -1, -1}};

inline double grad(int hash, double x, double y, double z)
{
    const double* g = Gradients[hash & 15];
    return g[0] * x + g[1] * y + g[2] * z;
}

// ⌊value⌋ as an integer, exactly std::floor's: truncation is exact for every
// value that fits, and one step down mends the negative non-integers.
inline qint64 floorToInt(double value)
{
    constexpr double Fits = 9.0e18;
    if (!(value > -Fits && value < Fits))
        return qint64(std::floor(value));
    const qint64 truncated = qint64(value);
    return double(truncated) > value ? truncated - 1 : truncated;
}

} // namespace

ImprovedNoise::ImprovedNoise(Xoroshiro& random)
{
    noisechoice::drawLattice(random, &m_origin, &m_permutation);
}

double ImprovedNoise::sample(double x, double y, double z) const
{
    LatticeCell cell;
    return sample(x, y, z, &cell);
}

double ImprovedNoise::sample(double x, double y, double z, LatticeCell* cell) const
{
    x += m_origin[0];
    y += m_origin[1];
    z += m_origin[2];
    const qint64 ix = floorToInt(x);
    const qint64 iy = floorToInt(y);
    const qint64 iz = floorToInt(z);
    const int X = int(ix & 255);
    const int Y = int(iy & 255);
    const int Z = int(iz & 255);
    const int key = X | Y << 8 | Z << 16;
    if (cell->key != key) {
        const int A = hash(X) + Y;
        const int AA = hash(A) + Z;
        const int AB = hash(A + 1) + Z;
        const int B = hash(X + 1) + Y;
        const int BA = hash(B) + Z;
        const int BB = hash(B + 1) + Z;
        cell->key = key;
        cell->gradients = {quint8(hash(AA)),     quint8(hash(BA)),     quint8(hash(AB)),     quint8(hash(BB)),
                           quint8(hash(AA + 1)), quint8(hash(BA + 1)), quint8(hash(AB + 1)), quint8(hash(BB + 1))};
    }
    const std::array<quint8, 8>& g = cell->gradients;
    x -= double(ix);
    y -= double(iy);
    z -= double(iz);
    const double u = fade(x);
    const double v = fade(y);
    const double w = fade(z);
    return lerp(w,
                lerp(v, lerp(u, grad(g[0], x, y, z), grad(g[1], x - 1, y, z)),
                     lerp(u, grad(g[2], x, y - 1, z), grad(g[3], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(g[4], x, y, z - 1), grad(g[5], x - 1, y, z - 1)),
                     lerp(u, grad(g[6], x, y - 1, z - 1), grad(g[7], x - 1, y - 1, z - 1))));
}

} // namespace worldgen
