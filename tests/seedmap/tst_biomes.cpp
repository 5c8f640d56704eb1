#include "BiomeGrid.h"
#include "FakeDataGenerator.h"
#include "KeptRelease.h"

#include "seedmap/worldgen/BiomeIds.h"
#include "seedmap/worldgen/ClimateIndex.h"
#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QtConcurrent>
#include <QtTest>

#include <vector>

using namespace worldgen;

// Biomes: the game's answers at the test data's cells, the nearest-entry
// search against the full scan, the nether and the end, and biome grids.
class TestBiomes : public QObject
{
    Q_OBJECT

private slots:
    void gameBiomesAtTheVectorRows_data();
    void gameBiomesAtTheVectorRows();
    void nameTableCoversEveryRelease_data();
    void nameTableCoversEveryRelease();
    void unknownNamesGetStableNumbers();
    void treeSearchEqualsScanOnReleaseLists_data();
    void treeSearchEqualsScanOnReleaseLists();
    void treeSearchEqualsScanOnHandmadeList();
    void netherShowsItsFiveBiomes_data();
    void netherShowsItsFiveBiomes();
    void netherIsOneBiomeBefore20();
    void netherOf20And21UsesTheFivePoints();
    void endBiomesAndHeights_data();
    void endBiomesAndHeights();
    void scalesAgree_data();
    void scalesAgree();
    void sameGridOnEightThreads();
    void gridsStayTheSame_data();
    void gridsStayTheSame();
    void gridBounds();
    void noDataNoBiomes();
};

namespace {

QSet<int> idsOf(const std::vector<int>& cells)
{
    return QSet<int>(cells.begin(), cells.end());
}

BiomeParameters entry(const char* biome, ParameterRange temperature, ParameterRange humidity,
                      ParameterRange weirdness, double offset)
{
    BiomeParameters p;
    p.biome = QLatin1String(biome);
    p.temperature = temperature;
    p.humidity = humidity;
    p.weirdness = weirdness;
    p.offset = offset;
    return p;
}

// The biome names of a release's two lists.
QSet<QString> namesOf(const ReleaseData& data)
{
    QSet<QString> names;
    for (const BiomeParameters& p : data.overworldBiomes + data.netherBiomes)
        names.insert(p.biome);
    return names;
}

// A random climate in −1.5 … 1.5 per value; every third value lands on one
// of the entry's bounds, where ties between neighbouring entries happen.
ClimatePoint randomPoint(QRandomGenerator& random, const QVector<BiomeParameters>& list)
{
    const BiomeParameters& near = list.at(int(random.bounded(list.size())));
    const ParameterRange ranges[] = {near.temperature, near.humidity, near.continentalness,
                                     near.erosion,     near.depth,    near.weirdness};
    ClimateSample c;
    double* values[] = {&c.temperature, &c.humidity, &c.continentalness, &c.erosion, &c.depth, &c.weirdness};
    for (int k = 0; k < 6; ++k) {
        switch (random.bounded(3)) {
        case 0:
            *values[k] = random.bounded(2) ? ranges[k].min : ranges[k].max;
            break;
        default:
            *values[k] = random.generateDouble() * 3.0 - 1.5;
        }
    }
    return quantiseClimate(c);
}

const QSet<int> NetherBiomes{biome::NetherWastes, biome::SoulSandValley, biome::CrimsonForest, biome::WarpedForest,
                             biome::BasaltDeltas};
const QSet<int> EndBiomes{biome::TheEnd, biome::SmallEndIslands, biome::EndMidlands, biome::EndHighlands,
                          biome::EndBarrens};

} // namespace

void TestBiomes::gameBiomesAtTheVectorRows_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("dim");
    QTest::newRow("overworld 1.18.2") << "1.18.2" << 22 << 0;
    QTest::newRow("overworld 1.19.4") << "1.19.4" << 24 << 0;
    QTest::newRow("overworld 1.20.6") << "1.20.6" << 25 << 0;
    QTest::newRow("overworld 1.21.1") << "1.21.1" << 26 << 0;
    QTest::newRow("overworld 1.21.4") << "1.21.4" << 28 << 0;
    QTest::newRow("nether 1.21.4") << "1.21.4" << 28 << -1;
}

