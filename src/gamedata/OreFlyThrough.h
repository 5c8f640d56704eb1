#pragma once

#include <QString>

// The choices and texts of the ore fly-through dialog, apart from its widgets.
namespace oreFlyThrough {

// Scene modes besides the structure type numbers: pure ore veins, and a kind picked from the location.
constexpr int kPureVeins = -999;
constexpr int kRandomKind = -1;

// The structure kind the random mode shows for a seed and centre: the same at one
// place every time, another elsewhere.
int randomStructureType(quint64 seed, int centerX, int centerZ);
// Whether the legend lists a block id as an ore.
bool isOreId(const QString& id);

// The title line, the scene line and the block-count line of a scene.
QString titleText(int dimension, int mode);
QString infoText(quint64 seed, int centerX, int centerZ);
QString countText(int blockCount);
// The status lines of a hovered and of a clicked block.
QString hoverText(const QString& name, const QString& id, int wx, int wy, int wz);
QString selectedText(const QString& name, const QString& id, int wx, int wy, int wz);

} // namespace oreFlyThrough
