// Biomes: "biomes" as a picture in the seed map's colours, or at listed
// blocks in the form of the world-generation test vectors.

#include "DevCommand.h"
#include "DevData.h"

#include "seedmap/SeedMapTables.h"
#include "seedmap/SeedText.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QTextStream>

#include <algorithm>

namespace {

const char* const Usage = "usage: varn-devtool biomes --seed S --mc V --dim D --scale N --at X Z --size W --png FILE "
                          "[--data DIR]\n"
                          "       varn-devtool biomes --seed S --mc V --dim D --points FILE [--data DIR]\n"
                          "  a W × W picture of cells of N blocks centred on block X Z (W up to 4096), or the biome\n"
                          "  of each block \"x,y,z\" of FILE printed as \"x,y,z,minecraft:name\"\n";

// Exit code 1 with the reason.
int cannotAnswer(const worldgen::Generator& g, QTextStream& err)
{
    err << "varn-devtool: no biomes for version " << g.mc << " in dimension " << g.dim
        << " (versions from 22 need their release data: worldgen build, or --data DIR)\n";
    return 1;
}

int runPicture(const DevArgs& args, const worldgen::Generator& g, QTextStream& out, QTextStream& err)
{
    qint64 scale = 0;
    qint64 size = 0;
    QList<qint64> at;
    QString png;
    if (!args.integer(QStringLiteral("--scale"), &scale) || scale < 1 || scale > 256 ||
        !args.integers(QStringLiteral("--at"), 2, &at) || !args.integer(QStringLiteral("--size"), &size) || size < 1 ||
        size > 4096 || !args.text(QStringLiteral("--png"), &png)) {
        err << Usage;
        return 2;
    }
    const int n = int(size);
    worldgen::Range range;
    range.scale = int(scale);
    range.x = int(worldgen::floorDiv(at[0], scale)) - n / 2;
    range.z = int(worldgen::floorDiv(at[1], scale)) - n / 2;
    range.sx = n;
    range.sz = n;
    range.y = int(worldgen::floorDiv(SeedMap::sampleY(g.dim), scale));
    const std::unique_ptr<int[]> cells = worldgen::allocCache(g, range);
    if (!cells || worldgen::genBiomes(g, cells.get(), range) != 0)
        return cannotAnswer(g, err);

    QImage image(n, n, QImage::Format_RGB32);
    QMap<int, int> counts;
    for (int z = 0; z < n; ++z) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(z));
        for (int x = 0; x < n; ++x) {
            const int id = cells[size_t(z) * size_t(n) + size_t(x)];
            row[x] = SeedMap::biomeColor(id).rgb();
            ++counts[id];
        }
    }
    if (!image.save(png, "PNG")) {
        err << "varn-devtool: cannot write " << png << '\n';
        return 1;
    }
    // The biomes of the picture, the largest share first.
    QList<QPair<int, int>> shares;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        shares.append({it.value(), it.key()});
    std::sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& share : shares)
        out << QStringLiteral("%1 %2 %3 %4%\n")
                   .arg(share.second, 4)
                   .arg(biomeLabel(share.second), -34)
                   .arg(SeedMap::biomeName(share.second))
                   .arg(100.0 * share.first / (double(n) * n), 0, 'f', 2);
    out << "written to " << png << '\n';
    return 0;
}

int runPoints(const DevArgs& args, const worldgen::Generator& g, QTextStream& out, QTextStream& err)
{
    QString path;
    args.text(QStringLiteral("--points"), &path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        err << "varn-devtool: cannot read " << path << '\n';
        return 1;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        if (lineNumber == 1 && line == QLatin1String("x,y,z")) {
            out << "x,y,z,biome\n";
            continue;
        }
        const QStringList fields = line.split(QLatin1Char(','));
        int block[3] = {};
        bool ok = fields.size() == 3;
        for (int i = 0; ok && i < 3; ++i)
            block[i] = fields.at(i).trimmed().toInt(&ok);
        if (!ok) {
            err << "varn-devtool: " << path << ':' << lineNumber << ": not \"x,y,z\": " << line << '\n';
            return 1;
        }
        const int id = worldgen::getBiomeAt(g, 1, block[0], block[1], block[2]);
        if (id < 0)
            return cannotAnswer(g, err);
        out << block[0] << ',' << block[1] << ',' << block[2] << ',' << biomeLabel(id) << '\n';
    }
    return 0;
}

int runBiomes(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    QString seedWord;
    qint64 mc = 0;
    qint64 dim = 0;
    if (!args.text(QStringLiteral("--seed"), &seedWord) || !args.integer(QStringLiteral("--mc"), &mc) ||
        !args.integer(QStringLiteral("--dim"), &dim)) {
        err << Usage;
        return 2;
    }
    worldgen::Generator g;
    if (!seededGenerator(args, int(mc), int(dim), quint64(SeedMap::parseSeed(seedWord)), &g, err))
        return 1;
    QString points;
    return args.text(QStringLiteral("--points"), &points) ? runPoints(args, g, out, err)
                                                          : runPicture(args, g, out, err);
}

} // namespace

VARN_DEVTOOL_COMMAND("biomes",
                     "biomes --seed S --mc V --dim D (--scale N --at X Z --size W --png FILE | --points FILE) "
                     "[--data DIR]",
                     runBiomes);