void TestBiomes::gameBiomesAtTheVectorRows()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    QFETCH(int, dim);
    const QString name = (dim == 0 ? QStringLiteral("vectors/overworld-") : QStringLiteral("vectors/nether-")) +
                         release + QStringLiteral(".csv");
    WORLDGEN_TESTDATA_OR_SKIP(csvPath, name);
    KEPT_RELEASE_OR_SKIP(data, release);

    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> header = csv.readLine().trimmed().split(',');
    const int x = header.indexOf("x");
    const int expected = header.indexOf("biome");
    const QList<QByteArray> climateColumns{"temperature", "humidity", "continentalness", "erosion", "depth", "weirdness"};
    QHash<qint64, Generator> generators;
    QStringList wrong;
    int rows = 0;
    while (!csv.atEnd()) {
        const QList<QByteArray> f = csv.readLine().trimmed().split(',');
        if (f.size() != header.size())
            continue;
        ++rows;
        const qint64 seed = f.at(header.indexOf("seed")).toLongLong();
        if (!generators.contains(seed))
            generators.insert(seed, seededGenerator(mc, dim, quint64(seed), data));
        const Generator& g = generators[seed];
        const int bx = f.at(x).toInt();
        const int by = f.at(x + 1).toInt();
        const int bz = f.at(x + 2).toInt();
        const QString ours = biomeResourceName(getBiomeAt(g, 1, bx, by, bz));
        const QString game = QString::fromLatin1(f.at(expected));
        if (ours == game)
            continue;
        // The climate columns tell a wrong climate from a wrong search.
        QString climate;
        const ClimateSample c = sampleClimate(g, bx >> 2, by >> 2, bz >> 2);
        const double values[] = {c.temperature, c.humidity, c.continentalness, c.erosion, c.depth, c.weirdness};
        for (int k = 0; k < climateColumns.size(); ++k) {
            const int column = header.indexOf(climateColumns.at(k));
            climate += QStringLiteral(" %1 %2/%3")
                           .arg(QString::fromLatin1(climateColumns.at(k)))
                           .arg(values[k], 0, 'f', 6)
                           .arg(column < 0 ? QStringLiteral("?") : QString::fromLatin1(f.at(column)));
        }
        wrong << QStringLiteral("seed %1 at %2 %3 %4: %5, game %6;%7")
                     .arg(seed)
                     .arg(bx)
                     .arg(by)
                     .arg(bz)
                     .arg(ours, game, climate);
    }
    QVERIFY(rows > 0);
    // Known difference, kept visible: the nether's noise settings ask for the
    // game's older random source, whose seeding of the climate noises no public
    // source describes, so our nether climate is not the game's.
    QEXPECT_FAIL("nether 1.21.4", "the nether's legacy random source is not reproduced", Continue);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 rows differ (ours/game), first: ")
                                             .arg(wrong.size())
                                             .arg(rows) +
                                         wrong.mid(0, 3).join(QStringLiteral(" | "))));
}

void TestBiomes::nameTableCoversEveryRelease_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QList<int>>("absent");
    // 183 deep dark and 184 mangrove swamp from 1.19, 185 cherry grove from 1.20, 186 pale garden from 1.21.4.
    QTest::newRow("1.18.2") << "1.18.2" << QList<int>{} << QList<int>{183, 184, 185, 186};
    QTest::newRow("1.19.4") << "1.19.4" << QList<int>{183, 184} << QList<int>{185, 186};
    QTest::newRow("1.20.6") << "1.20.6" << QList<int>{183, 184, 185} << QList<int>{186};
    QTest::newRow("1.21.1") << "1.21.1" << QList<int>{183, 184, 185} << QList<int>{186};
    QTest::newRow("1.21.3") << "1.21.3" << QList<int>{183, 184, 185} << QList<int>{186};
    QTest::newRow("1.21.4") << "1.21.4" << QList<int>{183, 184, 185, 186} << QList<int>{};
}

void TestBiomes::nameTableCoversEveryRelease()
{
    QFETCH(QString, release);
    QFETCH(QList<int>, present);
    QFETCH(QList<int>, absent);
    KEPT_RELEASE_OR_SKIP(data, release);
    QSet<int> ids;
    for (const QString& name : namesOf(*data)) {
        const int id = biomeIdOf(name);
        QVERIFY2(id >= 0 && id <= biome::LastKnown, qPrintable(name));
        // Each name has a number of its own, and the number leads back to it.
        QCOMPARE(biomeResourceName(id), name);
        ids.insert(id);
    }
    QCOMPARE(ids.size(), namesOf(*data).size());
    for (const int id : present)
        QVERIFY2(ids.contains(id), qPrintable(QString::number(id)));
    for (const int id : absent)
        QVERIFY2(!ids.contains(id), qPrintable(QString::number(id)));
    QVERIFY((NetherBiomes - ids).isEmpty());
}

