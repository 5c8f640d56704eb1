#include "FakeWorldGen.h"

#include "seedmap/SeedMapTables.h"
#include "seedmap/StructureSearch.h"

#include <QtTest>

#include <algorithm>

using namespace worldgen;

// The structure search over the counting fake of the layer.
class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFakeWorldGen(); }

    void nothingAskedWithoutRoomOrData();
    void radiusIsClamped_data();
    void radiusIsClamped();
    void perChunkStep_data();
    void perChunkStep();
    void overworldOnlyKinds_data();
    void overworldOnlyKinds();
    void catalogueKindsPerDimension_data();
    void catalogueKindsPerDimension();
    void unknownTypesAreNeverAsked();
    void rimCounts();
    void duplicatesAreReturnedOnce();
    void nearestDistinctHitsFirst();
    void everyStrongholdIsFound_data();
    void everyStrongholdIsFound();
    void stopEndsTheSearch();
};

namespace {

constexpr quint64 Seed = 114514;
constexpr int Mc = 28;

void attemptAtRegionCorner(int kind)
{
    fakeWorldGen().attempt = [kind](int type, int rx, int rz, Pos* pos) {
        *pos = Pos{rx * 16, rz * 16};
        return type == kind;
    };
}

} // namespace

void TestSearch::nothingAskedWithoutRoomOrData()
{
    attemptAtRegionCorner(Village);
    QVERIFY(SeedMap::findStructures(Seed, Mc, 0, -1, 0, 0, 1000, 0).isEmpty());
    QVERIFY(SeedMap::findStructures(Seed, Mc, 0, -1, 0, 0, 1000, -3).isEmpty());
    QCOMPARE(fakeWorldGen().layerCalls(), 0);

    fakeWorldGen().dataMissing = true;
    QVERIFY(SeedMap::findStructures(Seed, Mc, 0, -1, 0, 0, 1000, 120).isEmpty());
    QCOMPARE(fakeWorldGen().layerCalls(), 0);
}

void TestSearch::radiusIsClamped_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("chunk0");
    QTest::addColumn<int>("chunk1");
    QTest::addColumn<int>("room");
    QTest::newRow("10 searches 64") << 10 << -4 << 4 << 81;
    QTest::newRow("100000 searches 6000") << 100000 << -375 << 375 << 8192;
    QTest::newRow("500") << 500 << -32 << 31 << 64 * 64;
}

void TestSearch::radiusIsClamped()
{
    QFETCH(int, radius);
    QFETCH(int, chunk0);
    QFETCH(int, chunk1);
    QFETCH(int, room);
    SeedMap::findStructures(Seed, Mc, 0, Mineshaft, 0, 0, radius, 120);
    QCOMPARE(fakeWorldGen().mineshaftQueries.size(), 1);
    QCOMPARE(fakeWorldGen().mineshaftQueries.first().x, chunk0);
    QCOMPARE(fakeWorldGen().mineshaftQueries.first().z, chunk0);
    QCOMPARE(fakeWorldGen().mineshaftQueryEnds.first().x, chunk1);
    QCOMPARE(fakeWorldGen().mineshaftQueryEnds.first().z, chunk1);
    QCOMPARE(fakeWorldGen().mineshaftRooms.first(), room);
}

void TestSearch::perChunkStep_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("perAxis");
    // Chunks −375 … 375 (span 750) every 3rd; −260 … 260 (span 520) every 2nd; −130 … 130 (span 260) each.
    QTest::newRow("span 750: step 3") << 6000 << 251;
    QTest::newRow("span 520: step 2") << 4160 << 261;
    QTest::newRow("span 260: step 1") << 2080 << 261;
}

void TestSearch::perChunkStep()
{
    QFETCH(int, radius);
    QFETCH(int, perAxis);
    QList<Pos> asked;
    fakeWorldGen().attempt = [&asked](int, int cx, int cz, Pos*) {
        asked.append(Pos{cx, cz});
        return false;
    };
    SeedMap::findStructures(Seed, Mc, 0, DesertWell, 0, 0, radius, 120);
    QCOMPARE(asked.size(), perAxis * perAxis);
    const int step = radius == 6000 ? 3 : radius == 4160 ? 2 : 1;
    QCOMPARE(asked.at(1).x - asked.at(0).x, step);
    QCOMPARE(asked.at(perAxis).z - asked.at(0).z, step);
}

