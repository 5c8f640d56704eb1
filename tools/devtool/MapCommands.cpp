// The seed map's renderer and structure search: "map" writes a view as the
// page renders it (tiles of 320 × 300, markers in the picture), "find" lists
// what the structure finder would.

#include "DevCommand.h"
#include "DevData.h"

#include "seedmap/MapRenderer.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/SeedText.h"
#include "seedmap/StructureSearch.h"

#include <QPainter>
#include <QTextStream>

#include <cmath>

namespace {

constexpr int PageTileWidth = 320;
constexpr int PageTileHeight = 300;
constexpr int FinderMaxCount = 120;
constexpr int MarkerRadius = 4;

bool parseSize(const QString& text, int* width, int* height)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false;
    bool okH = false;
    if (parts.size() == 2) {
        *width = parts.at(0).toInt(&okW);
        *height = parts.at(1).toInt(&okH);
    }
    return okW && okH && *width > 0 && *height > 0 && *width <= 8192 && *height <= 8192;
}

void drawMarkers(QImage* image, const MapResult& r)
{
    QPainter painter(image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.5));
    for (const StructureHit& hit : r.structures) {
        const double x = (hit.x - r.centreX) / double(r.scale) + r.width / 2;
        const double y = (hit.z - r.centreZ) / double(r.scale) + r.height / 2;
        painter.setBrush(SeedMap::structureColor(hit.type));
        painter.drawEllipse(QPointF(x, y), MarkerRadius, MarkerRadius);
    }
}

int runMap(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    QString seedWord;
    QString sizeWord;
    QString png;
    qint64 mc = 0;
    qint64 dim = 0;
    qint64 scale = 0;
    QList<qint64> centre;
    int width = 0;
    int height = 0;
    if (!args.text(QStringLiteral("--seed"), &seedWord) || !args.integer(QStringLiteral("--mc"), &mc) ||
        !args.integer(QStringLiteral("--dim"), &dim) || !args.integers(QStringLiteral("--centre"), 2, &centre) ||
        !args.integer(QStringLiteral("--scale"), &scale) || scale < 1 || scale > 4096 ||
        !args.text(QStringLiteral("--size"), &sizeWord) || !parseSize(sizeWord, &width, &height) ||
        !args.text(QStringLiteral("--png"), &png)) {
        err << "usage: varn-devtool map --seed S --mc V --dim D --centre X Z --scale N --size WxH [--relief] "
               "--png FILE [--data DIR]\n";
        return 2;
    }
    if (!serveDataOption(args, int(mc), err))
        return 1;
    int done = 0;
    int total = 0;
    int cached = 0;
    const MapResult r = SeedMap::renderMap(
        quint64(SeedMap::parseSeed(seedWord)), int(mc), int(dim), int(centre.at(0)), int(centre.at(1)), width, height,
        int(scale), 0, 0, args.flag(QStringLiteral("--relief")), PageTileWidth, PageTileHeight,
        [&](int, int, int, int, const QImage&, int tileDone, int tileTotal, bool fromCache) {
            done = tileDone;
            total = tileTotal;
            cached += fromCache ? 1 : 0;
        },
        nullptr);
    if (r.image.isNull()) {
        err << "varn-devtool: nothing rendered (the view lies beyond the blocks the map can show)\n";
        return 1;
    }
    QImage picture = r.image;
    drawMarkers(&picture, r);
    if (!picture.save(png, "PNG")) {
        err << "varn-devtool: cannot write " << png << '\n';
        return 1;
    }
    out << "tiles " << done << '/' << total << ", cached " << cached << ", markers " << r.structures.size() << '\n';
    return 0;
}

int runFind(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    QString seedWord;
    qint64 mc = 0;
    qint64 dim = 0;
    qint64 type = 0;
    qint64 radius = 0;
    QList<qint64> centre{0, 0};
    const bool centreGiven = words.contains(QStringLiteral("--centre"));
    if (!args.text(QStringLiteral("--seed"), &seedWord) || !args.integer(QStringLiteral("--mc"), &mc) ||
        !args.integer(QStringLiteral("--dim"), &dim) || !args.integer(QStringLiteral("--type"), &type) ||
        !args.integer(QStringLiteral("--radius"), &radius) ||
        (centreGiven && !args.integers(QStringLiteral("--centre"), 2, &centre))) {
        err << "usage: varn-devtool find --seed S --mc V --dim D --type T --radius R [--centre X Z] [--data DIR]\n";
        return 2;
    }
    if (!serveDataOption(args, int(mc), err))
        return 1;
    const QList<StructureHit> hits =
        SeedMap::findStructures(quint64(SeedMap::parseSeed(seedWord)), int(mc), int(dim), int(type), int(centre.at(0)),
                                int(centre.at(1)), int(qBound<qint64>(0, radius, 1 << 30)), FinderMaxCount);
    out << QStringLiteral("类型 x z 距离\n");
    for (const StructureHit& hit : hits) {
        const double distance = std::hypot(double(hit.x - centre.at(0)), double(hit.z - centre.at(1)));
        out << SeedMap::structureName(hit.type) << ' ' << hit.x << ' ' << hit.z << ' ' << qRound64(distance) << '\n';
    }
    return 0;
}

} // namespace

VARN_DEVTOOL_COMMAND("map",
                     "map --seed S --mc V --dim D --centre X Z --scale N --size WxH [--relief] --png FILE [--data DIR]",
                     runMap);
VARN_DEVTOOL_COMMAND("find", "find --seed S --mc V --dim D --type T --radius R [--centre X Z] [--data DIR]", runFind);
