#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector>

// The game's leather dye rule, the forward mix and the backward search of the dye calculator.

// One of the 16 dyes: the id dyeColor() knows it by, its Chinese name and its colour.
struct DyeInfo
{
    QString id;
    QString name;
    QColor color;
};

// The 16 dyes in the calculator's order; a dye's index in it is its number everywhere.
const QVector<DyeInfo>& dyeTable();
// The colour of undyed leather, #A06540.
QColor undyedLeatherColor();

// The colour leather takes from the dyes (indexes into dyeTable()), in the game's rule:
// the average scaled so that its strongest channel is the mean of the dyes' strongest ones.
QColor mixDyeColors(const QVector<int>& dyes);
// A weighted RGB distance: equal colours 0, black against white about 347.7.
double colorDistance(const QColor& a, const QColor& b);

// One result of the backward search.
struct DyeCombination
{
    QVector<int> dyes; // ascending, one to three
    QColor color;
    double distance = 0;
};

// Every set of one, two or three different dyes, depth-first in ascending order:
// [0], [0,1], [0,1,2] … [0,1,15], [0,2] …; 696 in all.
QVector<QVector<int>> dyeCombinations();
// Every combination with its mixed colour and distance to target, nearest first.
QVector<DyeCombination> closestDyeCombinations(const QColor& target);
// The colour the target text names (trimmed: "#RRGGBB" or a colour word), else white #F9FFFE.
QColor dyeSearchTarget(const QString& text);

// The picture recoloured to hue (negative: 0) and saturation, each visible pixel's value
// taken from its own brightness times value; transparent pixels stay as they are.
QImage tintImage(const QImage& source, double value, double hue, double saturation);
