#pragma once

#include "seedmap/worldgen/Xoroshiro.h"

#include <array>

namespace worldgen {

// The hashes that pick the gradients at the eight corners of one lattice
// cell, kept by a sampler per octave: neighbouring 1:4 cells
// mostly fall into the same lattice cell, and then the permutation lookups
// can be skipped. Answers are those of an uncached sample.
struct LatticeCell
{
    int key = -1; // the cell's lattice coordinates modulo 256, packed; −1: none yet
    std::array<quint8, 8> gradients{};
};

// Perlin's improved gradient noise (his 2002 reference) over a random origin
// and a shuffled 256-entry permutation. Zero at every lattice point, smooth
// across cells, within about ±1.04.
class ImprovedNoise
{
public:
    // Draws the origin and the permutation from `random`.
    explicit ImprovedNoise(Xoroshiro& random);

    double sample(double x, double y, double z) const;
    // The same value; `cell` is the caller's cache of the last lattice cell.
    double sample(double x, double y, double z, LatticeCell* cell) const;
    // Where the lattice sits: sample() is 0 at origin − (integers).
    const std::array<double, 3>& origin() const { return m_origin; }

private:
    int hash(int i) const { return m_permutation[i & 255]; }

    std::array<double, 3> m_origin{};
    std::array<quint8, 256> m_permutation{};
};

} // namespace worldgen
