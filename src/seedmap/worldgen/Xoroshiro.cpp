#include "seedmap/worldgen/Xoroshiro.h"

#include <QCryptographicHash>
#include <QString>

namespace worldgen {

namespace {

constexpr quint64 GoldenRatio = 0x9E3779B97F4A7C15ULL;
constexpr quint64 SilverRatio = 0x6A09E667F3BCC909ULL;

quint64 rotl(quint64 x, int k)
{
    return (x << k) | (x >> (64 - k));
}

quint64 bigEndian64(const char* bytes)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

} // namespace

quint64 mix13(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

Xoroshiro::Xoroshiro(qint64 seed)
{
    const quint64 lo = quint64(seed) ^ SilverRatio;
    *this = fromState(mix13(lo), mix13(lo + GoldenRatio));
}

Xoroshiro Xoroshiro::fromState(quint64 lo, quint64 hi)
{
    // The all-zero state would only ever give zeros.
    if (lo == 0 && hi == 0)
        return Xoroshiro(GoldenRatio, SilverRatio);
    return Xoroshiro(lo, hi);
}

qint64 Xoroshiro::nextLong()
{
    const quint64 lo = m_lo;
    quint64 hi = m_hi;
    const quint64 result = rotl(lo + hi, 17) + lo;
    hi ^= lo;
    m_lo = rotl(lo, 49) ^ hi ^ (hi << 21);
    m_hi = rotl(hi, 28);
    return qint64(result);
}

// No public source defines the bounded and floating draws of this generator;
// these are our choices, kept here alone: the bound by a 64-bit multiply of an
// unsigned 32-bit draw (rejecting the incomplete last run), the floats from
// the top 24 and 53 bits of a draw. nextInt(bound) and nextDouble are pinned by
// the game's climate values (every row of vectors/overworld-*.csv), which
// depend on them through the gradient noises' origins and permutations.
qint32 Xoroshiro::nextInt(qint32 bound)
{
    if (bound <= 0)
        return 0;
    const quint64 range = quint64(quint32(bound));
    const quint64 threshold = (quint64(1) << 32) % range;
    quint64 product;
    do {
        product = quint64(quint32(nextInt())) * range;
    } while (quint32(product) < threshold);
    return qint32(product >> 32);
}

float Xoroshiro::nextFloat()
{
    return float(quint64(nextLong()) >> 40) * (1.0f / float(1 << 24));
}

double Xoroshiro::nextDouble()
{
    return double(quint64(nextLong()) >> 11) * (1.0 / double(quint64(1) << 53));
}

Xoroshiro Xoroshiro::fork()
{
    const quint64 lo = quint64(nextLong());
    const quint64 hi = quint64(nextLong());
    return fromState(lo, hi);
}

Xoroshiro::Positional Xoroshiro::forkPositional()
{
    const quint64 lo = quint64(nextLong());
    const quint64 hi = quint64(nextLong());
    return Positional(lo, hi);
}

Xoroshiro Xoroshiro::Positional::fromHashOf(const QString& name) const
{
    const QByteArray md5 = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    return fromState(bigEndian64(md5.constData()) ^ m_lo, bigEndian64(md5.constData() + 8) ^ m_hi);
}

} // namespace worldgen
