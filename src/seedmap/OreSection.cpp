#include "seedmap/OreSection.h"

#include "seedmap/DataReady.h"
#include "seedmap/StructureWalk.h"
#include "seedmap/worldgen/BiomeIds.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QHash>

#include <vector>

namespace SeedMap {

namespace {

using namespace worldgen;

// Colours are 0xRRGGBB; an RGB32 picture holds them with an opaque alpha byte.
constexpr QRgb Opaque = 0xFF000000u;
constexpr QRgb Background = 0x0E1116;
constexpr QRgb Bedrock = 0x1A1A1A;
constexpr QRgb Water = 0x2A4FA0;
constexpr QRgb Lava = 0xE0531F;
constexpr QRgb Stone = 0x7C7C7C;
constexpr QRgb Deepslate = 0x3A3A45;
constexpr QRgb EndStone = 0xE8E3C8;
constexpr QRgb Netherrack = 0x6B3B33;
constexpr QRgb Dirt = 0x7A5A3A;
constexpr QRgb Sand = 0xD9CB8E;
constexpr QRgb Grass = 0x5BA83A;

constexpr quint64 OverworldSalt = 0x1B2C3D4E;
constexpr quint64 NetherSalt = 0x5A7F3C9B;

// Where veins may wander, and where the modern worlds' floor lies.
constexpr int WorldBottom = -64;
constexpr int WorldTop = 319;
constexpr int BedrockLayers = 3;
// Versions before 1.18 end at y 0, with five layers of bedrock.
constexpr int LegacyBottom = 0;
constexpr int LegacyBedrockLayers = 5;

constexpr int SeaLevel = 62;
constexpr int NetherRoof = 32;
constexpr int NetherLavaTop = 30;
constexpr int NetherTrimmedTop = 52;
constexpr float FlatSurface = 64.0f;
constexpr int TrimMargin = 12;
constexpr int TrimMinRows = 24;
constexpr int TrimFloorRows = 20;

constexpr int ChunkRowReach = 24; // veins are simulated in the chunk rows this near the cut
constexpr int DrawReach = 2;      // vein blocks this near the cut are drawn
constexpr int StartReach = 4;     // vein starts this near the cut are listed

constexpr double CaveLimit = -0.18;
constexpr double LavaLimit = 0.62;

// The same bounds as the map's: every size and coordinate stays well inside an int.
constexpr qint64 MaxPixels = qint64(1) << 27;
constexpr qint64 MaxBlock = qint64(1) << 30;

bool isSandy(int biome)
{
    return biome == 2 || biome == 16 || biome == 25 || biome == 26;
}

quint64 mix(quint64 a)
{
    return a * (a * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL);
}

quint64 chunkState(quint64 salt, quint64 seed, int cx, int cz)
{
    const quint64 x = quint64(qint64(cx));
    const quint64 z = quint64(qint64(cz));
    return mix(mix(mix((salt ^ seed) + x) + z) + x) + z;
}

quint64 veinKey(int x, int y)
{
    return (quint64(quint32(x)) << 32) | quint32(y);
}

// Three lattice values blended into one field value, about −0.6 … 0.6.
double blendedNoise(int x, int y, int z, quint64 seed, quint64 coarse, quint64 fine, quint64 flat)
{
    const double u1 = valueNoise(int(x * 0.06), int(y * 0.06), int(z * 0.06), seed ^ coarse);
    const double u2 = valueNoise(int(x * 0.16), int(y * 0.16), int(z * 0.16), seed ^ fine);
    const double u3 = valueNoise(int(x * 0.08), int(y * 0.025), int(z * 0.08), seed ^ flat);
    return 0.85 * (0.7 * u1 + 0.3 * u2 - 0.5) + 0.5 * (u3 - 0.5);
}

double caveValue(int x, int y, int z, quint64 seed)
{
    return blendedNoise(x, y, z, seed, 0xC0FFEE, 0x1E3BA89, 0x6B3201);
}

double lavaValue(int x, int y, int z, quint64 seed)
{
    return blendedNoise(x, y, z, seed, 0xC0FFBB, 0x1E3BADC, 0x6B3254);
}

// Walks every vein of the chunks along the cut: the blocks near it by
// position, the starts near it in `starts`. False when stopped.
bool simulateVeins(quint64 seed, int dim, int x0, int z, int width, int floorY, QHash<quint64, QRgb>* blocks,
                   QVector<QPoint>* starts, const std::atomic<bool>* stop)
{
    const QVector<OreRow>& rows = oreRows(dim);
    const quint64 dimSalt = dim == Nether ? NetherSalt : OverworldSalt;
    const int cx0 = int(floorDiv(x0, 16)) - 1;
    const int cx1 = int(floorDiv(qint64(x0) + width, 16)) + 1;
    const int cz0 = int(floorDiv(qint64(z) - ChunkRowReach, 16));
    const int cz1 = int(floorDiv(qint64(z) + ChunkRowReach, 16));
    for (int k = 0; k < rows.size(); ++k) {
        const OreRow& row = rows.at(k);
        const quint64 salt = dimSalt ^ (0x27D4EB2FULL + quint64(k) * 0x9E3779B9ULL);
        for (int cx = cx0; cx <= cx1; ++cx) {
            if (stopRequested(stop))
                return false;
            for (int cz = cz0; cz <= cz1; ++cz) {
                JavaRandom random;
                random.setState(chunkState(salt, seed, cx, cz));
                for (int vein = 0; vein < row.perChunk; ++vein) {
                    const int vx = cx * 16 + random.next(4);
                    const int vy = row.minY + random.nextInt(row.maxY - row.minY + 1);
                    const int vz = cz * 16 + random.next(4);
                    int x = vx;
                    int y = vy;
                    int bz = vz;
                    for (int step = 0; step < row.veinSize; ++step) {
                        if (qAbs(bz - z) <= DrawReach)
                            blocks->insert(veinKey(x, y), row.colour);
                        x += random.nextInt(3) - 1;
                        y += random.nextInt(3) - 1;
                        bz += random.nextInt(3) - 1;
                        if (y < WorldBottom || y > WorldTop)
                            break;
                    }
                    if (vx >= x0 && qint64(vx) < qint64(x0) + width && qAbs(vz - z) <= StartReach && vy >= floorY)
                        starts->append(QPoint(vx, vy));
                }
            }
        }
    }
    return true;
}

// What one column of the cut stands on: the ground, the sea and the world's floor.
struct Column
{
    int x = 0;
    int surface = 0;
    int biome = 0;
    bool ocean = false;
};

class SectionPainter
{
public:
    SectionPainter(quint64 seed, int dim, int z, bool legacy, const QHash<quint64, QRgb>& veins)
        : m_seed(seed), m_dim(dim), m_z(z), m_floor(legacy ? LegacyBottom : WorldBottom),
          m_bedrockTop(m_floor + (legacy ? LegacyBedrockLayers : BedrockLayers) - 1), m_legacy(legacy), m_veins(veins)
    {
    }

