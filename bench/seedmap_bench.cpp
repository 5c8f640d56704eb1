// Seed-map speed: biome cells per second at 1:4 (genBiomes, one thread and
// every core; ids 15 and 21 on one thread) and blocks per second at 1:1
// (getBiomeAt), the structure search of every kind, and a 1024 × 1024 view
// rendered as the page does (one call) and split over eight threads, beside
// Java random draws per second on one thread measured in the same run.
//
//   seedmap_bench [--data DIR]   DIR: the unpacked data of release 1.21.4; by
//                                default 1.21.4.tar.gz of the world-generation
//                                test data (../shared/worldgen-data, or
//                                VARN_WORLDGEN_TESTDATA) is unpacked
#include "KeptRelease.h"

#include "seedmap/MapRenderer.h"
#include "seedmap/StructureSearch.h"
#include "seedmap/worldgen/JavaRandom.h"
#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtConcurrent>

#include <cstdio>
#include <vector>

namespace {

constexpr quint64 Seed = 114514;
constexpr int Side = 1024;    // cells (1:4) or blocks (1:1) on each side
constexpr int SurfaceY = 319; // the overworld's sample height
constexpr double GoalPerThread = 400000.0;
constexpr int SearchRadius = 1536;
constexpr double SearchGoalSeconds = 0.6;
constexpr int ViewSide = 1024;
constexpr int ViewScale = 4;
constexpr int TileWidth = 320; // the page's tiles
constexpr int TileHeight = 300;
constexpr double ViewGoalMs = 150.0;

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

double javaDrawsPerSecond()
{
    constexpr qint64 Draws = 200'000'000;
    worldgen::JavaRandom random(Seed);
    quint32 mix = 0;
    QElapsedTimer timer;
    timer.start();
    for (qint64 i = 0; i < Draws; ++i)
        mix ^= quint32(random.nextInt());
    const double s = seconds(timer);
    std::printf("  (checksum %08x)\n", mix);
    return double(Draws) / s;
}

// Rows [z0, z1) of the 1:4 area at the surface; the cells made.
qint64 quarterRows(const worldgen::Generator& g, int z0, int z1)
{
    worldgen::Range r;
    r.scale = 4;
    r.x = -Side / 2;
    r.z = -Side / 2 + z0;
    r.sx = Side;
    r.sz = z1 - z0;
    r.y = SurfaceY / 4;
    const std::unique_ptr<int[]> cells = worldgen::allocCache(g, r);
    if (!cells || worldgen::genBiomes(g, cells.get(), r) != 0)
        return 0;
    return qint64(r.sx) * r.sz;
}

double cellsPerSecondOneThread(const worldgen::Generator& g)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 cells = quarterRows(g, 0, Side);
    return double(cells) / seconds(timer);
}

double cellsPerSecondAllCores(const worldgen::Generator& g, int threads)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QElapsedTimer timer;
    timer.start();
    QList<QFuture<qint64>> bands;
    for (int t = 0; t < threads; ++t) {
        const int z0 = Side * t / threads;
        const int z1 = Side * (t + 1) / threads;
        // Each band its own generator, as each render has its own.
        bands.append(QtConcurrent::run(&pool, [g, z0, z1] { return quarterRows(g, z0, z1); }));
    }
    qint64 cells = 0;
    for (QFuture<qint64>& band : bands)
        cells += band.result();
    return double(cells) / seconds(timer);
}

double blocksPerSecond(const worldgen::Generator& g)
{
    QElapsedTimer timer;
    timer.start();
    qint64 sum = 0;
    for (int z = -Side / 2; z < Side / 2; ++z) {
        for (int x = -Side / 2; x < Side / 2; ++x)
            sum += worldgen::getBiomeAt(g, 1, x, SurfaceY, z);
    }
    const double s = seconds(timer);
    std::printf("  (checksum %lld)\n", static_cast<long long>(sum));
    return double(Side) * Side / s;
}

// The finder's search of every overworld kind around the origin: seconds and hits.
double searchSeconds(int mc, int* hits)
{
    QElapsedTimer timer;
    timer.start();
    *hits = SeedMap::findStructures(Seed, mc, worldgen::Overworld, -1, 0, 0, SearchRadius, 120).size();
    return seconds(timer);
}

MapResult renderView(int centreX, int centreZ, int width, int height)
{
    return SeedMap::renderMap(Seed, 28, worldgen::Overworld, centreX, centreZ, width, height, ViewScale, 0, 0, false,
                              TileWidth, TileHeight, {}, nullptr);
}

