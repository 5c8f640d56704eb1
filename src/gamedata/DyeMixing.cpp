/*
 * Mixes dye indexes into a leather colour, ranks dye sets by how near they come to a wanted
 * colour, and recolours pictures. Indexes into dyeTable() link the parts: dyeCombinations() builds
 * the sets, mixDyeColors() looks up each index, and closestDyeCombinations() sorts the mixes by
 * colorDistance(). Only the dye table is kept between calls. tintImage() stands apart and takes
 * its HSV numbers from the caller.
 */
#include "gamedata/DyeMixing.h"

#include "gamedata/AssetStore.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

DyeInfo dye(const char* id, const char* name)
{
    const QString key = QString::fromLatin1(id);
    return {key, QString::fromUtf8(name), dyeColor(key)};
}

int roundedChannel(double average)
{
    // Halves round up, so 127.5 gives 128.
    return qBound(0, int(std::trunc(average + 0.5)), 255);
}

} // namespace

const QVector<DyeInfo>& dyeTable()
{
    // Built on the first call, so dyeColor() does not run at program start for it. White has to
    // stay first, because dyeSearchTarget() falls back to the first entry.
    static const QVector<DyeInfo> table = {
        dye("white", "白色"),   dye("light_gray", "淡灰"), dye("gray", "灰色"),       dye("black", "黑色"),
        dye("brown", "棕色"),   dye("red", "红色"),        dye("orange", "橙色"),     dye("yellow", "黄色"),
        dye("lime", "黄绿"),    dye("green", "绿色"),      dye("cyan", "青色"),       dye("light_blue", "淡蓝"),
        dye("blue", "蓝色"),    dye("purple", "紫色"),     dye("magenta", "品红"),    dye("pink", "粉色"),
    };
    return table;
}

QColor undyedLeatherColor()
{
    return QColor(0xA0, 0x65, 0x40);
}

QColor mixDyeColors(const QVector<int>& dyes)
{
    if (dyes.isEmpty())
        return undyedLeatherColor();
    double red = 0;
    double green = 0;
    double blue = 0;
    double strongest = 0;
    for (int index : dyes) {
        const QColor colour = dyeTable().at(index).color;
        red += colour.red();
        green += colour.green();
        blue += colour.blue();
        strongest += std::max({colour.red(), colour.green(), colour.blue()});
    }
    const double n = dyes.size();
    double averages[] = {red / n, green / n, blue / n};
    const double peak = std::max({averages[0], averages[1], averages[2]});
    // An all-black mix skips the scaling, which would divide by zero. Dyes (200,0,0) and (0,100,0)
    // average to (100,50,0) with a mean strongest channel of 150, so the factor 1.5 gives
    // (150,75,0).
    if (peak > 0.5) {
        const double factor = (strongest / n) / peak;
        for (double& average : averages)
            average *= factor;
    }
    return QColor(roundedChannel(averages[0]), roundedChannel(averages[1]), roundedChannel(averages[2]));
}

double colorDistance(const QColor& a, const QColor& b)
{
    const double dr = a.red() - b.red();
    const double dg = a.green() - b.green();
    const double db = a.blue() - b.blue();
    // Green weighs most: a gap of 11 in green alone gives 22 / 2.2 = 10, in red alone about 7.1.
    return std::sqrt(2 * dr * dr + 4 * dg * dg + 3 * db * db) / 2.2;
}

QVector<QVector<int>> dyeCombinations()
{
    const int count = dyeTable().size();
    QVector<QVector<int>> all;
    for (int i = 0; i < count; ++i) {
        all.append(QVector<int>{i});
        for (int j = i + 1; j < count; ++j) {
            all.append({i, j});
            for (int k = j + 1; k < count; ++k)
                all.append({i, j, k});
        }
    }
    return all;
}

QVector<DyeCombination> closestDyeCombinations(const QColor& target)
{
    QVector<DyeCombination> results;
    for (const QVector<int>& dyes : dyeCombinations()) {
        const QColor colour = mixDyeColors(dyes);
        results.append({dyes, colour, colorDistance(colour, target)});
    }
    // Stable, so equal distances keep the order of dyeCombinations(), where [0] comes before
    // [0,1].
    std::stable_sort(results.begin(), results.end(),
                     [](const DyeCombination& a, const DyeCombination& b) { return a.distance < b.distance; });
    return results;
}

QColor dyeSearchTarget(const QString& text)
{
    const QColor named(text.trimmed());
    return named.isValid() ? named : dyeTable().first().color;
}

QImage tintImage(const QImage& source, double value, double hue, double saturation)
{
    // The conversion works on a copy, and ARGB32 lets each scan line be read as unpremultiplied
    // QRgb values.
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    const double shownHue = hue < 0 ? 0 : hue;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) == 0)
                continue;
            const double lightness = (0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel)) / 255.0;
            // The 0.35 offset keeps dark pixels visible: with value 0.8, black becomes 0.28 and
            // white 0.92.
            const double shownValue = qBound(0.0, (lightness * 0.8 + 0.35) * value, 1.0);
            line[x] = QColor::fromHsvF(shownHue, saturation, shownValue, qAlpha(pixel) / 255.0).rgba();
        }
    }
    return out;
}
