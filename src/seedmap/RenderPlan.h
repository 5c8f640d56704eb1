#pragma once

#include "seedmap/MapRenderer.h"

#include <QSize>

#include <atomic>

namespace SeedMap {

// The seed map page's render limits.
constexpr int MinRenderScale = 1;
constexpr int MaxRenderScale = 32;
constexpr int RenderTileWidth = 320;
constexpr int RenderTileHeight = 300;

// One render of the seed map page, all by value so that a pool task can own it.
struct RenderRequest
{
    quint64 seed = 0;
    int mc = 0;
    int dim = 0;
    int centreX = 0; // snapped down to a multiple of the scale
    int centreZ = 0;
    int scale = 4;
    int width = 0; // the picture
    int height = 0;
    int visibleWidth = 0; // the canvas, for the markers
    int visibleHeight = 0;
    bool relief = false;

    // The view key of the request (see viewKey).
    QString key() const { return viewKey(seed, mc, dim, scale, relief); }
};

// The render of a view: the scale limited to 1 … 32, the centre snapped down
// to a multiple of it, and a picture three times the canvas, limited to
// 200 … 1600 × 200 … 1200 pixels.
RenderRequest planRender(quint64 seed, int mc, int dim, int centreX, int centreZ, int scale, bool relief,
                         const QSize& canvas);

// renderMap for a request, in 320 × 300 tiles.
MapResult renderRequest(const RenderRequest& request, const TileCallback& onTile,
                        const QHash<QString, QImage>* cache, const std::atomic<bool>* stop);

// A copy of hits ordered by squared distance from (centreX, centreZ), nearest first.
QList<StructureHit> nearestFirst(QList<StructureHit> hits, int centreX, int centreZ);

} // namespace SeedMap
