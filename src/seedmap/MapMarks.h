#pragma once

#include "app/Config.h"

#include <QList>
#include <QVector>

// The seed map's marks as the page sees them: the settings keep every mark of
// every seed and dimension in one list; a view shows those of its own seed
// and dimension, addressed by their position among them.
namespace SeedMap {

// Copies of the marks of seed and dim, in their stored order.
QList<MapMark> marksOf(const QList<MapMark>& marks, quint64 seed, int dim);
// The position in marks of the n-th (from 0) mark of seed and dim; −1 when there is none or n < 0.
int markPosition(const QList<MapMark>& marks, quint64 seed, int dim, int n);
// The height a mark's teleport command uses: the first surface height truncated toward zero
// plus 2, kept within −60 … 318 in the overworld and 2 … 126 elsewhere; without a height,
// 80 in the overworld, 64 in the nether and 70 in the end.
int markTeleportY(int dim, const QVector<float>& heights);
// The developer's three sample marks of seed in the overworld around (centreX, centreZ).
QList<MapMark> sampleMarks(quint64 seed, int centreX, int centreZ);

} // namespace SeedMap
