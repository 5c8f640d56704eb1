#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QVector>

#include <atomic>

// Vertical cuts through a seed's underground: terrain layers, water, caves,
// lava and ore veins along one Z. The surface and biomes come from the
// world-generation layer; caves, lava and veins are the section's own
// illustrative model, driven by the seed alone (not the game's ore placement).
namespace SeedMap {

// One rendered cut. Column px is block x0 + px · hScale; row py is height
// yTop − py · vScale.
struct SectionResult
{
    QImage image; // RGB32; null when the request was invalid or stopped
    int x0 = 0;
    int z = 0;
    int yBottom = -64;
    int yTop = 320; // as asked for, or lowered to just above the terrain
    int hScale = 1;
    int vScale = 1;
    QVector<QPoint> veins; // (x, y) of every vein that starts in the cut
};

// One ore of the vein model; the name only labels it.
struct OreRow
{
    QString name;
    QRgb colour;
    int veinSize;
    int perChunk;
    int minY;
    int maxY;
};

// One swatch of the section's legend.
struct LegendEntry
{
    QString name;
    QRgb colour;
};

// The ores of a dimension in drawing order (later rows win a shared block):
// the nether's for −1, none for the end (1), the overworld's for every other code.
const QVector<OreRow>& oreRows(int dim);

// The legend of a section of `dim` under version id `mc`: the ores, then the
// terrain that carries its own colour in that dimension.
QVector<LegendEntry> sectionLegend(int dim, int mc);

// The lattice value of the section's noise at integer point (x, y, z), in [0, 1).
double valueNoise(int x, int y, int z, quint64 seed);

// Cuts `width` blocks from x0 eastwards at `z`, from yTop down to yBottom, at
// hScale blocks per column and vScale blocks per row. With vScale 1 and more
// than 24 rows asked for, the top is trimmed to 12 blocks above the highest
// terrain (52 in the nether). A set `stop` ends the cut before its next chunk
// column or picture column and gives a null picture. Sizes of 0 or less, an
// empty height range, a release whose data is missing (see dataReady), a cut
// beyond ±2^30 blocks or a picture over 134,217,728 pixels give a null picture.
SectionResult renderSection(quint64 seed, int mc, int dim, int x0, int z, int width, int yTop, int yBottom, int hScale,
                            int vScale, const std::atomic<bool>* stop = nullptr);

// The picture cell under point p of a picture of size `image` shown scaled to
// `pixmap`, clamped to the picture; (−1, −1) when either size is empty.
QPoint sectionCellAt(const QSize& image, const QSize& pixmap, const QPoint& p);

} // namespace SeedMap
