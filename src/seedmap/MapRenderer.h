#pragma once

#include "seedmap/MapResult.h"

#include <atomic>
#include <functional>

namespace SeedMap {

// The most markers one view carries.
constexpr int MaxMarkers = 600;

// Told about each tile as it is placed, on the rendering thread: its position
// in the picture (it may lie partly outside), its size, the tile itself, the
// count placed so far of `total`, and whether it came from the cache.
using TileCallback = std::function<void(int px, int py, int tileWidth, int tileHeight, const QImage& tile, int done,
                                        int total, bool cached)>;

// "seed|mc|dim|scale|relief", the key of one view.
QString viewKey(quint64 seed, int mc, int dim, int scale, bool relief);
// "seed|mc|dim|scale|relief|column|row", the key of one tile of a grid
// anchored at block (0, 0).
QString tileKey(quint64 seed, int mc, int dim, int scale, bool relief, qint64 column, qint64 row);

// Renders the biome map of `width` × `height` pixels at `scale` blocks per
// pixel around the centre (snapped down to a multiple of the scale), from
// tiles of tileWidth × tileHeight pixels fixed in world space; tiles found in
// `cache` (only read; may be null) are reused, the others are returned in
// newTiles. Markers are those within the visible part (visibleWidth ×
// visibleHeight around the centre; 0 for the whole picture). A set `stop`
// ends the render before its next tile, row of cells or region row; the
// result is then incomplete and meant to be dropped. An invalid request, a
// release whose data is missing (see dataReady) or a picture larger than
// 134,217,728 pixels or reaching beyond ±2^30 blocks gives a null picture.
MapResult renderMap(quint64 seed, int mc, int dim, int centreX, int centreZ, int width, int height, int scale,
                    int visibleWidth, int visibleHeight, bool relief, int tileWidth, int tileHeight,
                    const TileCallback& onTile, const QHash<QString, QImage>* cache,
                    const std::atomic<bool>* stop = nullptr);
// One picture without relief, tiles, callback or cache.
MapResult renderMap(quint64 seed, int mc, int dim, int centreX, int centreZ, int width, int height, int scale,
                    int visibleWidth, int visibleHeight);

// Appends (type, x, z) unless the list holds it already or has MaxMarkers entries.
void addUnique(QList<StructureHit>& list, int type, int x, int z);

} // namespace SeedMap
