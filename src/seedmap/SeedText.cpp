#include "seedmap/SeedText.h"

namespace SeedMap {

namespace {

// An optional sign followed by decimal digits only.
bool isDecimalInteger(const QString& text)
{
    int start = (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (start >= text.size())
        return false;
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Java's String.hashCode over UTF-16 code units, wrapping at 32 bits.
qint32 javaStringHash(const QString& text)
{
    quint32 hash = 0;
    for (const QChar unit : text)
        hash = 31 * hash + unit.unicode();
    return qint32(hash);
}

} // namespace

qint64 parseSeed(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    if (isDecimalInteger(trimmed)) {
        bool inRange = false;
        const qint64 value = trimmed.toLongLong(&inRange, 10);
        if (inRange)
            return value;
    }
    return javaStringHash(trimmed);
}

QString seedText(quint64 seed)
{
    return QString::number(seed);
}

QString teleportCommand(int dimension, int x, int y, int z)
{
    QString form = QStringLiteral("/tp @s %1 %2 %3");
    if (dimension == -1)
        form = QStringLiteral("/execute in minecraft:the_nether run tp @s %1 %2 %3");
    else if (dimension == 1)
        form = QStringLiteral("/execute in minecraft:the_end run tp @s %1 %2 %3");
    return form.arg(x).arg(y).arg(z);
}

QString portalCounterpart(int dimension, int x, int z)
{
    // Truncated toward zero: overworld −7 lies at nether 0.
    if (dimension == 0)
        return QStringLiteral("　·　下界对应 (%1, %2)").arg(x / 8).arg(z / 8);
    if (dimension == -1)
        return QStringLiteral("　·　主世界对应 (%1, %2)").arg(qint64(x) * 8).arg(qint64(z) * 8);
    return QString();
}

} // namespace SeedMap
