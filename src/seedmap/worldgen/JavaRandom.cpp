#include "seedmap/worldgen/JavaRandom.h"

namespace worldgen {

namespace {

constexpr quint64 Multiplier = 0x5DEECE66DULL;
constexpr quint64 Addend = 0xBULL;
constexpr quint64 Mask = (quint64(1) << 48) - 1;

} // namespace

void JavaRandom::setSeed(qint64 seed)
{
    m_state = (quint64(seed) ^ Multiplier) & Mask;
}

void JavaRandom::setState(quint64 state)
{
    m_state = state & Mask;
}

qint32 JavaRandom::next(int bits)
{
    m_state = (m_state * Multiplier + Addend) & Mask;
    return qint32(quint32(m_state >> (48 - bits)));
}

qint32 JavaRandom::nextInt(qint32 bound)
{
    if (bound <= 0)
        return 0;
    if ((bound & -bound) == bound)
        return qint32((qint64(bound) * qint64(next(31))) >> 31);
    qint32 bits;
    qint32 value;
    do {
        bits = next(31);
        value = bits % bound;
        // Rejects the last, incomplete run of values; the sum wraps as a Java int does.
    } while (qint32(quint32(bits) - quint32(value) + quint32(bound - 1)) < 0);
    return value;
}

qint64 JavaRandom::nextLong()
{
    const qint64 high = next(32);
    const qint64 low = next(32);
    return qint64(quint64(high) << 32) + low;
}

float JavaRandom::nextFloat()
{
    return float(next(24)) / float(1 << 24);
}

double JavaRandom::nextDouble()
{
    const qint64 high = next(26);
    const qint64 low = next(27);
    return double((high << 27) + low) * (1.0 / double(qint64(1) << 53));
}

void JavaRandom::skip(qint64 n)
{
    // Composes the affine step x → a·x + c with itself by repeated squaring.
    quint64 a = Multiplier;
    quint64 c = Addend;
    quint64 totalA = 1;
    quint64 totalC = 0;
    for (quint64 k = quint64(n); k > 0; k >>= 1) {
        if (k & 1) {
            totalA = (totalA * a) & Mask;
            totalC = (totalC * a + c) & Mask;
        }
        c = ((a + 1) * c) & Mask;
        a = (a * a) & Mask;
    }
    m_state = (m_state * totalA + totalC) & Mask;
}

} // namespace worldgen
