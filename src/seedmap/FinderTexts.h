#pragma once

#include "seedmap/MapResult.h"
#include "seedmap/SeedMapTables.h"

#include <QString>

// What the structure finder shows, decided without widgets.
namespace structureFinder {

// The most hits one search lists.
constexpr int MaxHits = 120;

// "结构定位 · 主世界", with "下界" for −1, "末地" for 1 and the overworld for every other code.
QString titleText(int dim);
// The line above the controls: the centre and the seed (unsigned decimal).
QString headerText(int centreX, int centreZ, quint64 seed);
// A kind picker row: the kind's name, marked when the kind is dense.
QString kindText(const SeedMap::CatalogueEntry& entry);
// The summary of a search that found count hits of kind `name` within radius blocks.
QString summaryText(const QString& name, int radius, int count);
// The summary of a search that found nothing.
QString notFoundText(const QString& name, int radius);
// The whole blocks from the centre to the hit (the distance truncated).
int distanceBlocks(const StructureHit& hit, int centreX, int centreZ);
// A result row: name, position and distance from the centre.
QString rowText(const StructureHit& hit, int centreX, int centreZ);
// The teleport command to a hit at the finder's fixed height of the dimension.
QString teleportText(int dim, int x, int z);

} // namespace structureFinder