void TestBiomes::unknownNamesGetStableNumbers()
{
    const int first = biomeIdOf(QStringLiteral("minecraft:some_later_biome"));
    QVERIFY(first > biome::LastKnown);
    QCOMPARE(biomeIdOf(QStringLiteral("minecraft:some_later_biome")), first);
    QVERIFY(biomeIdOf(QStringLiteral("minecraft:another_later_biome")) > biome::LastKnown);
    QVERIFY(biomeIdOf(QStringLiteral("minecraft:another_later_biome")) != first);
    QVERIFY(biomeResourceName(first).isEmpty());
    // A list naming it answers with that number, never with a known biome.
    const ClimateIndex index({entry("minecraft:some_later_biome", {0, 0}, {0, 0}, {0, 0}, 0)});
    QCOMPARE(index.biome(index.nearest(quantiseClimate({}))), first);
}

void TestBiomes::treeSearchEqualsScanOnReleaseLists_data()
{
    QTest::addColumn<QString>("release");
    for (const char* release : {"1.18.2", "1.19.4", "1.20.6", "1.21.1", "1.21.3", "1.21.4"})
        QTest::newRow(release) << release;
}

void TestBiomes::treeSearchEqualsScanOnReleaseLists()
{
    QFETCH(QString, release);
    KEPT_RELEASE_OR_SKIP(data, release);
    const ClimateIndex& index = *data->overworldIndex;
    QCOMPARE(index.size(), data->overworldBiomes.size());
    QRandomGenerator random(20240611);
    int hint = -1;
    for (int i = 0; i < 100000; ++i) {
        const ClimatePoint p = randomPoint(random, data->overworldBiomes);
        const int scanned = index.nearestByScan(p);
        // Half the searches start from the previous answer, as neighbouring cells do.
        const int found = index.nearest(p, i % 2 ? hint : -1);
        if (found != scanned)
            QFAIL(qPrintable(QStringLiteral("point %1: tree %2, scan %3").arg(i).arg(found).arg(scanned)));
        hint = found;
    }
}

void TestBiomes::treeSearchEqualsScanOnHandmadeList()
{
    // 0 and 1 touch at temperature 0; 2 repeats 0 with an offset; 4 repeats 3
    // exactly; 5 lies apart in weirdness.
    const QVector<BiomeParameters> list{
        entry("minecraft:plains", {-0.5, 0.0}, {0, 0}, {0, 0}, 0.0),
        entry("minecraft:desert", {0.0, 0.5}, {0, 0}, {0, 0}, 0.0),
        entry("minecraft:forest", {-0.5, 0.0}, {0, 0}, {0, 0}, 0.1),
        entry("minecraft:taiga", {-0.2, 0.2}, {0.5, 1.0}, {0, 0}, 0.2),
        entry("minecraft:swamp", {-0.2, 0.2}, {0.5, 1.0}, {0, 0}, 0.2),
        entry("minecraft:river", {-1.0, 1.0}, {-1.0, 1.0}, {-1.0, -0.5}, 0.0),
    };
    const ClimateIndex index(list);
    const auto at = [&index](double temperature, double humidity, double weirdness) {
        ClimateSample c;
        c.temperature = temperature;
        c.humidity = humidity;
        c.weirdness = weirdness;
        return index.nearestByScan(quantiseClimate(c));
    };
    QCOMPARE(at(0.0, 0.0, 0.0), 0);   // inside both 0 and 1: the first
    QCOMPARE(at(0.3, 0.0, 0.0), 1);
    QCOMPARE(at(-0.3, 0.0, 0.0), 0);  // never 2, which only adds its offset
    QCOMPARE(at(0.0, 0.8, 0.0), 3);   // never 4, its exact repeat
    QCOMPARE(at(0.0, 0.0, -0.8), 5);
    QCOMPARE(at(0.0, 0.0, -0.35), 5); // 0.15² from 5, 0.35² from 0
    QCOMPARE(at(0.0, 0.0, -0.2), 0);  // 0.2² from 0, 0.3² from 5
    // Every point of a grid, from every starting guess.
    for (double t = -1.2; t <= 1.2; t += 0.05) {
        for (double h = -1.2; h <= 1.2; h += 0.05) {
            for (double w = -1.2; w <= 1.2; w += 0.1) {
                ClimateSample c;
                c.temperature = t;
                c.humidity = h;
                c.weirdness = w;
                const ClimatePoint p = quantiseClimate(c);
                const int scanned = index.nearestByScan(p);
                for (int hint = -1; hint < index.size(); ++hint)
                    QCOMPARE(index.nearest(p, hint), scanned);
            }
        }
    }
}

