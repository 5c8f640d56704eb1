#include "gamedata/GeneratedTile.h"

#include "gamedata/BlockTable.h"
#include "gamedata/RenderClass.h"

#include <QtGlobal>

#include <cmath>

namespace {

constexpr int kSide = 16;
constexpr int kSpots = 5;

quint32 mix(quint32 v)
{
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

float unit(quint32 v)
{
    return float(mix(v) & 0xFFFFu) / 65535.0f;
}

quint32 idHash(const QString& id)
{
    quint32 h = 0;
    for (const QChar unitChar : id)
        h = h * 31u + unitChar.unicode();
    return h;
}

QColor plus(const QColor& colour, int k)
{
    return QColor(qBound(0, colour.red() + k, 255), qBound(0, colour.green() + k, 255),
                  qBound(0, colour.blue() + k, 255));
}

bool onBorder(int x, int y)
{
    return x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
}

// Outside the inner square 2 … 13 of frames, cases and chests.
bool outsideInner(int x, int y)
{
    return x < 2 || x > 13 || y < 2 || y > 13;
}

bool inCentre(int x, int y, int from, int to)
{
    return x >= from && x <= to && y >= from && y <= to;
}

// What one pixel becomes before the edge shading.
struct Pixel
{
    QColor colour;
    bool opaque = true;
    bool shaded = true;
};

// Everything of a tile that does not change from pixel to pixel.
struct Tile
{
    QString lowerId;
    int renderClass = RenderClass::Solid;
    quint32 seed = 0; // the id's hash × 0x0466F45D, the part every pixel's noise shares
    bool top = false;
    QColor base;
    int spotX[kSpots] = {};
    int spotY[kSpots] = {};
};

// The class patterns; n is the pixel's noise, d = n − 0.5, j the noise as a colour step.
void applyClass(const Tile& tile, int x, int y, float n, Pixel& p)
{
    const float d = n - 0.5f;
    const int j = int(d * 30.0f);
    switch (tile.renderClass) {
    case RenderClass::Mineral: {
        const QColor background(tile.lowerId.contains(QLatin1String("deepslate")) ? 0x48484E : 0x7E7E80);
        p.colour = plus(background, int(d * 34.0f));
        for (int i = 0; i < kSpots; ++i) {
            if (qAbs(x - tile.spotX[i]) <= 1 && qAbs(y - tile.spotY[i]) <= 1) {
                p.colour = plus(oreSpotColor(tile.lowerId), int(d * 22.0f));
                break;
            }
        }
        break;
    }
    case RenderClass::Grass: {
        const QColor grass(tile.lowerId.contains(QLatin1String("mycelium")) ? 0x7A6E96 : 0x6AA840);
        if (tile.top) {
            p.colour = plus(grass, j);
        } else {
            const int depth = int(unit(tile.seed ^ quint32(x) * 0x0127409Fu ^ 0xFA8CFB85u) * 3.0f) + 3;
            p.colour = plus(y >= depth ? QColor(0x866043) : grass, j);
        }
        break;
    }
    case RenderClass::Planks:
        if (y % 4 == 0)
            p.colour = p.colour.darker(132);
        if (n > 0.88f)
            p.colour = p.colour.darker(118);
        if (x == 0 || x == kSide - 1)
            p.colour = p.colour.darker(112);
        break;
    case RenderClass::Log:
        if (tile.top) {
            const float r = std::sqrt((x - 7.5f) * (x - 7.5f) + (y - 7.5f) * (y - 7.5f));
            p.colour = plus(tile.base, int(std::sin(double(r) * 2.3) * 12.0));
            if (r > 6.4f)
                p.colour = p.colour.darker(145);
        } else {
            if (x % 3 == 0)
                p.colour = p.colour.darker(126);
            if (n > 0.9f)
                p.colour = p.colour.darker(115);
        }
        break;
    case RenderClass::Stone:
        if (y % 4 == 0 || ((y & 4) + x) % 8 == 0)
            p.colour = p.colour.darker(140);
        if (n > 0.93f)
            p.colour = p.colour.darker(115);
        break;
    case RenderClass::Glass:
        p.colour = plus(QColor(0x9ED2E6), int(d * 26.0f));
        p.opaque = onBorder(x, y);
        if (p.opaque && (x == 0 || y == 0) && n > 0.62f)
            p.colour = QColor(0xE8FAFF);
        break;
    case RenderClass::FenceWall:
        if (tile.top)
            p.opaque = inCentre(x, y, 6, 9);
        else
            p.opaque = (x >= 6 && x <= 9) || y == 3 || y == 4 || y == 10 || y == 11;
        break;
    case RenderClass::Slab:
        p.opaque = tile.top || y <= 7;
        break;
    case RenderClass::Stairs:
        p.opaque = tile.top || y <= 7 || x >= 8;
        break;
    case RenderClass::Flat:
        p.opaque = tile.top || y <= 2;
        break;
    case RenderClass::Torch:
        if (tile.top) {
            p.opaque = inCentre(x, y, 6, 9);
            p.colour = QColor(0xFFD65C);
        } else {
            p.opaque = x >= 6 && x <= 9;
            if (y <= 4)
                p.colour = QColor(0xFFCE46);
        }
        break;
    case RenderClass::Plant:
        p.opaque = false;
        if (tile.top)
            break;
        if (x == 7 || x == 8) {
            p.colour = QColor(0x568A30);
            p.opaque = true;
        } else if (y >= 4 && y <= 13 && qAbs(x - (y % 3 + 6)) <= 2) {
            p.colour = QColor(0x68A63A);
            p.opaque = n > 0.34f;
            p.shaded = false;
        }
        break;
    case RenderClass::Door:
        if (tile.top) {
            p.opaque = false;
        } else if (onBorder(x, y)) {
            p.colour = p.colour.darker(145);
        } else {
            if (inCentre(x, y, 3, 12))
                p.colour = p.colour.darker(112);
            p.shaded = false;
        }
        break;
    case RenderClass::Chest:
        if (outsideInner(x, y))
            p.colour = p.colour.darker(155);
        if ((x == 7 || x == 8) && y >= 6 && y <= 9) {
            p.colour = QColor(0xE2BE5C);
            p.shaded = false;
        }
        break;
    case RenderClass::Bookshelf: {
        if (outsideInner(x, y)) {
            p.colour = QColor(0x604428);
            break;
        }
        p.shaded = false;
        if (y == 2 || y == 8 || y == 13) {
            p.colour = QColor(0x704E2C);
            break;
        }
        static const QRgb books[] = {0xA8342E, 0x345CA8, 0x40944C, 0xBE9E3E, 0x8A429E};
        const quint32 book = quint32(y / 6) * 0x04F9FFB7u ^ tile.seed ^ quint32(x >> 1) * 0x0127409Fu ^ 0x28B7BC6Fu;
        p.colour = QColor(books[int(unit(book) * 5.0f) % 5]);
        if (n > 0.86f)
            p.colour = p.colour.lighter(118);
        break;
    }
    case RenderClass::Rail:
        p.opaque = false;
        if (!tile.top)
            break;
        if (x == 4 || x == 5 || x == 10 || x == 11) {
            p.colour = QColor(0xA8A8AC);
            p.opaque = true;
        } else if (y % 5 == 0) {
            p.colour = QColor(0x684A2C);
            p.opaque = true;
        }
        break;
    case RenderClass::Metal:
        p.colour = plus(tile.base, int((1.0f - float(x + y) / 30.0f) * 34.0f + d * 14.0f));
        if (x == 0 || y == 0)
            p.colour = p.colour.lighter(120);
        if (x == kSide - 1 || y == kSide - 1)
            p.colour = p.colour.darker(126);
        if (x == 7 || x == 8 || y == 7 || y == 8)
            p.colour = p.colour.lighter(112);
        break;
    case RenderClass::Fluid:
        p.colour = plus(tile.base, int(std::sin(x * 0.9 + y * 1.7) * 16.0 + double(d * 12.0f)));
        break;
    case RenderClass::Cobweb:
        p.colour = QColor(0xE2E2E2);
        p.opaque = x % 4 == 0 || y % 4 == 0 || (x + y) % 8 == 0;
        break;
    case RenderClass::Cloth:
        p.colour = plus(tile.base, j / 2);
        if (n > 0.92f)
            p.colour = p.colour.lighter(112);
        break;
    case RenderClass::Workstation:
        if (outsideInner(x, y)) {
            p.colour = p.colour.darker(150);
            break;
        }
        p.shaded = false;
        if (x % 5 == 0 || y % 5 == 0)
            p.colour = p.colour.darker(120);
        if (inCentre(x, y, 6, 9) && n > 0.5f)
            p.colour = p.colour.lighter(125);
        break;
    default:
        break;
    }
}

} // namespace

void paintGeneratedTile(QImage& atlas, int column, int row, const QString& id, bool top)
{
    Tile tile;
    tile.lowerId = id.toLower();
    tile.renderClass = renderClassFor(id);
    tile.seed = idHash(id) * 0x0466F45Du;
    tile.top = top;
    tile.base = blockColorFor(id);
    for (int i = 0; i < kSpots; ++i) {
        const quint32 s = tile.seed ^ quint32(i) * 0x0127409Fu;
        tile.spotX[i] = int(unit(s ^ 0xCC623A9Bu) * 13.0f) + 1;
        tile.spotY[i] = int(unit(s ^ 0x6A99B44Cu) * 13.0f) + 1;
    }
    const quint32 face = (top ? 1u : 2u) * 0x9E3779B1u;

    for (int y = 0; y < kSide; ++y) {
        uchar* line = atlas.scanLine(row * kSide + y) + column * kSide * 4;
        for (int x = 0; x < kSide; ++x) {
            const float n = unit(tile.seed ^ face ^ quint32(y) * 0x04F9FFB7u ^ quint32(x) * 0x0127409Fu);
            Pixel p;
            p.colour = plus(tile.base, int((n - 0.5f) * 30.0f));
            applyClass(tile, x, y, n, p);
            if (p.shaded) {
                if (x == 0 || y == 0)
                    p.colour = p.colour.lighter(112);
                if (x == kSide - 1 || y == kSide - 1)
                    p.colour = p.colour.darker(122);
            }
            uchar* pixel = line + x * 4;
            pixel[0] = uchar(p.colour.red());
            pixel[1] = uchar(p.colour.green());
            pixel[2] = uchar(p.colour.blue());
            pixel[3] = p.opaque ? 255 : 0;
        }
    }
}
