#pragma once

#include <QImage>
#include <QString>

// Paints the 16 × 16 tile of a block that has no picture: its colour from the
// block table with per-pixel hashed noise and the pattern of its render class.
// The same id and face kind always give the same tile; top and side differ.
// atlas is an RGBA8888 image; the tile at (column, row) must lie inside it.
void paintGeneratedTile(QImage& atlas, int column, int row, const QString& id, bool top);