void TestSearch::overworldOnlyKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("dim");
    QTest::newRow("strongholds in the nether") << 1000 << -1;
    QTest::newRow("strongholds in the end") << 1000 << 1;
    QTest::newRow("mineshafts in the nether") << 15 << -1;
    QTest::newRow("mineshafts in the end") << 15 << 1;
}

void TestSearch::overworldOnlyKinds()
{
    QFETCH(int, type);
    QFETCH(int, dim);
    fakeWorldGen().strongholds = {Pos{10, 10}};
    fakeWorldGen().mineshaft = [](int, int) { return true; };
    QVERIFY(SeedMap::findStructures(Seed, Mc, dim, type, 0, 0, 1000, 120).isEmpty());
    QCOMPARE(fakeWorldGen().strongholdInits, 0);
    QVERIFY(fakeWorldGen().mineshaftQueries.isEmpty());
    QVERIFY(fakeWorldGen().configTypes.isEmpty());
}

void TestSearch::catalogueKindsPerDimension_data()
{
    QTest::addColumn<int>("dim");
    QTest::addColumn<QList<int>>("configTypes");
    QTest::addColumn<QList<int>>("viableTypes");
    QTest::addColumn<bool>("overworldPasses");
    // Strongholds and mineshafts have passes of their own; gateways and islands are taken as they come.
    QTest::newRow("overworld") << 0 << (QList<int>{5, 1, 2, 3, 4, 8, 9, 10, 13, 23, 24, 7, 6, 11, 14, 17, 16})
                               << (QList<int>{5, 1, 2, 3, 4, 8, 9, 10, 13, 23, 24, 7, 6, 11, 14, 17, 16}) << true;
    QTest::newRow("nether") << -1 << (QList<int>{18, 19, 12}) << (QList<int>{18, 19, 12}) << false;
    QTest::newRow("end") << 1 << (QList<int>{20, 21, 22}) << (QList<int>{20}) << false;
    QTest::newRow("dimension 2") << 2 << (QList<int>{20, 21, 22}) << (QList<int>{20}) << false;
}

void TestSearch::catalogueKindsPerDimension()
{
    QFETCH(int, dim);
    QFETCH(QList<int>, configTypes);
    QFETCH(QList<int>, viableTypes);
    QFETCH(bool, overworldPasses);
    // One attempt per kind, at the centre.
    fakeWorldGen().attempt = [](int, int rx, int rz, Pos* pos) {
        *pos = Pos{0, 0};
        return rx == 0 && rz == 0;
    };
    const QList<StructureHit> hits = SeedMap::findStructures(Seed, Mc, dim, -1, 0, 0, 64, 120);
    QCOMPARE(fakeWorldGen().configTypes, configTypes);
    QList<int> asked = fakeWorldGen().viableTypes;
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    QCOMPARE(asked, viableTypes);
    QCOMPARE(fakeWorldGen().strongholdInits == 1, overworldPasses);
    QCOMPARE(fakeWorldGen().mineshaftQueries.size() == 1, overworldPasses);
    QList<int> types;
    for (const StructureHit& hit : hits)
        types.append(hit.type);
    std::sort(types.begin(), types.end());
    std::sort(configTypes.begin(), configTypes.end());
    QCOMPARE(types, configTypes);
}

void TestSearch::unknownTypesAreNeverAsked()
{
    attemptAtRegionCorner(Village);
    for (int type : {0, 25, 999, 1001})
        QVERIFY(SeedMap::findStructures(Seed, Mc, 0, type, 0, 0, 1000, 120).isEmpty());
    QVERIFY(fakeWorldGen().configTypes.isEmpty());
    QCOMPARE(fakeWorldGen().positionCalls, 0);

    fakeWorldGen().unsupported = {Village};
    QVERIFY(SeedMap::findStructures(Seed, Mc, 0, Village, 0, 0, 1000, 120).isEmpty());
    QCOMPARE(fakeWorldGen().positionCalls, 0);
}

void TestSearch::rimCounts()
{
    fakeWorldGen().strongholds = {Pos{100, 0}, Pos{101, 0}, Pos{0, -100}, Pos{-60, 80}, Pos{-61, 80}};
    const QList<StructureHit> hits = SeedMap::findStructures(Seed, Mc, 0, Stronghold, 0, 0, 100, 120);
    QCOMPARE(hits.size(), 3);
    for (const StructureHit& hit : hits)
        QVERIFY(hit == (StructureHit{Stronghold, 100, 0}) || hit == (StructureHit{Stronghold, 0, -100}) ||
                hit == (StructureHit{Stronghold, -60, 80}));
}

