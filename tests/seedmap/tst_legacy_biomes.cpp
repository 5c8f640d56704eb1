#include "BiomeGrid.h"

#include "seedmap/SeedMapTables.h"
#include "seedmap/worldgen/BiomeIds.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QSet>
#include <QtConcurrent>
#include <QtTest>

#include <vector>

using namespace worldgen;

// The overworld of ids 15–21: the layer's own map. No biome at a coordinate
// can be checked against the game, so these are its contracts: only ids the
// version had, the same answer at every scale and on every thread, and a map
// shaped like the old game's (oceans, thin connected rivers, shores on the
// coast, rare mushroom islands).
class TestLegacyBiomes : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheVersionsIds_data();
    void onlyTheVersionsIds();
    void sameMapEverywhere();
    void pinnedBiomeHoldsAtEveryScale();
    void scalesAgree_data();
    void scalesAgree();
    void mapShape_data();
    void mapShape();
    void heightsOfOneBiome_data();
    void heightsOfOneBiome();
    void heightsOfTheMap_data();
    void heightsOfTheMap();
    void heightsDoNotDependOnTheArea();
    void heightsRefuseAnotherGenerator();
};

namespace {

using worldgen::biome::FrozenRiver;
using worldgen::biome::MushroomFields;
using worldgen::biome::MushroomShore;
using worldgen::biome::River;

// The ids each version could generate in its overworld.
QSet<int> idsOfVersion(int mc)
{
    QSet<int> ids;
    for (int id = 0; id <= 39; ++id) {
        if (id != 8 && id != 9) // the nether and the end
            ids.insert(id);
    }
    for (int variant :
         {129, 130, 131, 132, 133, 134, 140, 149, 151, 155, 156, 157, 158, 160, 161, 162, 163, 164, 165, 166, 167})
        ids.insert(variant);
    if (mc >= 16) {
        for (int ocean = 44; ocean <= 50; ++ocean)
            ids.insert(ocean);
    }
    if (mc >= 17)
        ids.unite({168, 169});
    return ids;
}

bool isOcean(int id)
{
    return id == 0 || id == 10 || id == 24 || (id >= 44 && id <= 50);
}

bool isRiver(int id)
{
    return id == River || id == FrozenRiver;
}

bool isShore(int id)
{
    return id == 16 || id == 25 || id == 26 || id == MushroomShore;
}

bool isHillsOrMountains(int id)
{
    return id == 3 || id == 13 || id == 17 || id == 18 || id == 19 || id == 22 || id == 28 || id == 31 || id == 34 ||
           id == 131 || id == 162;
}

// Heights and ids of w × h 1:4 cells from (x, z); empty when the layer refuses.
struct Heights
{
    std::vector<float> heights;
    std::vector<int> ids;
};

Heights heightGrid(const Generator& g, int x, int z, int w, int h)
{
    SurfaceNoise noise;
    Heights grid;
    grid.heights.assign(size_t(w) * size_t(h), -1.0f);
    grid.ids.assign(size_t(w) * size_t(h), -1);
    if (initSurfaceNoise(&noise, g.mc, g.dim, g.seed) != 0 ||
        mapApproxHeight(grid.heights.data(), grid.ids.data(), g, noise, x, z, w, h) != 0)
        return {};
    return grid;
}

} // namespace

void TestLegacyBiomes::onlyTheVersionsIds_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<quint64>("seed");
    for (const int mc : {15, 16, 17, 21}) {
        for (const quint64 seed : {quint64(114514), quint64(-4172144997902289642LL)})
            QTest::addRow("%d, seed %llu", mc, static_cast<unsigned long long>(seed)) << mc << seed;
    }
}

void TestLegacyBiomes::onlyTheVersionsIds()
{
    QFETCH(int, mc);
    QFETCH(quint64, seed);
    const std::vector<int> cells = biomeGrid(seededGenerator(mc, Overworld, seed), 4, -256, -256, 512, 512, 16);
    QVERIFY(!cells.empty());
    const QSet<int> found(cells.begin(), cells.end());
    const QSet<int> allowed = idsOfVersion(mc);
    for (const int id : found) {
        QVERIFY2(allowed.contains(id), qPrintable(QStringLiteral("id %1 at version %2").arg(id).arg(mc)));
        QVERIFY2(!SeedMap::biomeName(id).startsWith(QStringLiteral("群系")), qPrintable(QString::number(id)));
    }
    // A 2 km square holds sea, rivers, shores and several land families.
    QVERIFY(std::any_of(found.begin(), found.end(), isOcean));
    QVERIFY(std::any_of(found.begin(), found.end(), isRiver));
    QVERIFY(std::any_of(found.begin(), found.end(), isShore));
    const int land = int(
        std::count_if(found.begin(), found.end(), [](int id) { return !isOcean(id) && !isRiver(id) && !isShore(id); }));
    QVERIFY2(land >= 5, qPrintable(QString::number(land)));
    if (mc >= 16)
        QVERIFY(std::any_of(found.begin(), found.end(), [](int id) { return id >= 44 && id <= 50; }));
}

