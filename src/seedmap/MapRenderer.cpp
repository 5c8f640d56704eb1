#include "seedmap/MapRenderer.h"

#include "seedmap/DataReady.h"
#include "seedmap/MapMarkers.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/StructureWalk.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QPainter>

#include <array>
#include <limits>
#include <vector>

namespace SeedMap {

namespace {

using namespace worldgen;

constexpr int MinTileSide = 16;
// A tile's biome buffer stays near this many cells: the coarsest biome scale needed is chosen.
constexpr double MaxTileCells = 200000.0;
constexpr int CoarsestBiomeScale = 256;
constexpr int BorderShade = -18;
constexpr int ReliefLimit = 70;
constexpr float FlatHeight = 64.0f;
// Bounds that keep every size and block coordinate of a render well inside
// what a picture and an int can hold.
constexpr qint64 MaxPixels = qint64(1) << 27;
constexpr qint64 MaxBlock = qint64(1) << 30;

bool fitsBlocks(qint64 from, qint64 to)
{
    return from >= -MaxBlock && to <= MaxBlock;
}

int biomeScaleFor(qint64 tileBlocksX, qint64 tileBlocksZ)
{
    for (int s : {4, 16, 64}) {
        if ((double(tileBlocksX) / s + 2) * (double(tileBlocksZ) / s + 2) <= MaxTileCells)
            return s;
    }
    return CoarsestBiomeScale;
}

// Biome colours by id, looked up once per render instead of once per pixel.
class BiomePalette
{
public:
    BiomePalette()
    {
        for (int id = 0; id < int(m_rgb.size()); ++id)
            m_rgb[size_t(id)] = biomeColor(id).rgb();
    }

    QRgb shaded(int id, int shade) const
    {
        const QRgb base = (id >= 0 && id < int(m_rgb.size())) ? m_rgb[size_t(id)] : biomeColor(id).rgb();
        return qRgb(qBound(0, qRed(base) + shade, 255), qBound(0, qGreen(base) + shade, 255),
                    qBound(0, qBlue(base) + shade, 255));
    }

private:
    std::array<QRgb, 256> m_rgb{};
};

// Computes the tiles of one render, all with one seeded generator.
class TileMaker
{
public:
    TileMaker(const Generator& g, quint64 seed, int dim, int scale, int tileWidth, int tileHeight, bool relief)
        : m_g(g), m_seed(seed), m_dim(dim), m_scale(scale), m_tw(tileWidth), m_th(tileHeight), m_relief(relief),
          m_biomeScale(biomeScaleFor(qint64(tileWidth) * scale, qint64(tileHeight) * scale))
    {
    }

    QImage make(qint64 column, qint64 row, const std::atomic<bool>* stop) const
    {
        const qint64 left = column * m_tw * m_scale;
        const qint64 top = row * m_th * m_scale;
        QImage tile(m_tw, m_th, QImage::Format_RGB32);
        if (tile.isNull())
            return tile;
        std::vector<int> cells;
        Range range;
        if (fitsBlocks(left, left + qint64(m_tw) * m_scale) && fitsBlocks(top, top + qint64(m_th) * m_scale))
            cells = biomeCells(left, top, &range);
        const std::vector<float> heights = m_relief ? heightGrid(left, top) : std::vector<float>();
        paint(&tile, left, top, cells, range, heights, stop);
        return tile;
    }

private:
    // The tile's cells with one spare column and row for the neighbour
    // tests; empty when the buffer cannot be had.
    std::vector<int> biomeCells(qint64 left, qint64 top, Range* range) const
    {
        const int s = m_biomeScale;
        const qint64 x0 = floorDiv(left, s);
        const qint64 z0 = floorDiv(top, s);
        const qint64 w = qMax<qint64>(floorDiv(left + qint64(m_tw) * m_scale, s) - x0 + 2, 1);
        const qint64 h = qMax<qint64>(floorDiv(top + qint64(m_th) * m_scale, s) - z0 + 2, 1);
        if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
            return {};
        range->scale = s;
        range->x = int(x0);
        range->z = int(z0);
        range->sx = int(w);
        range->sz = int(h);
        range->y = int(floorDiv(sampleY(m_dim), s)); // the sample height in the range's units
        range->sy = 1;
        // The layer refuses a range above its own cell limit here, before anything is allocated.
        std::unique_ptr<int[]> buffer = allocCache(m_g, *range);
        if (!buffer || genBiomes(m_g, buffer.get(), *range) != 0)
            return {};
        return std::vector<int>(buffer.get(), buffer.get() + w * h);
    }