void TestSearch::duplicatesAreReturnedOnce()
{
    // Every region reports the same village; the stronghold iterator repeats one too.
    fakeWorldGen().attempt = [](int type, int, int, Pos* pos) {
        *pos = Pos{30, 40};
        return type == Village;
    };
    fakeWorldGen().strongholds = {Pos{30, 40}, Pos{30, 40}, Pos{-30, 40}};
    const QList<StructureHit> hits = SeedMap::findStructures(Seed, Mc, 0, -1, 0, 0, 500, 120);
    QCOMPARE(hits.size(), 3);
    QCOMPARE(hits.count(StructureHit{Village, 30, 40}), 1);
    QCOMPARE(hits.count(StructureHit{Stronghold, 30, 40}), 1);
    QCOMPARE(hits.count(StructureHit{Stronghold, -30, 40}), 1);
}

void TestSearch::nearestDistinctHitsFirst()
{
    // 500 villages in 16-block regions, from a centre off the grid so that distances rarely tie.
    fakeWorldGen().regionSize = 1;
    fakeWorldGen().attempt = [](int type, int rx, int rz, Pos* pos) {
        *pos = Pos{rx * 16 + 3, rz * 16 + 5};
        return type == Village && rx >= -25 && rx < 25 && rz >= -5 && rz < 5;
    };
    const int cx = 37;
    const int cz = -11;
    QVector<double> all;
    for (int rz = -5; rz < 5; ++rz) {
        for (int rx = -25; rx < 25; ++rx) {
            const double dx = rx * 16 + 3 - cx;
            const double dz = rz * 16 + 5 - cz;
            all.append(dx * dx + dz * dz);
        }
    }
    std::sort(all.begin(), all.end());
    const QList<StructureHit> hits = SeedMap::findStructures(Seed, Mc, 0, Village, cx, cz, 1000, 120);
    QCOMPARE(hits.size(), 120);
    for (int i = 0; i < hits.size(); ++i) {
        const double dx = hits.at(i).x - cx;
        const double dz = hits.at(i).z - cz;
        QCOMPARE(dx * dx + dz * dz, all.at(i));
        QCOMPARE(hits.mid(i + 1).count(hits.at(i)), 0);
    }

    // Only what the layer judges viable.
    resetFakeWorldGen();
    fakeWorldGen().regionSize = 1;
    attemptAtRegionCorner(Village);
    fakeWorldGen().viable = false;
    QVERIFY(SeedMap::findStructures(Seed, Mc, 0, Village, cx, cz, 1000, 120).isEmpty());
    QVERIFY(!fakeWorldGen().viableTypes.isEmpty());
}

void TestSearch::everyStrongholdIsFound_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("steps");
    QTest::newRow("all 128") << 128 << 128;
    QTest::newRow("3 and the step that says none are left") << 3 << 4;
}

void TestSearch::everyStrongholdIsFound()
{
    QFETCH(int, count);
    QFETCH(int, steps);
    QVector<Pos> rings;
    for (int i = 0; i < count; ++i)
        rings.append(Pos{40 * i + 1, -7});
    fakeWorldGen().strongholds = rings;
    const QList<StructureHit> hits = SeedMap::findStructures(Seed, Mc, 0, Stronghold, 0, 0, 6000, 200);
    QCOMPARE(hits.size(), count);
    QCOMPARE(hits.last(), (StructureHit{Stronghold, 40 * (count - 1) + 1, -7}));
    QCOMPARE(fakeWorldGen().strongholdSteps, steps);
}

void TestSearch::stopEndsTheSearch()
{
    std::atomic<bool> stop{false};
    int rows = 0;
    int lastRow = INT_MIN;
    fakeWorldGen().attempt = [&](int, int, int rz, Pos*) {
        if (rz != lastRow) {
            lastRow = rz;
            ++rows;
        }
        stop = true;
        return false;
    };
    SeedMap::findStructures(Seed, Mc, 0, -1, 0, 0, 6000, 120, &stop);
    QCOMPARE(rows, 1);
    QCOMPARE(fakeWorldGen().configTypes, QList<int>{Village});
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