void TestBiomes::netherShowsItsFiveBiomes_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::newRow("1.18.2") << "1.18.2" << 22;
    QTest::newRow("1.21.4") << "1.21.4" << 28;
}

void TestBiomes::netherShowsItsFiveBiomes()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    KEPT_RELEASE_OR_SKIP(data, release);
    // 512 × 512 cells of 16 blocks.
    const std::vector<int> cells = biomeGrid(seededGenerator(mc, Nether, 0, data), 16, -256, -256, 512, 512, 5);
    QVERIFY(!cells.empty());
    QCOMPARE(idsOf(cells), NetherBiomes);
}

void TestBiomes::netherIsOneBiomeBefore20()
{
    for (const int mc : {15, 16, 17, 18}) {
        const Generator g = seededGenerator(mc, Nether, 114514);
        QCOMPARE(idsOf(biomeGrid(g, 16, -100, -100, 200, 200, 5)), QSet<int>{biome::NetherWastes});
        QCOMPARE(getBiomeAt(g, 1, 12345, 80, -6789), biome::NetherWastes);
    }
}

void TestBiomes::netherOf20And21UsesTheFivePoints()
{
    for (const int mc : {20, 21}) {
        const Generator g = seededGenerator(mc, Nether, 114514);
        QCOMPARE(idsOf(biomeGrid(g, 16, -256, -256, 512, 512, 5)), NetherBiomes);
        // The same seed, the same map; another seed, another map.
        QCOMPARE(biomeGrid(seededGenerator(mc, Nether, 114514), 16, 0, 0, 64, 64, 5), biomeGrid(g, 16, 0, 0, 64, 64, 5));
        QVERIFY(biomeGrid(seededGenerator(mc, Nether, 1), 16, 0, 0, 64, 64, 5) != biomeGrid(g, 16, 0, 0, 64, 64, 5));
    }
}

void TestBiomes::endBiomesAndHeights_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("dim");
    QTest::newRow("1.12.2") << 15 << 1;
    QTest::newRow("1.21.4") << 28 << 1;
    QTest::newRow("code 2 is the end") << 28 << 2;
}

void TestBiomes::endBiomesAndHeights()
{
    QFETCH(int, mc);
    QFETCH(int, dim);
    const Generator g = seededGenerator(mc, dim, 114514);
    QCOMPARE(getBiomeAt(g, 1, 0, 64, 0), biome::TheEnd);
    QCOMPARE(getBiomeAt(g, 1, 1000, 64, 0), biome::TheEnd);
    QCOMPARE(getBiomeAt(g, 4, 0, 16, -250), biome::TheEnd);
    // Beyond 1024 blocks never the central biome, and every outer biome shows.
    const std::vector<int> outer = biomeGrid(g, 4, 500, -256, 512, 512, 16); // blocks 2000 … 4047
    QVERIFY(!outer.empty());
    QCOMPARE(idsOf(outer), EndBiomes - QSet<int>{biome::TheEnd});
    for (int z = -2000; z <= 2000; z += 250)
        QVERIFY(getBiomeAt(g, 1, 2000, 64, z) != biome::TheEnd);

    // Heights from the same islands: the central island stands, the void is 0,
    // and the ids agree with the biomes.
    SurfaceNoise noise;
    QCOMPARE(initSurfaceNoise(&noise, mc, dim, 114514), 0);
    const int w = 128;
    std::vector<float> heights(size_t(w) * w);
    std::vector<int> ids(size_t(w) * w);
    QCOMPARE(mapApproxHeight(heights.data(), ids.data(), g, noise, 500, -64, w, w), 0);
    int land = 0;
    int voidColumns = 0;
    for (int j = 0; j < w; ++j) {
        for (int i = 0; i < w; ++i) {
            const size_t at = size_t(j) * w + size_t(i);
            QCOMPARE(ids[at], getBiomeAt(g, 4, 500 + i, 16, -64 + j));
            QVERIFY(heights[at] >= 0.0f && heights[at] <= 256.0f);
            (heights[at] > 0.0f ? land : voidColumns)++;
            if (ids[at] == biome::EndHighlands || ids[at] == biome::EndMidlands)
                QVERIFY(heights[at] > 0.0f);
            if (ids[at] == biome::SmallEndIslands)
                QCOMPARE(heights[at], 0.0f);
        }
    }
    QVERIFY(land > 0 && voidColumns > 0);
    float centre = 0.0f;
    QCOMPARE(mapApproxHeight(&centre, nullptr, g, noise, 0, 0, 1, 1), 0);
    QVERIFY(centre > 40.0f);
    float gap = 1.0f;
    QCOMPARE(mapApproxHeight(&gap, nullptr, g, noise, 150, 0, 1, 1), 0); // block 600: the void
    QCOMPARE(gap, 0.0f);
}

