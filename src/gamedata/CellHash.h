#pragma once

#include <QtGlobal>

// The position hash behind every grid-made scene: a cell's value depends only on
// the seed, its grid coordinates and a salt, so a seed shows the same veins under
// every centre. The pieces are inline so that grid walkers can work out a
// coordinate's product once per layer or row instead of once per cell.

namespace cellhash {

constexpr quint64 kSeedOffset = 0x9e3779b97f4a7c15ULL;
constexpr quint64 kMulX = 0xc2b2ae3d27d4eb4fULL;
constexpr quint64 kMulY = 0x165667b19e3779f9ULL;
constexpr quint64 kMulZ = 0x85ebca77c2b2ae63ULL;
constexpr quint64 kMulSalt = 0x27d4eb2f165667c5ULL;

inline quint64 seedTerm(quint64 seed)
{
    return seed + kSeedOffset;
}

// The coordinate moved by 4096 as an unsigned 32-bit value (wrapping, never
// overflowing a signed int), widened and multiplied modulo 2^64.
inline quint64 axisTerm(int coordinate, quint64 multiplier)
{
    return quint64(quint32(coordinate) + 4096u) * multiplier;
}

// The salt widened with its sign.
inline quint64 saltTerm(int salt)
{
    return quint64(qint64(salt)) * kMulSalt;
}

// Finalises the mixed terms into one of 2^20 evenly spaced values in [0, 1).
inline double finish(quint64 h)
{
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return double(h & 0xFFFFFu) / double(1u << 20);
}

} // namespace cellhash

// A value in [0, 1), a multiple of 2^−20, fixed by its arguments.
double cellRandom(quint64 seed, int x, int y, int z, int salt);
// True when cellRandom of the same arguments is below p.
bool cellChance(quint64 seed, int x, int y, int z, int salt, double p);