    // Approximate heights at 1:4, cell (hx, hz) under the pixel (4·hx, 4·hz),
    // so the shading follows the ground at every scale; empty where the layer
    // has no heights.
    std::vector<float> heightGrid(qint64 left, qint64 top) const
    {
        const int qw = (m_tw + 3) / 4;
        const int qh = (m_th + 3) / 4;
        if (!fitsBlocks(left, left + qint64(qw) * 4 * m_scale) || !fitsBlocks(top, top + qint64(qh) * 4 * m_scale))
            return {};
        SurfaceNoise noise;
        if (initSurfaceNoise(&noise, m_g.mc, m_dim, m_seed) != 0)
            return {};
        std::vector<float> grid(size_t(qw) * size_t(qh), FlatHeight);
        const auto cellOf = [this](qint64 origin, int index) {
            return int(floorDiv(origin + qint64(index) * 4 * m_scale + m_scale / 2, 4));
        };
        if (m_scale == 1) {
            // Neighbouring pixels' cells are neighbours: one call for the grid.
            if (mapApproxHeight(grid.data(), nullptr, m_g, noise, cellOf(left, 0), cellOf(top, 0), qw, qh) != 0)
                return {};
            return grid;
        }
        for (int hz = 0; hz < qh; ++hz) {
            for (int hx = 0; hx < qw; ++hx) {
                float* cell = &grid[size_t(hz) * size_t(qw) + size_t(hx)];
                if (mapApproxHeight(cell, nullptr, m_g, noise, cellOf(left, hx), cellOf(top, hz), 1, 1) != 0)
                    return {};
            }
        }
        return grid;
    }

    int reliefAt(const std::vector<float>& heights, int px, int py) const
    {
        if (heights.empty())
            return 0;
        const int qw = (m_tw + 3) / 4;
        const int qh = (m_th + 3) / 4;
        const int hx = qMin(px / 4, qw - 1);
        const int hz = qMin(py / 4, qh - 1);
        const double h0 = heights[size_t(hz) * size_t(qw) + size_t(hx)];
        const double east = heights[size_t(hz) * size_t(qw) + size_t(qMin(hx + 1, qw - 1))];
        const double south = heights[size_t(qMin(hz + 1, qh - 1)) * size_t(qw) + size_t(hx)];
        return qBound(-ReliefLimit, int(2.0 * (h0 - east) + 2.0 * (h0 - south)), ReliefLimit);
    }

    void paint(QImage* tile, qint64 left, qint64 top, const std::vector<int>& cells, const Range& range,
               const std::vector<float>& heights, const std::atomic<bool>* stop) const
    {
        const int s = m_biomeScale;
        // The buffer column of every pixel column, and the one east of it.
        std::vector<int> columnCell(size_t(m_tw), 0);
        if (!cells.empty()) {
            for (int px = 0; px < m_tw; ++px) {
                const qint64 bx = left + qint64(px) * m_scale + m_scale / 2;
                columnCell[size_t(px)] = int(qBound<qint64>(0, floorDiv(bx, s) - range.x, range.sx - 1));
            }
        }
        for (int py = 0; py < m_th; ++py) {
            if (stopRequested(stop))
                return;
            auto* line = reinterpret_cast<QRgb*>(tile->scanLine(py));
            if (cells.empty()) {
                // No biomes: the ocean's colour without borders.
                for (int px = 0; px < m_tw; ++px)
                    line[px] = m_palette.shaded(0, reliefAt(heights, px, py));
                continue;
            }
            const qint64 bz = top + qint64(py) * m_scale + m_scale / 2;
            const int zi = int(qBound<qint64>(0, floorDiv(bz, s) - range.z, range.sz - 1));
            const int* row = &cells[size_t(zi) * size_t(range.sx)];
            const int* south = &cells[size_t(qMin(zi + 1, range.sz - 1)) * size_t(range.sx)];
            for (int px = 0; px < m_tw; ++px) {
                const int xi = columnCell[size_t(px)];
                const int biome = row[xi];
                int shade = 0;
                if (px < m_tw - 1 && row[qMin(xi + 1, range.sx - 1)] != biome)
                    shade = BorderShade;
                else if (py < m_th - 1 && south[xi] != biome)
                    shade = BorderShade;
                line[px] = m_palette.shaded(biome, shade + reliefAt(heights, px, py));
            }
        }
    }

