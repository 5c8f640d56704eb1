#pragma once

#include <QColor>
#include <QString>

// The fixed table of block kinds the 3D ore viewer knows. Voxel scenes store
// row numbers, so the order of the rows is part of their data format.

// One row: the block id (namespace included), its Chinese name, its colour
// "#RRGGBB" (air "#00000000") and its group (0 air, 1 terrain, 2 ores,
// 3 building blocks, 4 functional blocks, 5 fluids and portals, 6 small blocks).
struct BlockInfo
{
    const char* id;
    const char* name;
    const char* color;
    qint32 category;
};

// Number of rows; row numbers read from a scene are clamped into 0 … kBlockTableRows − 1.
constexpr int kBlockTableRows = 186;
// The group that the ore grid keeps.
constexpr qint32 kOreCategory = 2;

// The first of the kBlockTableRows constant rows; row 0 is air.
const BlockInfo* blockTable();

// The row of a listed id (1 … kBlockTableRows − 1), else 0, the air row that grids
// treat as empty. Exact and case-sensitive.
int blockTableRow(const QString& id);

// The colour of any block id: its row's colour, else a keyword group's colour,
// else a grey derived from the id. Always opaque; thread-safe.
QColor blockColorFor(const QString& id);

// The Chinese name of a listed id, else a readable English name made from the
// id ("minecraft:polished_andesite[axis=y]" → "Polished Andesite"). Thread-safe.
QString blockDisplayName(const QString& id);