void TestLegacyBiomes::sameMapEverywhere()
{
    const Generator g = seededGenerator(21, Overworld, 114514);
    const std::vector<int> alone = biomeGrid(g, 4, -40, 25, 96, 80, 16);
    QVERIFY(!alone.empty());
    // A second generator of the same seed draws the same map; another seed does not.
    QCOMPARE(biomeGrid(seededGenerator(21, Overworld, 114514), 4, -40, 25, 96, 80, 16), alone);
    QVERIFY(biomeGrid(seededGenerator(21, Overworld, 114515), 4, -40, 25, 96, 80, 16) != alone);
    // One generator shared by eight threads at once.
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    QList<QFuture<std::vector<int>>> together;
    for (int t = 0; t < 8; ++t)
        together.append(QtConcurrent::run(&pool, [&g] { return biomeGrid(g, 4, -40, 25, 96, 80, 16); }));
    for (QFuture<std::vector<int>>& future : together)
        QCOMPARE(future.result(), alone);
}

void TestLegacyBiomes::pinnedBiomeHoldsAtEveryScale()
{
    Generator g = seededGenerator(15, Overworld, 114514);
    g.pinnedBiome = 6;
    for (const int scale : {1, 4, 16}) {
        const std::vector<int> cells = biomeGrid(g, scale, -8, 3, 24, 24, 16);
        QVERIFY(!cells.empty());
        QVERIFY(std::all_of(cells.begin(), cells.end(), [](int id) { return id == 6; }));
    }
}

void TestLegacyBiomes::scalesAgree_data()
{
    QTest::addColumn<int>("mc");
    QTest::newRow("1.12.2") << 15;
    QTest::newRow("1.17.1") << 21;
}

void TestLegacyBiomes::scalesAgree()
{
    QFETCH(int, mc);
    const Generator g = seededGenerator(mc, Overworld, 42);
    // Blocks: each is the 1:4 cell holding it, in genBiomes at 1 and 2 as in getBiomeAt.
    const int bx0 = -1003;
    const int bz0 = 777;
    const int n = 96;
    const std::vector<int> blocks = biomeGrid(g, 1, bx0, bz0, n, n, 64);
    const std::vector<int> pairs = biomeGrid(g, 2, bx0 / 2, bz0 / 2, n / 2, n / 2, 32);
    QVERIFY(!blocks.empty() && !pairs.empty());
    QSet<int> seen;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int block = getBiomeAt(g, 1, bx0 + i, 64, bz0 + j);
            seen.insert(block);
            QCOMPARE(block, getBiomeAt(g, 4, (bx0 + i) >> 2, 16, (bz0 + j) >> 2));
            QCOMPARE(blocks[size_t(j) * n + size_t(i)], block);
        }
    }
    for (int j = 0; j < n / 2; ++j) {
        for (int i = 0; i < n / 2; ++i)
            QCOMPARE(pairs[size_t(j) * (n / 2) + size_t(i)], getBiomeAt(g, 2, bx0 / 2 + i, 32, bz0 / 2 + j));
    }
    // Coarser cells: the 1:4 cell of the centre block.
    for (const int scale : {4, 16, 64}) {
        const std::vector<int> cells = biomeGrid(g, scale, -20, 13, 48, 48, 1);
        QVERIFY(!cells.empty());
        for (int j = 0; j < 48; ++j) {
            for (int i = 0; i < 48; ++i) {
                const int cell = cells[size_t(j) * 48 + size_t(i)];
                seen.insert(cell);
                QCOMPARE(cell, getBiomeAt(g, scale, -20 + i, 1, 13 + j));
                QCOMPARE(cell, getBiomeAt(g, 1, (-20 + i) * scale + scale / 2, 0, (13 + j) * scale + scale / 2));
            }
        }
    }
    QVERIFY2(seen.size() > 3, "the area should not be one biome");
    // Heights do not matter before 1.18: two layers are the same map.
    Range r;
    r.x = -20;
    r.z = 13;
    r.sx = 48;
    r.sz = 48;
    r.sy = 2;
    std::vector<int> layers(size_t(48 * 48 * 2));
    QCOMPARE(genBiomes(g, layers.data(), r), 0);
    QVERIFY(std::equal(layers.begin(), layers.begin() + 48 * 48, layers.begin() + 48 * 48));
    QCOMPARE(std::vector<int>(layers.begin(), layers.begin() + 48 * 48), biomeGrid(g, 4, -20, 13, 48, 48, 0));
}

