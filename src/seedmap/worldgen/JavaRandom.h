#pragma once

#include <QtGlobal>

namespace worldgen {

// java.util.Random as the Java SE documentation specifies it: a 48-bit linear
// congruential generator. A plain value: copy it to branch a sequence.
class JavaRandom
{
public:
    explicit JavaRandom(qint64 seed = 0) { setSeed(seed); }

    // Scrambles the seed as Random.setSeed does; only its low 48 bits matter.
    void setSeed(qint64 seed);
    // Takes `state` as it stands, without the scramble (its low 48 bits), for
    // sequences that start from an already mixed state.
    void setState(quint64 state);
    // The top `bits` (1…32) of the next state, as a signed 32-bit value.
    qint32 next(int bits);

    qint32 nextInt() { return next(32); }
    // Uniform in [0, bound); a bound ≤ 0 (an error in Java) answers 0.
    qint32 nextInt(qint32 bound);
    qint64 nextLong();
    float nextFloat();
    double nextDouble();
    // Advances the state by n draws of next() in O(log n).
    void skip(qint64 n);

    quint64 state() const { return m_state; }

private:
    quint64 m_state = 0;
};

} // namespace worldgen
