#include "seedmap/RenderPlan.h"

#include <algorithm>
#include <cmath>

namespace SeedMap {

namespace {

int snapDown(int value, int scale)
{
    return int(std::floor(double(value) / scale)) * scale;
}

} // namespace

RenderRequest planRender(quint64 seed, int mc, int dim, int centreX, int centreZ, int scale, bool relief,
                         const QSize& canvas)
{
    RenderRequest request;
    request.seed = seed;
    request.mc = mc;
    request.dim = dim;
    request.relief = relief;
    request.scale = qBound(MinRenderScale, scale, MaxRenderScale);
    request.centreX = snapDown(centreX, request.scale);
    request.centreZ = snapDown(centreZ, request.scale);
    request.width = qBound(200, 3 * canvas.width(), 1600);
    request.height = qBound(200, 3 * canvas.height(), 1200);
    request.visibleWidth = canvas.width();
    request.visibleHeight = canvas.height();
    return request;
}

MapResult renderRequest(const RenderRequest& request, const TileCallback& onTile,
                        const QHash<QString, QImage>* cache, const std::atomic<bool>* stop)
{
    return renderMap(request.seed, request.mc, request.dim, request.centreX, request.centreZ, request.width,
                     request.height, request.scale, request.visibleWidth, request.visibleHeight, request.relief,
                     RenderTileWidth, RenderTileHeight, onTile, cache, stop);
}

QList<StructureHit> nearestFirst(QList<StructureHit> hits, int centreX, int centreZ)
{
    const auto distance = [centreX, centreZ](const StructureHit& h) {
        const qint64 dx = qint64(h.x) - centreX;
        const qint64 dz = qint64(h.z) - centreZ;
        return dx * dx + dz * dz;
    };
    std::sort(hits.begin(), hits.end(),
              [&distance](const StructureHit& a, const StructureHit& b) { return distance(a) < distance(b); });
    return hits;
}

} // namespace SeedMap