void TestLegacyBiomes::mapShape_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::newRow("114514") << quint64(114514);
    QTest::newRow("0") << quint64(0);
    QTest::newRow("-1") << quint64(-1);
}

void TestLegacyBiomes::mapShape()
{
    QFETCH(quint64, seed);
    const int n = 1024;
    // A border of one cell, so every inner cell has its four neighbours.
    const int side = n + 2;
    const std::vector<int> cells =
        biomeGrid(seededGenerator(17, Overworld, seed), 4, -n / 2 - 1, -n / 2 - 1, side, side, 16);
    QVERIFY(!cells.empty());
    auto at = [&](int i, int j) { return cells[size_t(j) * side + size_t(i)]; };
    qint64 ocean = 0, mushroom = 0, river = 0;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            const int id = at(i, j);
            const int around[4] = {at(i - 1, j), at(i + 1, j), at(i, j - 1), at(i, j + 1)};
            const bool riverNext = std::any_of(std::begin(around), std::end(around), isRiver);
            const bool oceanNext = std::any_of(std::begin(around), std::end(around), isOcean);
            ocean += isOcean(id);
            mushroom += id == MushroomFields || id == MushroomShore;
            if (isRiver(id)) {
                ++river;
                QVERIFY2(riverNext || oceanNext, qPrintable(QStringLiteral("lone river cell %1, %2").arg(i).arg(j)));
            }
            if (isShore(id))
                QVERIFY2(oceanNext, qPrintable(QStringLiteral("shore inland at %1, %2").arg(i).arg(j)));
        }
    }
    const double cellsInMap = double(n) * n;
    QVERIFY2(ocean >= 0.3 * cellsInMap && ocean <= 0.8 * cellsInMap, qPrintable(QString::number(ocean / cellsInMap)));
    QVERIFY2(mushroom < 0.01 * cellsInMap, qPrintable(QString::number(mushroom / cellsInMap)));
    // Rivers: present, and thin lines rather than lakes.
    QVERIFY(river > 0);
    QVERIFY2(river < 0.08 * cellsInMap, qPrintable(QString::number(river / cellsInMap)));
}

void TestLegacyBiomes::heightsOfOneBiome_data()
{
    QTest::addColumn<int>("biome");
    QTest::addColumn<float>("lowest");
    QTest::addColumn<float>("highest");
    // Sea below the water line, rivers near it, plains a little above,
    // hills and mountains higher.
    QTest::newRow("ocean") << 0 << 30.0f << 62.0f;
    QTest::newRow("deep ocean") << 24 << 20.0f << 45.0f;
    QTest::newRow("frozen river") << FrozenRiver << 58.0f << 62.0f;
    QTest::newRow("plains") << 1 << 65.0f << 71.0f;
    QTest::newRow("swamp") << 6 << 63.0f << 64.0f;
    QTest::newRow("wooded hills") << 18 << 74.0f << 96.0f;
    QTest::newRow("mountains") << 3 << 70.0f << 140.0f;
}

void TestLegacyBiomes::heightsOfOneBiome()
{
    QFETCH(int, biome);
    QFETCH(float, lowest);
    QFETCH(float, highest);
    Generator g = seededGenerator(16, Overworld, 114514);
    g.pinnedBiome = biome;
    const Heights grid = heightGrid(g, -300, 120, 128, 128);
    QVERIFY(!grid.heights.empty());
    const auto [low, high] = std::minmax_element(grid.heights.begin(), grid.heights.end());
    QVERIFY2(*low >= lowest && *high <= highest, qPrintable(QStringLiteral("%1 … %2").arg(*low).arg(*high)));
    QVERIFY(std::all_of(grid.ids.begin(), grid.ids.end(), [biome](int id) { return id == biome; }));
    // The noise moves the ground within the biome's variation.
    QVERIFY(*high > *low);
}

void TestLegacyBiomes::heightsOfTheMap_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<quint64>("seed");
    for (const int mc : {15, 21}) {
        for (const quint64 seed : {quint64(114514), quint64(0), quint64(-1)})
            QTest::addRow("%d, seed %llu", mc, static_cast<unsigned long long>(seed)) << mc << seed;
    }
}

