#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The seed map's fixed vocabulary: versions, dimensions, biomes and structure
// kinds with their names and colours. Pure lookups, callable from any thread.
namespace SeedMap {

// One row of the version picker.
struct VersionEntry
{
    QString label; // the picker text
    int mc = 0;    // the version id it selects
};

// One kind the structure finder offers.
struct CatalogueEntry
{
    int type = 0;
    QString name;       // structureName(type)
    bool dense = false; // occurs in large numbers; the finder keeps only the nearest
};

// The picker's rows, newest first.
QList<VersionEntry> versions();
// The note for versions that use the newest rules (mc ≥ 28), else empty.
QString versionNote(int mc);
// What of a version's map in a dimension is approximate, for the page to say
// under its status line; empty where the map is the game's.
QString approximationNote(int mc, int dim);
// "主世界", "下界" or "末地" (every code other than 0 and −1 is the end).
QString dimensionName(int dim);
// The block height biomes are looked up at: 319 in the overworld, 80 in the
// nether, 64 in the end (every other code).
int sampleY(int dim);
QString biomeName(int id);
QColor biomeColor(int id);
QString structureName(int type);
QColor structureColor(int type);
// The kinds the finder offers in a dimension, in its order.
QList<CatalogueEntry> structureCatalogue(int dim);
// The kinds the map searches region by region in a dimension.
QList<int> structureTypes(int dim);

} // namespace SeedMap
