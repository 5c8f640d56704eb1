#pragma once

#include <QtGlobal>

class QString;

namespace worldgen {

// Stafford's variant 13 of the SplitMix64 finaliser: every input bit reaches
// every output bit.
quint64 mix13(quint64 z);

// Xoroshiro128++ with the 64 → 128-bit seed upgrade of the 1.18+ generator.
// A plain value: forks are new values and never touch their parent again.
class Xoroshiro
{
public:
    // From a 64-bit world seed (scrambled and mixed into 128 bits).
    explicit Xoroshiro(qint64 seed = 0);
    // From a raw state; (0, 0) is replaced by a fixed non-zero state.
    static Xoroshiro fromState(quint64 lo, quint64 hi);

    qint64 nextLong();
    // The low 32 bits of nextLong.
    qint32 nextInt() { return qint32(quint32(quint64(nextLong()))); }
    // Uniform in [0, bound); a bound ≤ 0 answers 0.
    qint32 nextInt(qint32 bound);
    float nextFloat();
    double nextDouble();

    // A new generator whose state is the next two draws of this one.
    Xoroshiro fork();
    // Takes two draws for a positional fork, from which named generators are made.
    class Positional;
    Positional forkPositional();

    quint64 lo() const { return m_lo; }
    quint64 hi() const { return m_hi; }

private:
    Xoroshiro(quint64 lo, quint64 hi) : m_lo(lo), m_hi(hi) {}

    quint64 m_lo = 0;
    quint64 m_hi = 0;
};

// Seeds generators by name: each is the fork's state XOR the MD5 of the UTF-8 name.
class Xoroshiro::Positional
{
public:
    Positional(quint64 lo, quint64 hi) : m_lo(lo), m_hi(hi) {}
    Xoroshiro fromHashOf(const QString& name) const;

private:
    quint64 m_lo;
    quint64 m_hi;
};

} // namespace worldgen