void TestBiomes::scalesAgree_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("dim");
    QTest::newRow("overworld 1.18.2") << "1.18.2" << 22 << 0;
    QTest::newRow("overworld 1.21.4") << "1.21.4" << 28 << 0;
    QTest::newRow("nether 1.21.4") << "1.21.4" << 28 << -1;
    QTest::newRow("nether 1.16.5") << "" << 20 << -1;
    QTest::newRow("end") << "" << 28 << 1;
}

void TestBiomes::scalesAgree()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    QFETCH(int, dim);
    ReleaseDataPtr data;
    if (!release.isEmpty()) {
        KEPT_RELEASE_OR_SKIP(kept, release);
        data = kept;
    }
    const Generator g = seededGenerator(mc, dim, 114514, data);
    const int n = 64;
    const int y = 64; // a block height inside every dimension
    // Blocks: each is the 1:4 cell that holds it, and genBiomes at 4 is the same cell.
    const int bx0 = -1000;
    const int bz0 = 777;
    const std::vector<int> quarters = biomeGrid(g, 4, bx0 >> 2, bz0 >> 2, n / 4 + 1, n / 4 + 1, y >> 2);
    QVERIFY(!quarters.empty());
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int block = getBiomeAt(g, 1, bx0 + i, y, bz0 + j);
            const int cellX = ((bx0 + i) >> 2) - (bx0 >> 2);
            const int cellZ = ((bz0 + j) >> 2) - (bz0 >> 2);
            QCOMPARE(block, getBiomeAt(g, 4, (bx0 + i) >> 2, y >> 2, (bz0 + j) >> 2));
            QCOMPARE(block, quarters[size_t(cellZ) * size_t(n / 4 + 1) + size_t(cellX)]);
        }
    }
    // Coarser cells: the 1:4 cell of the centre block, and getBiomeAt at the same scale.
    for (const int scale : {16, 64}) {
        const std::vector<int> cells = biomeGrid(g, scale, -20, 13, n, n, 1);
        QVERIFY(!cells.empty());
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const int cell = cells[size_t(j) * n + size_t(i)];
                QCOMPARE(cell, getBiomeAt(g, scale, -20 + i, 1, 13 + j));
                const int centreX = (-20 + i) * scale + scale / 2;
                const int centreZ = (13 + j) * scale + scale / 2;
                QCOMPARE(cell, getBiomeAt(g, 1, centreX, scale + scale / 2, centreZ));
            }
        }
    }
}

void TestBiomes::gridsStayTheSame_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("dim");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("x0");
    QTest::addColumn<QByteArray>("sha1");
    // Digests of grids this layer made, so that a faster path cannot move a single cell:
    // both data layouts, the map's sample height and one in the ground, every scale the map uses.
    QTest::newRow("1.18.2 at 1:16") << "1.18.2" << 22 << 0 << 16 << 319 / 16 << -70 << QByteArray("97c594b017fe81b7f0278c4ed7678cab15d37ec6");
    QTest::newRow("1.21.4 at 319") << "1.21.4" << 28 << 0 << 4 << 319 / 4 << -70 << QByteArray("95d4c6abd93426b717db9fff59fefb0be7beee61");
    QTest::newRow("1.21.4 far east") << "1.21.4" << 28 << 0 << 4 << 319 / 4 << 7000000 << QByteArray("aded1096ea6b30021cc242f6a4a2438e457f81ed");
    QTest::newRow("1.21.4 at -40, 1:16") << "1.21.4" << 28 << 0 << 16 << -40 / 16 << -70 << QByteArray("be4535b31f5cca86aebb3b62fbc6e286101ec431");
    QTest::newRow("1.21.4 at 1:16") << "1.21.4" << 28 << 0 << 16 << 319 / 16 << -70 << QByteArray("921fe2e285af3a2cfde347b96054b8bb5fcb752d");
    QTest::newRow("1.21.4 nether") << "1.21.4" << 28 << -1 << 4 << 80 / 4 << -70 << QByteArray("df1de05b7e628e0a3d60730e83ff92141ab20ca4");
    QTest::newRow("1.12.2") << "" << 15 << 0 << 4 << 319 / 4 << -70 << QByteArray("e65273faa4e24eb509a93c5165b061f9850282fe");
    QTest::newRow("1.17.1") << "" << 21 << 0 << 4 << 319 / 4 << -70 << QByteArray("72c4386968a886933c4fb65e238f7742b0de4457");
}

