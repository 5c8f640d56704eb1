/*
 * Scales byte sizes and counts down to a short number with a unit; values below the first unit
 * step, negative ones included, are printed unscaled.
 */
#include "app/Format.h"

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    // The bound of 4 keeps unit inside the five names. 1536 is divided once and gives "1.5 KB";
    // 2048 TB is divided no further.
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    // The number of decimals is chosen before rounding, so 99.99 KB shows as "100.0 KB".
    const int decimals = value < 100.0 ? 1 : 0;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString formatCount(qint64 count)
{
    if (count >= 100000000)
        return QString::number(double(count) / 100000000.0, 'f', 1) + QStringLiteral("亿");
    if (count >= 10000)
        return QString::number(double(count) / 10000.0, 'f', 1) + QStringLiteral("万");
    return QString::number(count);
}