// The view's 4 × 4 tiles as eight calls of two tiles each, all at once; the markers found.
int renderViewInPairs(int threads)
{
    const int tileBlocksX = TileWidth * ViewScale;
    const int tileBlocksZ = TileHeight * ViewScale;
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QList<QFuture<MapResult>> calls;
    for (int row = -2; row <= 1; ++row) {
        for (int column = -2; column <= 1; column += 2) {
            // Two tiles side by side, centred on their shared edge.
            const int centreX = (column + 1) * tileBlocksX;
            const int centreZ = row * tileBlocksZ + tileBlocksZ / 2;
            calls.append(
                QtConcurrent::run(&pool, [=] { return renderView(centreX, centreZ, 2 * TileWidth, TileHeight); }));
        }
    }
    int markers = 0;
    for (QFuture<MapResult>& call : calls)
        markers += call.result().structures.size();
    return markers;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("data"), QStringLiteral("unpacked data of release 1.21.4"), QStringLiteral("DIR")});
    parser.process(app);

    worldgen::ReleaseDataPtr data;
    QString error;
    const QString folder = parser.value(QStringLiteral("data"));
    if (!folder.isEmpty()) {
        data = worldgen::loadData(folder, &error);
    } else {
        const KeptRelease kept = keptRelease(QStringLiteral("1.21.4"));
        data = kept.data;
        error = kept.skip.isEmpty() ? kept.error : kept.skip + QStringLiteral("; give --data DIR");
    }
    if (!data) {
        std::fprintf(stderr, "seedmap_bench: %s\n", qPrintable(error));
        return 1;
    }
    worldgen::Generator g;
    worldgen::setupGenerator(&g, 28, 0, data);
    worldgen::applySeed(&g, worldgen::Overworld, Seed);
    const int threads = QThread::idealThreadCount();

    std::printf("seed map, release 1.21.4 (id 28), seed %llu, overworld at y %d, %d threads\n",
                static_cast<unsigned long long>(Seed), SurfaceY, threads);
    std::printf("reference: Java random draws, one thread\n");
    const double draws = javaDrawsPerSecond();
    std::printf("  %.1f M draws/s\n", draws / 1e6);

    std::printf("1:4 genBiomes, %d x %d cells, one thread\n", Side, Side);
    const double one = cellsPerSecondOneThread(g);
    std::printf("  %.0f cells/s (goal at least %.0f per thread: %s); %.0f Java draws per cell\n", one, GoalPerThread,
                one >= GoalPerThread ? "met" : "not met", draws / one);

    std::printf("1:4 genBiomes, %d x %d cells, %d threads\n", Side, Side, threads);
    const double all = cellsPerSecondAllCores(g, threads);
    std::printf("  %.0f cells/s, %.0f per thread\n", all, all / threads);

    std::printf("1:1 getBiomeAt, %d x %d blocks, one thread\n", Side, Side);
    const double blocks = blocksPerSecond(g);
    std::printf("  %.0f blocks/s; %.0f Java draws per block\n", blocks, draws / blocks);

    // The older overworlds are the layer's own map, with no release data.
    for (int mc : {15, 21}) {
        worldgen::Generator legacy;
        worldgen::setupGenerator(&legacy, mc, 0);
        worldgen::applySeed(&legacy, worldgen::Overworld, Seed);
        std::printf("1:4 genBiomes, id %d, %d x %d cells, one thread\n", mc, Side, Side);
        const double cells = cellsPerSecondOneThread(legacy);
        std::printf("  %.0f cells/s; %.0f Java draws per cell\n", cells, draws / cells);
    }

    // The renderer and the search read the release through the layer's own store.
    worldgen::keepReleaseData(QStringLiteral("1.21.4"), data);
    for (int mc : {20, 28}) {
        int hits = 0;
        const double s = searchSeconds(mc, &hits);
        std::printf("findStructures type -1, radius %d, id %d, one thread\n", SearchRadius, mc);
        std::printf("  %.3f s, %d hits (goal under %.1f s: %s)\n", s, hits, SearchGoalSeconds,
                    s < SearchGoalSeconds ? "met" : "not met");
    }

    std::printf("renderMap %d x %d at scale %d with markers, tiles %d x %d, relief off\n", ViewSide, ViewSide,
                ViewScale, TileWidth, TileHeight);
    QElapsedTimer timer;
    timer.start();
    const MapResult view = renderView(0, 0, ViewSide, ViewSide);
    const double oneMs = seconds(timer) * 1e3;
    std::printf("  one call (the page's way): %.0f ms, %d tiles, %d markers\n", oneMs, view.newTiles.size(),
                view.structures.size());
    timer.restart();
    const int markers = renderViewInPairs(8);
    const double eightMs = seconds(timer) * 1e3;
    std::printf("  eight concurrent calls over its tiles: %.0f ms, %d markers (goal under %.0f ms: %s)\n", eightMs,
                markers, ViewGoalMs, eightMs < ViewGoalMs ? "met" : "not met");
    return 0;
}