    const Generator& m_g;
    const quint64 m_seed;
    const int m_dim;
    const int m_scale;
    const int m_tw;
    const int m_th;
    const bool m_relief;
    const int m_biomeScale;
    const BiomePalette m_palette;
};

MarkerArea markerArea(int centreX, int centreZ, int width, int height, int visibleWidth, int visibleHeight, int scale)
{
    const qint64 vw = visibleWidth > 0 ? qMin(visibleWidth, width) : width;
    const qint64 vh = visibleHeight > 0 ? qMin(visibleHeight, height) : height;
    MarkerArea a;
    a.xmin = centreX - (vw / 2) * scale;
    a.xmax = centreX + (vw / 2) * scale;
    a.zmin = centreZ - (vh / 2) * scale;
    a.zmax = centreZ + (vh / 2) * scale;
    return a;
}

} // namespace

QString viewKey(quint64 seed, int mc, int dim, int scale, bool relief)
{
    return QStringLiteral("%1|%2|%3|%4|%5").arg(seed).arg(mc).arg(dim).arg(scale).arg(relief ? 1 : 0);
}

QString tileKey(quint64 seed, int mc, int dim, int scale, bool relief, qint64 column, qint64 row)
{
    return viewKey(seed, mc, dim, scale, relief) + QStringLiteral("|%1|%2").arg(column).arg(row);
}

MapResult renderMap(quint64 seed, int mc, int dim, int centreX, int centreZ, int width, int height, int scale,
                    int visibleWidth, int visibleHeight, bool relief, int tileWidth, int tileHeight,
                    const TileCallback& onTile, const QHash<QString, QImage>* cache, const std::atomic<bool>* stop)
{
    MapResult result;
    result.seed = seed;
    result.mc = mc;
    result.dim = dim;
    result.scale = scale;
    result.width = width;
    result.height = height;
    result.key = viewKey(seed, mc, dim, scale, relief);
    if (width <= 0 || height <= 0 || scale <= 0 || qint64(width) * height > MaxPixels || !dataReady(mc))
        return result;

    const qint64 snappedX = floorDiv(centreX, scale) * scale;
    const qint64 snappedZ = floorDiv(centreZ, scale) * scale;
    const int tw = qMax(tileWidth, MinTileSide);
    const int th = qMax(tileHeight, MinTileSide);
    const qint64 tileBlocksX = qint64(tw) * scale;
    const qint64 tileBlocksZ = qint64(th) * scale;
    const qint64 left = snappedX - qint64(width / 2) * scale;
    const qint64 top = snappedZ - qint64(height / 2) * scale;
    const qint64 right = left + qint64(width) * scale - 1;
    const qint64 bottom = top + qint64(height) * scale - 1;
    if (qint64(tw) * th > MaxPixels || !fitsBlocks(left, right) || !fitsBlocks(top, bottom))
        return result;
    result.centreX = int(snappedX);
    result.centreZ = int(snappedZ);

    Generator g;
    setupGenerator(&g, mc, 0);
    applySeed(&g, dim, seed);
    const TileMaker maker(g, seed, dim, scale, tw, th, relief);

    const qint64 column0 = floorDiv(left, tileBlocksX);
    const qint64 column1 = floorDiv(right, tileBlocksX);
    const qint64 row0 = floorDiv(top, tileBlocksZ);
    const qint64 row1 = floorDiv(bottom, tileBlocksZ);
    const int total = int(qMax<qint64>((column1 - column0 + 1) * (row1 - row0 + 1), 1));

    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return result;
    picture.fill(0);
    {
        QPainter painter(&picture);
        int done = 0;
        for (qint64 row = row0; row <= row1 && !stopRequested(stop); ++row) {
            for (qint64 column = column0; column <= column1 && !stopRequested(stop); ++column) {
                const QString key = tileKey(seed, mc, dim, scale, relief, column, row);
                const bool cached = cache && cache->contains(key);
                const QImage tile = cached ? cache->value(key) : maker.make(column, row, stop);
                if (stopRequested(stop))
                    break; // a tile cut short is never handed out
                if (!cached)
                    result.newTiles.insert(key, tile);
                const int px = int((column * tileBlocksX - left) / scale);
                const int py = int((row * tileBlocksZ - top) / scale);
                painter.drawImage(px, py, tile);
                ++done;
                if (onTile)
                    onTile(px, py, tw, th, tile, done, total, cached);
            }
        }
    }
    result.image = picture;
    if (stopRequested(stop))
        return result;

    const MarkerArea area =
        markerArea(result.centreX, result.centreZ, width, height, visibleWidth, visibleHeight, scale);
    collectMarkers(g, seed, mc, dim, area, &result.structures, stop);
    return result;
}

MapResult renderMap(quint64 seed, int mc, int dim, int centreX, int centreZ, int width, int height, int scale,
                    int visibleWidth, int visibleHeight)
{
    return renderMap(seed, mc, dim, centreX, centreZ, width, height, scale, visibleWidth, visibleHeight, false, width,
                     height, TileCallback(), nullptr);
}

void addUnique(QList<StructureHit>& list, int type, int x, int z)
{
    if (list.size() >= MaxMarkers)
        return;
    const StructureHit hit{type, x, z};
    if (!list.contains(hit))
        list.append(hit);
}

} // namespace SeedMap