void TestBiomes::gridsStayTheSame()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    QFETCH(int, dim);
    QFETCH(int, scale);
    QFETCH(int, y);
    QFETCH(int, x0);
    QFETCH(QByteArray, sha1);
    ReleaseDataPtr data;
    if (!release.isEmpty()) {
        KEPT_RELEASE_OR_SKIP(kept, release);
        data = kept;
    }
    const Generator g = seededGenerator(mc, dim, 114514, data);
    const std::vector<int> cells = biomeGrid(g, scale, x0, 40, 200, 150, y);
    QCOMPARE(cells.size(), size_t(200 * 150));
    QCOMPARE(idsOf(cells).size() > 1, true);
    const QByteArray bytes(reinterpret_cast<const char*>(cells.data()), int(cells.size() * sizeof(int)));
    QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), sha1);
}

void TestBiomes::sameGridOnEightThreads()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    for (const int dim : {0, -1}) {
        const Generator g = seededGenerator(28, dim, 114514, data);
        const std::vector<int> alone = biomeGrid(g, 4, -32, -32, 64, 64, 16);
        QVERIFY(!alone.empty());
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        QList<QFuture<std::vector<int>>> together;
        for (int t = 0; t < 8; ++t)
            together.append(QtConcurrent::run(&pool, [&g] { return biomeGrid(g, 4, -32, -32, 64, 64, 16); }));
        for (QFuture<std::vector<int>>& future : together)
            QCOMPARE(future.result(), alone);
    }
}

void TestBiomes::gridBounds()
{
    const Generator g = seededGenerator(28, End, 114514);
    Range r;
    r.scale = 4;
    r.sx = 7;
    r.sz = 5;
    // Nothing written past w × h.
    std::vector<int> cells(size_t(r.sx * r.sz) + 16, -7);
    QCOMPARE(genBiomes(g, cells.data(), r), 0);
    for (size_t i = 0; i < cells.size(); ++i)
        QCOMPARE(cells[i] == -7, i >= size_t(r.sx * r.sz));

    const struct
    {
        int sx, sz, scale;
    } refused[] = {{0, 5, 4}, {7, 0, 4}, {-1, 5, 4}, {7, -3, 4}, {4097, 4096, 4}, {7, 5, 0}};
    for (const auto& bad : refused) {
        Range b = r;
        b.sx = bad.sx;
        b.sz = bad.sz;
        b.scale = bad.scale;
        std::fill(cells.begin(), cells.end(), -7);
        QVERIFY(genBiomes(g, cells.data(), b) != 0);
        QVERIFY(std::all_of(cells.begin(), cells.end(), [](int id) { return id == -7; }));
        if (bad.scale > 0)
            QVERIFY(!allocCache(g, b));
    }
    Range most = r;
    most.sx = 4096;
    most.sz = 4096; // exactly 16 M cells
    QVERIFY(allocCache(g, most) != nullptr);
    QCOMPARE(getBiomeAt(g, 0, 0, 0, 0), -1);
}

void TestBiomes::noDataNoBiomes()
{
    // 1.18 and later without their release data answer nothing rather than a wrong biome.
    for (const int dim : {0, -1}) {
        const Generator g = seededGenerator(28, dim, 1, nullptr);
        QCOMPARE(getBiomeAt(g, 4, 0, 16, 0), -1);
        int cell = -7;
        Range r;
        r.sx = 1;
        r.sz = 1;
        QVERIFY(genBiomes(g, &cell, r) != 0);
        QCOMPARE(cell, -7);
    }
}

QTEST_GUILESS_MAIN(TestBiomes)
#include "tst_biomes.moc"
