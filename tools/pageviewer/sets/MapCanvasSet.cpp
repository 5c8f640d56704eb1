// The seed map's canvas on its own: waiting for its first picture, a picture of seed 114514 with
// structure markers, their labels and two tiles still fading in, and the same picture with two
// map marks (one done), the pick marker and the tile progress. Version id 28 over the test
// release data when it is at hand (../shared/worldgen-data), else id 20.

#include "PageView.h"

#include "KeptRelease.h"
#include "seedmap/MapCanvas.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QSize kCanvasSize(640, 400);
const QSize kPicture(1600, 1200);
const QSize kTile(320, 300);
constexpr quint64 kSeed = 114514;
constexpr int kScale = 8;
constexpr int kCellScale = 16; // two picture pixels per biome cell at scale 8

struct Tile
{
    QPoint at; // picture pixel of its top-left corner
    QImage image;
};

struct View
{
    QVector<Tile> tiles;
    QList<StructureHit> structures;
};

// The tile grid is anchored at block (0, 0); the picture is centred on it.
QPoint tileOrigin(int tx, int tz)
{
    return QPoint(tx * kTile.width() + kPicture.width() / 2, tz * kTile.height() + kPicture.height() / 2);
}

QImage biomeTile(const worldgen::Generator& g, int tx, int tz)
{
    const int cellsPerTileX = kTile.width() * kScale / kCellScale;
    const int cellsPerTileZ = kTile.height() * kScale / kCellScale;
    worldgen::Range range;
    range.scale = kCellScale;
    range.x = tx * cellsPerTileX;
    range.z = tz * cellsPerTileZ;
    range.sx = cellsPerTileX;
    range.sz = cellsPerTileZ;
    range.y = SeedMap::sampleY(0) / kCellScale;
    std::unique_ptr<int[]> cells = worldgen::allocCache(g, range);
    QImage tile(kTile, QImage::Format_RGB32);
    if (!cells || worldgen::genBiomes(g, cells.get(), range) != 0) {
        tile.fill(SeedMap::biomeColor(0));
        return tile;
    }
    const int perCell = kCellScale / kScale;
    for (int y = 0; y < tile.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < tile.width(); ++x)
            row[x] = SeedMap::biomeColor(cells[(y / perCell) * range.sx + x / perCell]).rgb();
    }
    return tile;
}

// The attempt positions of a few region kinds nearest the centre, few enough to carry labels:
// markers for the canvas to draw (whether the game would build there is the renderer's question).
QList<StructureHit> visibleStructures(const worldgen::Generator& g)
{
    const int halfX = kCanvasSize.width() / 2 * kScale;
    const int halfZ = kCanvasSize.height() / 2 * kScale;
    QList<StructureHit> hits;
    for (int type : {5, 1, 9, 10}) {
        worldgen::StructureConfig config;
        if (!worldgen::getStructureConfig(type, g.mc, g.data.get(), &config))
            continue;
        const int region = config.regionSize * 16;
        for (int rz = -halfZ / region - 1; rz <= halfZ / region; ++rz) {
            for (int rx = -halfX / region - 1; rx <= halfX / region; ++rx) {
                worldgen::Pos pos;
                if (!worldgen::getStructurePos(config, g.seed, rx, rz, &pos))
                    continue;
                if (qAbs(pos.x) <= halfX && qAbs(pos.z) <= halfZ)
                    hits.append({type, pos.x, pos.z});
            }
        }
    }
    const auto distance = [](const StructureHit& h) { return qint64(h.x) * h.x + qint64(h.z) * h.z; };
    std::sort(hits.begin(), hits.end(),
              [&distance](const StructureHit& a, const StructureHit& b) { return distance(a) < distance(b); });
    return hits.mid(0, 14);
}

View renderView()
{
    worldgen::Generator g;
    const KeptRelease kept = keptRelease(QStringLiteral("1.21.4"));
    if (kept.data) {
        std::fprintf(stderr, "mapcanvas set: version id 28 over the test release data 1.21.4\n");
        worldgen::setupGenerator(&g, 28, 0, kept.data);
    } else {
        std::fprintf(stderr, "mapcanvas set: version id 20 (%s)\n",
                     qPrintable(kept.skip.isEmpty() ? kept.error : kept.skip));
        worldgen::setupGenerator(&g, 20, 0);
    }
    worldgen::applySeed(&g, 0, kSeed);

    // The tiles the canvas shows: columns −2 … 1, rows −1 … 0 of the grid.
    QVector<QPoint> grid;
    for (int tz = -1; tz <= 0; ++tz)
        for (int tx = -2; tx <= 1; ++tx)
            grid.append(QPoint(tx, tz));
    View view;
    for (const QPoint& t : grid)
        view.tiles.append({tileOrigin(t.x(), t.y()), biomeTile(g, t.x(), t.y())});
    view.structures = visibleStructures(g);
    return view;
}

// Starts a render on the canvas and hands it the first tilesShown tiles and the markers.
void showView(MapCanvas& canvas, const View& view, int tilesShown)
{
    canvas.resize(kCanvasSize);
    canvas.beginRender(kPicture.width(), kPicture.height(), 0, 0, kScale, 1, false);
    for (int i = 0; i < tilesShown; ++i)
        canvas.addTile(view.tiles[i].at.x(), view.tiles[i].at.y(), view.tiles[i].image, i + 1, view.tiles.size(),
                       false);
    canvas.map.structures = view.structures;
}

bool renderMapCanvasSet(const QDir& out)
{
    bool ok = true;
    {
        MapCanvas canvas(nullptr);
        ok = pageview::shoot(&canvas, kCanvasSize, out, QStringLiteral("mapcanvas_waiting.png")) && ok;
    }
    const View view = renderView();
    // The fades' clock stands still, so each picture shows one moment.
    qint64 clock = 1000000;
    const auto fixedClock = [&clock] { return clock; };
    {
        MapCanvas canvas(nullptr);
        canvas.setClock(fixedClock);
        showView(canvas, view, view.tiles.size());
        // Tiles begin their fades 45 ms apart: the last one is half-way, the two before it fainter.
        clock += 45 * (view.tiles.size() - 1) + 130;
        canvas.selectedIndex = view.structures.isEmpty() ? -1 : 0;
        ok = pageview::shoot(&canvas, kCanvasSize, out, QStringLiteral("mapcanvas_tiles.png")) && ok;
    }
    {
        MapCanvas canvas(nullptr);
        canvas.setClock(fixedClock);
        showView(canvas, view, 5);
        clock += 10000; // every fade has ended
        MapMark mine;
        mine.name = QStringLiteral("矿洞入口");
        mine.x = -640;
        mine.z = 320;
        MapMark home;
        home.name = QStringLiteral("<b>出生点</b>");
        home.x = 400;
        home.z = -480;
        home.done = true;
        canvas.marks = {mine, home};
        canvas.hasPick = true;
        canvas.pickX = 960;
        canvas.pickZ = 560;
        ok = pageview::shoot(&canvas, kCanvasSize, out, QStringLiteral("mapcanvas_marks.png")) && ok;
    }
    return ok;
}

QWidget* showMapCanvas()
{
    auto* canvas = new MapCanvas(nullptr);
    showView(*canvas, renderView(), 8);
    return canvas;
}

const bool registered = pageview::addSet({QStringLiteral("mapcanvas"), renderMapCanvasSet, showMapCanvas});

} // namespace
