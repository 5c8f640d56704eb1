// Climate values and approximate heights of 1.18+ worlds: "climate" and "heights".

#include "DevCommand.h"
#include "DevData.h"

#include "seedmap/SeedText.h"
#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// A generator for the overworld of `seed` under version `mc`, reading the
// release data from `--data DIR` when given; false with the reason on err.
bool overworldGenerator(const DevArgs& args, qint64 seed, int mc, worldgen::Generator* g, QTextStream& err)
{
    if (!seededGenerator(args, mc, worldgen::Overworld, quint64(seed), g, err))
        return false;
    if (!g->router) {
        err << QStringLiteral("version %1 has no noise router (ids 22 and later, with their release data)").arg(mc)
            << '\n';
        return false;
    }
    return true;
}

bool seedAndVersion(const DevArgs& args, qint64* seed, qint64* mc)
{
    QString seedWord;
    if (!args.text(QStringLiteral("--seed"), &seedWord) || !args.integer(QStringLiteral("--mc"), mc))
        return false;
    *seed = SeedMap::parseSeed(seedWord);
    return true;
}

int runClimate(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    qint64 seed = 0;
    qint64 mc = 0;
    QList<qint64> at;
    if (!seedAndVersion(args, &seed, &mc) || !args.integers(QStringLiteral("--at"), 3, &at)) {
        err << "usage: varn-devtool climate --seed S --mc V --at X Y Z [--data DIR]\n";
        return 2;
    }
    worldgen::Generator g;
    if (!overworldGenerator(args, seed, int(mc), &g, err))
        return 1;
    // The 1:4 cell holding the block.
    const worldgen::ClimateSample c = worldgen::sampleClimate(g, int(at[0]) >> 2, int(at[1]) >> 2, int(at[2]) >> 2);
    out << "temperature     " << c.temperature << '\n'
        << "humidity        " << c.humidity << '\n'
        << "continentalness " << c.continentalness << '\n'
        << "erosion         " << c.erosion << '\n'
        << "depth           " << c.depth << '\n'
        << "weirdness       " << c.weirdness << '\n';
    return 0;
}

int runHeights(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    qint64 seed = 0;
    qint64 mc = 0;
    qint64 size = 0;
    QList<qint64> at;
    QString png;
    if (!seedAndVersion(args, &seed, &mc) || !args.integers(QStringLiteral("--at"), 2, &at) ||
        !args.integer(QStringLiteral("--size"), &size) || size < 1 || size > 4096 ||
        !args.text(QStringLiteral("--png"), &png)) {
        err << "usage: varn-devtool heights --seed S --mc V --at X Z --size N --png FILE [--data DIR]\n"
               "  N × N cells of 4 blocks centred on block X Z, one pixel each (N up to 4096)\n";
        return 2;
    }
    // Heights need no noise router: the older overworlds take theirs from their biomes.
    worldgen::Generator g;
    if (!seededGenerator(args, int(mc), worldgen::Overworld, quint64(seed), &g, err))
        return 1;
    worldgen::SurfaceNoise noise;
    const int n = int(size);
    std::vector<float> heights(size_t(n) * size_t(n));
    if (worldgen::initSurfaceNoise(&noise, int(mc), worldgen::Overworld, quint64(seed)) != 0 ||
        worldgen::mapApproxHeight(heights.data(), nullptr, g, noise, (int(at[0]) >> 2) - n / 2,
                                  (int(at[1]) >> 2) - n / 2, n, n) != 0) {
        err << "no heights for version " << mc
            << " (ids 22 and later need their release data: worldgen build, or --data DIR)\n";
        return 1;
    }
    // Grey from the lowest to the highest cell of the picture.
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    const float span = std::max(*high - *low, 1.0f);
    QImage image(n, n, QImage::Format_Grayscale8);
    for (int z = 0; z < n; ++z) {
        uchar* row = image.scanLine(z);
        for (int x = 0; x < n; ++x)
            row[x] = uchar(255.0f * (heights[size_t(z) * size_t(n) + size_t(x)] - *low) / span);
    }
    if (!image.save(png, "PNG")) {
        err << "cannot write " << png << '\n';
        return 1;
    }
    out << "heights " << *low << " .. " << *high << " written to " << png << '\n';
    return 0;
}

} // namespace

VARN_DEVTOOL_COMMAND("climate", "climate --seed S --mc V --at X Y Z [--data DIR]", runClimate);
VARN_DEVTOOL_COMMAND("heights", "heights --seed S --mc V --at X Z --size N --png FILE [--data DIR]", runHeights);