    QRgb pixel(const Column& c, int y) const
    {
        if (y < m_floor)
            return Background;
        QRgb base = Stone;
        if (m_dim == Nether) {
            if (y >= NetherRoof)
                return Background;
            if (y <= m_bedrockTop)
                return Bedrock;
            if (y <= NetherLavaTop && lavaValue(c.x, y, m_z, m_seed) > LavaLimit)
                return Lava;
            base = Netherrack;
        } else if (m_dim == End) {
            if (y >= c.surface)
                return Background;
            if (y <= m_bedrockTop)
                return Bedrock;
            base = EndStone;
        } else {
            if (y >= c.surface)
                return (c.ocean && y <= SeaLevel) ? Water : Background;
            if (y <= m_bedrockTop)
                return Bedrock;
            base = (y < 0 && !m_legacy) ? Deepslate : Stone;
        }
        if (caveValue(c.x, y, m_z, m_seed) < CaveLimit)
            return Background;
        const auto vein = m_veins.constFind(veinKey(c.x, y));
        if (vein != m_veins.constEnd())
            return *vein;
        if (m_dim != Nether && m_dim != End) {
            if (y == c.surface - 1)
                return isSandy(c.biome) ? Sand : Grass;
            if (y >= c.surface - 4)
                return Dirt;
        }
        return base;
    }

private:
    quint64 m_seed;
    int m_dim;
    int m_z;
    int m_floor;
    int m_bedrockTop;
    bool m_legacy;
    const QHash<quint64, QRgb>& m_veins;
};

} // namespace

const QVector<OreRow>& oreRows(int dim)
{
    static const QVector<OreRow> overworld{
        {QStringLiteral("煤炭"), 0x2B2B2B, 17, 20, -64, 256},  {QStringLiteral("铁"), 0xE8C9A0, 9, 12, -64, 72},
        {QStringLiteral("铜"), 0xC87F4A, 10, 10, -16, 112},    {QStringLiteral("金"), 0xFCE05A, 9, 4, -64, 32},
        {QStringLiteral("红石"), 0xE0322B, 8, 8, -64, -32},    {QStringLiteral("青金石"), 0x2E5BD7, 7, 3, -64, 32},
        {QStringLiteral("钻石"), 0x5FE0E6, 4, 4, -64, 16},     {QStringLiteral("绿宝石"), 0x36D96B, 5, 3, 64, 320},
    };
    static const QVector<OreRow> nether{
        {QStringLiteral("远古残骸"), 0x6E5B4F, 4, 2, 8, 119},
        {QStringLiteral("下界金矿"), 0xE6B84B, 10, 12, 10, 117},
        {QStringLiteral("石英矿"), 0xE8E2D6, 14, 26, 10, 117},
    };
    static const QVector<OreRow> none;
    if (dim == Nether)
        return nether;
    return dim == End ? none : overworld;
}

QVector<LegendEntry> sectionLegend(int dim, int mc)
{
    QVector<LegendEntry> legend;
    for (const OreRow& row : oreRows(dim))
        legend.append({row.name, row.colour});
    if (dim == Nether) {
        legend.append({QStringLiteral("下界岩"), Netherrack});
        legend.append({QStringLiteral("熔岩"), Lava});
    } else if (dim == End) {
        legend.append({QStringLiteral("末地石"), EndStone});
    } else {
        // The worlds before 1.18 have no deepslate.
        if (rulesFor(mc) >= FirstDataRules)
            legend.append({QStringLiteral("深板岩"), Deepslate});
        legend.append({QStringLiteral("石头"), Stone});
    }
    return legend;
}

double valueNoise(int x, int y, int z, quint64 seed)
{
    quint64 h = quint64(qint64(x)) * 374761393ULL + quint64(qint64(y)) * 668265263ULL +
                quint64(qint64(z)) * 2147483647ULL + seed * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return double(h & 0xFFFFFFFFULL) / 4294967296.0;
}

SectionResult renderSection(quint64 seed, int mc, int dim, int x0, int z, int width, int yTop, int yBottom, int hScale,
                            int vScale, const std::atomic<bool>* stop)
{
    SectionResult result;
    result.x0 = x0;
    result.z = z;
    result.yBottom = yBottom;
    result.yTop = yTop;
    result.hScale = hScale;
    result.vScale = vScale;
    if (width <= 0 || hScale <= 0 || vScale <= 0 || yTop <= yBottom)
        return result;
    const qint64 columns = (qint64(width) + hScale - 1) / hScale;
    const qint64 untrimmedRows = (qint64(yTop) - yBottom) / vScale + 1;
    if (columns * untrimmedRows > MaxPixels || qint64(x0) < -MaxBlock || qint64(x0) + width > MaxBlock ||
        qAbs(qint64(z)) > MaxBlock || !dataReady(mc))
        return result;

    Generator g;
    setupGenerator(&g, mc, 0);
    applySeed(&g, dim, seed);
    const bool legacy = rulesFor(mc) < FirstDataRules;

    // One row of 1:4 heights under the cut; flat ground where the layer has none.
    const int qn = (width + 3) / 4;
    const int firstCell = int(floorDiv(x0, 4));
    std::vector<float> heights(size_t(qn), FlatSurface);
    SurfaceNoise noise;
    if (initSurfaceNoise(&noise, g.mc, dim, seed) != 0 ||
        mapApproxHeight(heights.data(), nullptr, g, noise, firstCell, int(floorDiv(z, 4)), qn, 1) != 0)
        std::fill(heights.begin(), heights.end(), FlatSurface);

    if (vScale == 1 && qint64(yTop) > qint64(yBottom) + TrimMinRows) {
        qint64 top = NetherTrimmedTop;
        if (dim != Nether) {
            int highest = int(heights.front());
            for (float h : heights)
                highest = qMax(highest, int(h));
            top = qint64(highest) + TrimMargin;
        }
        yTop = int(qMax(qMin(top, qint64(yTop)), qint64(yBottom) + TrimFloorRows));
        result.yTop = yTop;
    }
    const int rows = int((qint64(yTop) - yBottom) / vScale + 1);
    QImage image(int(columns), rows, QImage::Format_RGB32);
    if (image.isNull())
        return result;

    QHash<quint64, QRgb> veins;
    QVector<QPoint> starts;
    if (!simulateVeins(seed, dim, x0, z, width, legacy ? LegacyBottom : WorldBottom, &veins, &starts, stop))
        return result;

    const SectionPainter painter(seed, dim, z, legacy, veins);
    const int sampleCellY = int(floorDiv(sampleHeight(dim), 4));
    const bool overworld = dim != Nether && dim != End;
    uchar* const bits = image.bits();
    const size_t stride = size_t(image.bytesPerLine());
    for (int px = 0; px < image.width(); ++px) {
        if (stopRequested(stop))
            return result;
        Column c;
        c.x = x0 + px * hScale;
        if (dim == Nether) {
            c.surface = NetherRoof;
        } else {
            const int cell = qBound(0, int(floorDiv(c.x, 4)) - firstCell, qn - 1);
            c.surface = int(heights[size_t(cell)]);
        }
        if (overworld) {
            c.biome = getBiomeAt(g, 4, int(floorDiv(c.x, 4)), sampleCellY, int(floorDiv(z, 4)));
            c.ocean = biome::isOceanic(c.biome);
        }
        for (int py = 0; py < rows; ++py)
            reinterpret_cast<QRgb*>(bits + size_t(py) * stride)[px] =
                Opaque | painter.pixel(c, int(qint64(yTop) - qint64(py) * vScale));
    }
    result.image = image;
    result.veins = starts;
    return result;
}

QPoint sectionCellAt(const QSize& image, const QSize& pixmap, const QPoint& p)
{
    if (image.isEmpty() || pixmap.isEmpty())
        return QPoint(-1, -1);
    const int column = int(qint64(image.width()) * p.x() / pixmap.width());
    const int row = int(qint64(image.height()) * p.y() / pixmap.height());
    return QPoint(qBound(0, column, image.width() - 1), qBound(0, row, image.height() - 1));
}

} // namespace SeedMap