void TestLegacyBiomes::heightsOfTheMap()
{
    QFETCH(int, mc);
    QFETCH(quint64, seed);
    const Generator g = seededGenerator(mc, Overworld, seed);
    const int n = 384;
    const Heights grid = heightGrid(g, -n / 2, -n / 2, n, n);
    QVERIFY(!grid.heights.empty());
    QCOMPARE(grid.ids, biomeGrid(g, 4, -n / 2, -n / 2, n, n, 0));
    double hills = 0, plains = 0;
    int hillCells = 0, plainCells = 0;
    for (size_t at = 0; at < grid.heights.size(); ++at) {
        const float height = grid.heights[at];
        const int id = grid.ids[at];
        const QString where = QStringLiteral("cell %1, biome %2, height %3").arg(at).arg(id).arg(height);
        QVERIFY2(height >= 0.0f && height <= 255.0f, qPrintable(where));
        if (isOcean(id))
            QVERIFY2(height < 63.0f, qPrintable(where));
        else if (isRiver(id))
            QVERIFY2(height >= 58.0f && height < 63.0f, qPrintable(where));
        else
            QVERIFY2(height >= 63.0f, qPrintable(where));
        if (isHillsOrMountains(id)) {
            hills += height;
            ++hillCells;
        } else if (id == 1) {
            plains += height;
            ++plainCells;
        }
    }
    if (plainCells > 0) {
        QVERIFY2(qAbs(plains / plainCells - 68.0) < 3.0, qPrintable(QString::number(plains / plainCells)));
        if (hillCells > 0)
            QVERIFY(hills / hillCells > plains / plainCells + 5.0);
    }
}

void TestLegacyBiomes::heightsDoNotDependOnTheArea()
{
    // The smoothing reads neighbours beyond the area: a cell's height is the
    // same asked alone, at an area's edge or inside it, on any thread.
    const Generator g = seededGenerator(21, Overworld, 114514);
    const Heights whole = heightGrid(g, 200, -90, 64, 48);
    QVERIFY(!whole.heights.empty());
    for (const auto& [i, j] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}, {31, 20}}) {
        const Heights alone = heightGrid(g, 200 + i, -90 + j, 1, 1);
        QVERIFY(!alone.heights.empty());
        QCOMPARE(alone.heights.front(), whole.heights[size_t(j) * 64 + size_t(i)]);
        QCOMPARE(alone.ids.front(), whole.ids[size_t(j) * 64 + size_t(i)]);
    }
    const Heights part = heightGrid(g, 220, -80, 20, 30);
    for (int j = 0; j < 30; ++j) {
        for (int i = 0; i < 20; ++i)
            QCOMPARE(part.heights[size_t(j) * 20 + size_t(i)], whole.heights[size_t(j + 10) * 64 + size_t(i + 20)]);
    }
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    QList<QFuture<std::vector<float>>> together;
    for (int t = 0; t < 8; ++t)
        together.append(QtConcurrent::run(&pool, [&g] { return heightGrid(g, 200, -90, 64, 48).heights; }));
    for (QFuture<std::vector<float>>& future : together)
        QCOMPARE(future.result(), whole.heights);
}

void TestLegacyBiomes::heightsRefuseAnotherGenerator()
{
    const Generator g = seededGenerator(15, Overworld, 114514);
    SurfaceNoise noise;
    QCOMPARE(initSurfaceNoise(&noise, 15, Overworld, 114514), 0);
    float height = -1.0f;
    QCOMPARE(mapApproxHeight(&height, nullptr, g, noise, 0, 0, 1, 1), 0);
    // Noise prepared for another seed, version or dimension; a negative size.
    SurfaceNoise other;
    initSurfaceNoise(&other, 15, Overworld, 114515);
    QVERIFY(mapApproxHeight(&height, nullptr, g, other, 0, 0, 1, 1) != 0);
    initSurfaceNoise(&other, 22, Overworld, 114514);
    QVERIFY(mapApproxHeight(&height, nullptr, g, other, 0, 0, 1, 1) != 0);
    QVERIFY(initSurfaceNoise(&other, 15, Nether, 114514) != 0);
    QVERIFY(mapApproxHeight(&height, nullptr, seededGenerator(15, Nether, 114514), other, 0, 0, 1, 1) != 0);
    QVERIFY(mapApproxHeight(&height, nullptr, g, noise, 0, 0, -1, 1) != 0);
    // An area reaching past the coordinates' range is refused, not wrapped.
    QVERIFY(mapApproxHeight(&height, nullptr, g, noise, std::numeric_limits<int>::max(), 0, 1, 1) != 0);
}

QTEST_GUILESS_MAIN(TestLegacyBiomes)
#include "tst_legacy_biomes.moc"
