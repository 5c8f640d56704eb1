#include "FakeWorldGen.h"

#include "seedmap/MapRenderer.h"
#include "seedmap/PointSamplers.h"
#include "seedmap/SeedMapTables.h"

#include <QtTest>

using namespace worldgen;

// The map renderer and the point samplers over the counting fake of the
// layer: what is asked of the layer, the tile grid, the pixels and the markers.
class TestRender : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFakeWorldGen(); }

    void invalidRequestsKeepTheirKey_data();
    void invalidRequestsKeepTheirKey();
    void missingReleaseTouchesNothing();
    void centreSnapsDown_data();
    void centreSnapsDown();
    void tilesAreAnchoredToTheWorld();
    void cachedTilesAreReused();
    void biomeScaleFollowsTheTileSize_data();
    void biomeScaleFollowsTheTileSize();
    void bordersStopAtTheTileEdge_data();
    void bordersStopAtTheTileEdge();
    void missingBufferIsOcean();
    void relief_data();
    void relief();
    void reliefFollowsTheGroundAtEveryScale();
    void stopEndsBeforeTheNextTile();
    void shortFormIsOnePlainTile();

    void regionMarkers();
    void unsupportedAndPerChunkKindsAreLeftOut();
    void strongholdMarkers();
    void strongholdPassEndsPast400_data();
    void strongholdPassEndsPast400();
    void mineshaftMarkers();
    void markerPassesPerDimension_data();
    void markerPassesPerDimension();
    void endIslandMarkers();
    void addUniqueCapsAndDropsDuplicates();

    void sampleHeights_data();
    void sampleHeights();
    void samplers();
};

namespace {

constexpr quint64 Seed = 114514;
constexpr int Mc = 28;

QRgb shaded(int biome, int shade)
{
    const QColor c = SeedMap::biomeColor(biome);
    return qRgb(qBound(0, c.red() + shade, 255), qBound(0, c.green() + shade, 255), qBound(0, c.blue() + shade, 255));
}

struct TileCall
{
    int px, py, tw, th, done, total;
    bool cached;
};

// One tile of tw × th pixels at scale `scale` with its north-west corner at block (0, 0).
MapResult renderCornerTile(int tw, int th, int scale, bool relief = false)
{
    return SeedMap::renderMap(Seed, Mc, 0, tw / 2 * scale, th / 2 * scale, tw, th, scale, 0, 0, relief, tw, th, {},
                              nullptr);
}

} // namespace

void TestRender::invalidRequestsKeepTheirKey_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("key");
    QTest::newRow("scale 0") << 960 << 900 << 0 << "114514|28|0|0|1";
    QTest::newRow("width 0") << 0 << 900 << 4 << "114514|28|0|4|1";
    QTest::newRow("negative height") << 960 << -1 << 4 << "114514|28|0|4|1";
    QTest::newRow("too many pixels") << 100000 << 100000 << 4 << "114514|28|0|4|1";
    QTest::newRow("beyond the block range") << 960 << 900 << 10000000 << "114514|28|0|10000000|1";
}

void TestRender::invalidRequestsKeepTheirKey()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, scale);
    QFETCH(QString, key);
    const MapResult r =
        SeedMap::renderMap(Seed, Mc, 0, 100, 200, width, height, scale, 0, 0, true, 320, 300, {}, nullptr);
    QVERIFY(r.image.isNull());
    QVERIFY(r.structures.isEmpty());
    QVERIFY(r.newTiles.isEmpty());
    QCOMPARE(r.key, key);
    QCOMPARE(r.centreX, 0);
    QCOMPARE(r.centreZ, 0);
    QCOMPARE(r.scale, scale);
    QCOMPARE(r.width, width);
    QCOMPARE(r.height, height);
    QCOMPARE(r.seed, Seed);
    QCOMPARE(fakeWorldGen().setups, 0);
}

void TestRender::missingReleaseTouchesNothing()
{
    fakeWorldGen().dataMissing = true;
    int tiles = 0;
    const MapResult r = SeedMap::renderMap(
        Seed, Mc, 0, 0, 0, 960, 900, 4, 0, 0, true, 320, 300,
        [&](int, int, int, int, const QImage&, int, int, bool) { ++tiles; }, nullptr);
    QVERIFY(r.image.isNull());
    QVERIFY(r.structures.isEmpty());
    QCOMPARE(r.key, QStringLiteral("114514|28|0|4|1"));
    QCOMPARE(tiles, 0);
    QCOMPARE(fakeWorldGen().layerCalls(), 0);

    // The rules before 1.18 need no data.
    const MapResult old = SeedMap::renderMap(Seed, 20, 0, 0, 0, 64, 64, 4, 0, 0);
    QVERIFY(!old.image.isNull());
}

void TestRender::centreSnapsDown_data()
{
    QTest::addColumn<int>("centre");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("snapped");
    QTest::newRow("-5 at 4") << -5 << 4 << -8;
    QTest::newRow("7 at 4") << 7 << 4 << 4;
    QTest::newRow("-8 at 4") << -8 << 4 << -8;
    QTest::newRow("13 at 1") << 13 << 1 << 13;
    QTest::newRow("-1 at 32") << -1 << 32 << -32;
}

void TestRender::centreSnapsDown()
{
    QFETCH(int, centre);
    QFETCH(int, scale);
    QFETCH(int, snapped);
    const MapResult r = SeedMap::renderMap(Seed, Mc, 0, centre, centre, 64, 64, scale, 0, 0);
    QCOMPARE(r.centreX, snapped);
    QCOMPARE(r.centreZ, snapped);
}

void TestRender::tilesAreAnchoredToTheWorld()
{
    QList<TileCall> calls;
    QList<QSize> sizes;
    const MapResult r = SeedMap::renderMap(
        Seed, Mc, 0, 0, 0, 960, 900, 4, 0, 0, false, 320, 300,
        [&](int px, int py, int tw, int th, const QImage& tile, int done, int total, bool cached) {
            calls.append({px, py, tw, th, done, total, cached});
            sizes.append(tile.size());
        },
        nullptr);
    QCOMPARE(sizes, QList<QSize>() << QSize(320, 300) << QSize(320, 300) << QSize(320, 300) << QSize(320, 300)
                                   << QSize(320, 300) << QSize(320, 300) << QSize(320, 300) << QSize(320, 300)
                                   << QSize(320, 300) << QSize(320, 300) << QSize(320, 300) << QSize(320, 300)
                                   << QSize(320, 300) << QSize(320, 300) << QSize(320, 300) << QSize(320, 300));
    QCOMPARE(r.image.size(), QSize(960, 900));
    QCOMPARE(r.image.format(), QImage::Format_RGB32);
    QCOMPARE(calls.size(), 16);
    QCOMPARE(fakeWorldGen().genBiomeCalls, 16);
    QCOMPARE(r.newTiles.size(), 16);
    const int pxs[] = {-160, 160, 480, 800};
    const int pys[] = {-150, 150, 450, 750};
    for (int i = 0; i < calls.size(); ++i) {
        const TileCall& c = calls.at(i);
        QCOMPARE(c.done, i + 1);
        QCOMPARE(c.total, 16);
        QCOMPARE(c.tw, 320);
        QCOMPARE(c.th, 300);
        QVERIFY(!c.cached);
        // Rows from the top down, columns west to east.
        QCOMPARE(c.px, pxs[i % 4]);
        QCOMPARE(c.py, pys[i / 4]);
    }
    for (int row = -2; row <= 1; ++row) {
        for (int column = -2; column <= 1; ++column)
            QVERIFY(r.newTiles.contains(QStringLiteral("114514|28|0|4|0|%1|%2").arg(column).arg(row)));
    }
    // Tile (-2, -2) starts at block (-2560, -2400): its first cell at 1:4.
    QCOMPARE(fakeWorldGen().ranges.first().x, -640);
    QCOMPARE(fakeWorldGen().ranges.first().z, -600);
}

void TestRender::cachedTilesAreReused()
{
    const MapResult first = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 960, 900, 4, 0, 0, true, 320, 300, {}, nullptr);
    resetFakeWorldGen();
    QList<bool> cached;
    const MapResult again = SeedMap::renderMap(
        Seed, Mc, 0, 0, 0, 960, 900, 4, 0, 0, true, 320, 300,
        [&](int, int, int, int, const QImage&, int, int, bool fromCache) { cached.append(fromCache); },
        &first.newTiles);
    QVERIFY(again.newTiles.isEmpty());
    QCOMPARE(cached, QList<bool>() << true << true << true << true << true << true << true << true << true << true
                                   << true << true << true << true << true << true);
    QCOMPARE(fakeWorldGen().genBiomeCalls, 0);
    QCOMPARE(fakeWorldGen().heightCalls, 0);
    QCOMPARE(again.image, first.image);

    // Another relief setting is another tile.
    const MapResult flat =
        SeedMap::renderMap(Seed, Mc, 0, 0, 0, 960, 900, 4, 0, 0, false, 320, 300, {}, &first.newTiles);
    QCOMPARE(flat.newTiles.size(), 16);
}

void TestRender::biomeScaleFollowsTheTileSize_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("biomeScale");
    QTest::newRow("1") << 1 << 4;
    QTest::newRow("5") << 5 << 4;
    QTest::newRow("6") << 6 << 16;
    QTest::newRow("22") << 22 << 16;
    QTest::newRow("23") << 23 << 64;
    QTest::newRow("32") << 32 << 64;
    QTest::newRow("128") << 128 << 256;
}

void TestRender::biomeScaleFollowsTheTileSize()
{
    QFETCH(int, scale);
    QFETCH(int, biomeScale);
    SeedMap::renderMap(Seed, Mc, 0, 0, 0, 320, 300, scale, 0, 0, false, 320, 300, {}, nullptr);
    QVERIFY(!fakeWorldGen().ranges.isEmpty());
    const Range& r = fakeWorldGen().ranges.first();
    QCOMPARE(r.scale, biomeScale);
    // The overworld's sample height 319 in the range's own units.
    QCOMPARE(r.y, 319 / biomeScale);
    QCOMPARE(r.sy, 1);
    // Tile (−1, −1) ends at block 0: its cells, one spare column and the cell holding block 0.
    QCOMPARE(r.sx, (320 * scale + biomeScale - 1) / biomeScale + 2);
    QCOMPARE(r.x, -((320 * scale + biomeScale - 1) / biomeScale));
}

void TestRender::bordersStopAtTheTileEdge_data()
{
    QTest::addColumn<bool>("east");
    QTest::newRow("east neighbour differs") << true;
    QTest::newRow("south neighbour differs") << false;
}

void TestRender::bordersStopAtTheTileEdge()
{
    QFETCH(bool, east);
    // A 16 × 16 tile at scale 1 holds 4 × 4 cells; biome 2 starts at the cell beyond its east (or south) edge.
    fakeWorldGen().biome = [east](int, int x, int z) { return (east ? x : z) >= 4 ? 2 : 1; };
    const QImage image = renderCornerTile(16, 16, 1).image;
    QCOMPARE(image.size(), QSize(16, 16));
    for (int along = 0; along < 16; ++along) {
        for (int across = 0; across < 16; ++across) {
            const int x = east ? across : along;
            const int y = east ? along : across;
            // The last cell's pixels are darkened, except the tile's own last column or row.
            const bool border = across >= 12 && across < 15;
            QCOMPARE(image.pixel(x, y), shaded(1, border ? -18 : 0));
        }
    }
}

void TestRender::missingBufferIsOcean()
{
    fakeWorldGen().allocFails = true;
    fakeWorldGen().biome = [](int, int x, int) { return x % 2 ? 2 : 1; };
    const QImage image = renderCornerTile(16, 16, 1).image;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            QCOMPARE(image.pixel(x, y), shaded(0, 0));
    }
}

void TestRender::relief_data()
{
    QTest::addColumn<float>("step");
    QTest::addColumn<bool>("heights");
    QTest::addColumn<int>("lit");
    QTest::newRow("16 blocks higher than the east") << 16.0f << true << 32;
    QTest::newRow("clamped to 70") << 100.0f << true << 70;
    QTest::newRow("lower than the east") << -10.0f << true << -20;
    QTest::newRow("no heights") << 16.0f << false << 0;
}

void TestRender::relief()
{
    QFETCH(float, step);
    QFETCH(bool, heights);
    QFETCH(int, lit);
    // Cells 0 and 1 stand higher by `step` than cells 2 and beyond.
    if (heights)
        fakeWorldGen().height = [step](int qx, int) { return qx < 2 ? 64.0f + step : 64.0f; };
    const MapResult r = renderCornerTile(16, 16, 1, true);
    for (int x = 0; x < 16; ++x) {
        const int shade = (x >= 4 && x < 8) ? lit : 0;
        QCOMPARE(r.image.pixel(x, 5), shaded(1, shade));
    }
    // At scale 1 the grid is one call over the tile's cells.
    QCOMPARE(fakeWorldGen().heightCalls, heights ? 1 : 0);
}

void TestRender::reliefFollowsTheGroundAtEveryScale()
{
    // At scale 8 pixel column 4·k stands for block 32·k + 4, in cell 8·k + 1:
    // the step between cells 9 and 17 lies under pixel columns 4 … 7.
    fakeWorldGen().height = [](int qx, int) { return qx < 16 ? 80.0f : 64.0f; };
    const QImage image = renderCornerTile(128, 16, 8, true).image;
    for (int x = 0; x < 128; ++x) {
        const int shade = (x >= 4 && x < 8) ? 32 : 0;
        QCOMPARE(image.pixel(x, 5), shaded(1, shade));
    }
}

void TestRender::stopEndsBeforeTheNextTile()
{
    std::atomic<bool> stop{false};
    int tiles = 0;
    const MapResult r = SeedMap::renderMap(
        Seed, Mc, 0, 0, 0, 960, 900, 4, 0, 0, false, 320, 300,
        [&](int, int, int, int, const QImage&, int, int, bool) {
            ++tiles;
            stop = true;
        },
        nullptr, &stop);
    QCOMPARE(tiles, 1);
    QCOMPARE(fakeWorldGen().genBiomeCalls, 1);
    QVERIFY(fakeWorldGen().configTypes.isEmpty());
    QVERIFY(r.structures.isEmpty());
}

void TestRender::shortFormIsOnePlainTile()
{
    fakeWorldGen().height = [](int qx, int) { return float(qx); };
    const MapResult r = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 200, 100, 2, 0, 0);
    QCOMPARE(r.image.size(), QSize(200, 100));
    QCOMPARE(r.key, QStringLiteral("114514|28|0|2|0"));
    // The picture is one tile of its own size, anchored at block (0, 0): it
    // spans blocks −200 … 199, so tiles −1 and 0 in each direction.
    QCOMPARE(r.newTiles.size(), 4);
    QVERIFY(r.newTiles.contains(QStringLiteral("114514|28|0|2|0|-1|-1")));
    QCOMPARE(r.newTiles.value(QStringLiteral("114514|28|0|2|0|0|0")).size(), QSize(200, 100));
    QCOMPARE(fakeWorldGen().heightCalls, 0);
}

void TestRender::regionMarkers()
{
    // Villages at (512·rx + 100, 512·rz + 100) in 32-chunk regions.
    fakeWorldGen().attempt = [](int type, int rx, int rz, Pos* pos) {
        if (type != Village)
            return false;
        *pos = Pos{rx * 512 + 100, rz * 512 + 100};
        return true;
    };
    // A 256 × 256 view at scale 4: the marker area is −512 … 512, kept 64 blocks beyond.
    const MapResult r = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 256, 256, 4, 0, 0);
    QList<StructureHit> expected;
    for (int z : {-412, 100}) {
        for (int x : {-412, 100})
            expected.append({Village, x, z});
    }
    QCOMPARE(r.structures, expected);
    // Regions −3 … 2 each way, asked for every region type; viability only for those in the area.
    QCOMPARE(fakeWorldGen().viableTypes, QList<int>() << Village << Village << Village << Village);

    resetFakeWorldGen();
    fakeWorldGen().attempt = [](int type, int rx, int rz, Pos* pos) {
        *pos = Pos{rx * 512 + 100, rz * 512 + 100};
        return type == Village;
    };
    fakeWorldGen().viable = false;
    QVERIFY(SeedMap::renderMap(Seed, Mc, 0, 0, 0, 256, 256, 4, 0, 0).structures.isEmpty());

    // The visible part bounds the markers: 100 × 100 pixels of the 256 × 256 picture.
    resetFakeWorldGen();
    fakeWorldGen().attempt = [](int type, int rx, int rz, Pos* pos) {
        *pos = Pos{rx * 512 + 100, rz * 512 + 100};
        return type == Village;
    };
    const MapResult visible = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 256, 256, 4, 100, 100);
    QCOMPARE(visible.structures, (QList<StructureHit>{{Village, 100, 100}}));
}

void TestRender::unsupportedAndPerChunkKindsAreLeftOut()
{
    fakeWorldGen().unsupported = {Village, Igloo};
    fakeWorldGen().attempt = [](int, int, int, Pos* pos) {
        *pos = Pos{0, 0};
        return true;
    };
    fakeWorldGen().viable = true;
    const MapResult r = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 64, 64, 4, 0, 0);
    for (const StructureHit& hit : r.structures) {
        QVERIFY(hit.type != Village && hit.type != Igloo);
        QVERIFY(hit.type != Stronghold && hit.type != Mineshaft);
    }
    QCOMPARE(r.structures.size(), SeedMap::structureTypes(0).size() - 2);

    // Regions of one chunk (16 blocks) are not drawn at all.
    resetFakeWorldGen();
    fakeWorldGen().regionSize = 1;
    fakeWorldGen().attempt = [](int, int, int, Pos* pos) {
        *pos = Pos{0, 0};
        return true;
    };
    QVERIFY(SeedMap::renderMap(Seed, Mc, 0, 0, 0, 64, 64, 4, 0, 0).structures.isEmpty());
    QCOMPARE(fakeWorldGen().positionCalls, 0);
}

void TestRender::strongholdMarkers()
{
    // 128 strongholds: the last inside the view, the others outside.
    QVector<Pos> strongholds(128, Pos{5000, 5000});
    strongholds[0] = Pos{-150, 60}; // inside the region kinds' margin, outside the view
    strongholds[127] = Pos{128, -128};
    fakeWorldGen().strongholds = strongholds;
    const MapResult r = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 64, 64, 4, 0, 0);
    // The area is −128 … 128 without margin: the last stronghold counts.
    QCOMPARE(r.structures, (QList<StructureHit>{{Stronghold, 128, -128}}));
    QCOMPARE(fakeWorldGen().strongholdSteps, 128);
}

void TestRender::strongholdPassEndsPast400_data()
{
    QTest::addColumn<int>("villages");
    QTest::addColumn<int>("strongholds");
    QTest::newRow("none before") << 0 << 128;
    QTest::newRow("399 before") << 399 << 2;
    QTest::newRow("401 before") << 401 << 1;
}

void TestRender::strongholdPassEndsPast400()
{
    QFETCH(int, villages);
    QFETCH(int, strongholds);
    int made = 0;
    fakeWorldGen().regionSize = 2; // 32-block regions: enough of them in the view
    fakeWorldGen().attempt = [&made, villages](int type, int, int, Pos* pos) {
        if (type != Village || made >= villages)
            return false;
        *pos = Pos{made++ - 200, 0};
        return true;
    };
    QVector<Pos> inside;
    for (int i = 0; i < 128; ++i)
        inside.append(Pos{i, 7});
    fakeWorldGen().strongholds = inside;
    const MapResult r = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 256, 256, 4, 0, 0);
    const auto found = std::count_if(r.structures.cbegin(), r.structures.cend(),
                                     [](const StructureHit& h) { return h.type == Stronghold; });
    QCOMPARE(int(found), strongholds);
}

void TestRender::mineshaftMarkers()
{
    // A mineshaft in every chunk: the pass ends after 120 additions, at chunk centres.
    fakeWorldGen().mineshaft = [](int, int) { return true; };
    const MapResult r = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 256, 256, 4, 0, 0);
    QCOMPARE(r.structures.size(), 120);
    for (const StructureHit& hit : r.structures) {
        QCOMPARE(hit.type, int(Mineshaft));
        QCOMPARE(((hit.x % 16) + 16) % 16, 8);
        QCOMPARE(((hit.z % 16) + 16) % 16, 8);
    }
    // Squares of 4 × 4 chunks from one chunk beyond the area, room for 16 each.
    QCOMPARE(fakeWorldGen().mineshaftQueries.first().x, -33);
    QCOMPARE(fakeWorldGen().mineshaftQueries.first().z, -33);
    QCOMPARE(fakeWorldGen().mineshaftQueries.at(1).x, -29);
    QVERIFY(std::all_of(fakeWorldGen().mineshaftRooms.cbegin(), fakeWorldGen().mineshaftRooms.cend(),
                        [](int room) { return room == 16; }));

    // A full list skips the pass.
    resetFakeWorldGen();
    fakeWorldGen().mineshaft = [](int, int) { return true; };
    fakeWorldGen().regionSize = 2;
    fakeWorldGen().attempt = [](int type, int rx, int rz, Pos* pos) {
        *pos = Pos{rx * 32 + type, rz * 32};
        return true;
    };
    const MapResult full = SeedMap::renderMap(Seed, Mc, 0, 0, 0, 512, 512, 4, 0, 0);
    QCOMPARE(full.structures.size(), SeedMap::MaxMarkers);
    QVERIFY(fakeWorldGen().mineshaftQueries.isEmpty());
}

void TestRender::markerPassesPerDimension_data()
{
    QTest::addColumn<int>("dim");
    QTest::addColumn<QList<int>>("configTypes");
    QTest::addColumn<bool>("strongholds");
    QTest::addColumn<bool>("islands");
    QTest::newRow("overworld") << 0 << SeedMap::structureTypes(0) << true << false;
    QTest::newRow("nether") << -1 << (QList<int>() << 18 << 19 << 12) << false << false;
    QTest::newRow("end") << 1 << (QList<int>() << 20) << false << true;
    QTest::newRow("dimension 2") << 2 << (QList<int>() << 20) << false << false;
}

void TestRender::markerPassesPerDimension()
{
    QFETCH(int, dim);
    QFETCH(QList<int>, configTypes);
    QFETCH(bool, strongholds);
    QFETCH(bool, islands);
    const MapResult r = SeedMap::renderMap(Seed, Mc, dim, 0, 0, 256, 256, 4, 0, 0);
    QCOMPARE(r.dim, dim);
    QCOMPARE(fakeWorldGen().configTypes, configTypes);
    QCOMPARE(fakeWorldGen().strongholdInits > 0, strongholds);
    QCOMPARE(!fakeWorldGen().mineshaftQueries.isEmpty(), strongholds);
    QCOMPARE(fakeWorldGen().islandCalls > 0, islands);
}

void TestRender::endIslandMarkers()
{
    QList<Pos> asked;
    fakeWorldGen().islands = [&](int cx, int cz, EndIslandPos out[2]) {
        asked.append(Pos{cx, cz});
        out[0] = EndIslandPos{cx * 16 + 3, 60, cz * 16 + 5, 4};
        out[1] = EndIslandPos{cx * 16 + 200, 60, cz * 16, 4};
        return 2;
    };
    // Area −512 … 512: chunks −40 … 40 sampled every 16 chunks.
    const MapResult r = SeedMap::renderMap(Seed, Mc, 1, 0, 0, 256, 256, 4, 0, 0);
    QCOMPARE(asked.first().x, -40);
    QCOMPARE(asked.first().z, -40);
    QCOMPARE(asked.at(1).x, -24);
    QCOMPARE(asked.size(), 6 * 6);
    for (const StructureHit& hit : r.structures) {
        QCOMPARE(hit.type, int(EndIsland));
        QVERIFY(qAbs(hit.x) <= 512 && qAbs(hit.z) <= 512);
    }
    QVERIFY(r.structures.contains(StructureHit{EndIsland, -24 * 16 + 3, -24 * 16 + 5}));
    QVERIFY(!r.structures.contains(StructureHit{EndIsland, -40 * 16 + 3, -40 * 16 + 5}));
}

void TestRender::addUniqueCapsAndDropsDuplicates()
{
    QList<StructureHit> list;
    SeedMap::addUnique(list, 5, 10, 20);
    SeedMap::addUnique(list, 5, 10, 20);
    SeedMap::addUnique(list, 6, 10, 20);
    QCOMPARE(list, (QList<StructureHit>{{5, 10, 20}, {6, 10, 20}}));
    while (list.size() < SeedMap::MaxMarkers)
        SeedMap::addUnique(list, 1, list.size(), 0);
    SeedMap::addUnique(list, 1, -1, -1);
    QCOMPARE(list.size(), 600);
    QVERIFY(!list.contains(StructureHit{1, -1, -1}));
}

void TestRender::sampleHeights_data()
{
    QTest::addColumn<int>("dim");
    QTest::addColumn<bool>("heights");
    QTest::addColumn<QVector<float>>("expectedHeights");
    QTest::addColumn<QVector<int>>("expectedBiomes");
    // From block (3, 3): cells (0, 0) ocean, (1, 0) deep ocean, row 1 badlands … biome 3.
    QTest::newRow("nether") << -1 << true << QVector<float>{32, 32, 32, 32} << QVector<int>{8, 8, 8, 8};
    QTest::newRow("no heights: by biome") << 0 << false << QVector<float>{58, 58, 68, 68} << QVector<int>{0, 24, 3, 3};
    QTest::newRow("measured") << 0 << true << QVector<float>{70, 70, 70, 70} << QVector<int>{0, 24, 3, 3};
}

void TestRender::sampleHeights()
{
    QFETCH(int, dim);
    QFETCH(bool, heights);
    QFETCH(QVector<float>, expectedHeights);
    QFETCH(QVector<int>, expectedBiomes);
    // Blocks (0 … 1, 3 … 4): cells 0 and 1 by x.
    fakeWorldGen().biome = [](int scale, int x, int z) { return z == 0 ? (x == 0 ? 0 : 24) : 3; };
    if (heights)
        fakeWorldGen().height = [](int, int) { return 70.0f; };
    QVector<float> h;
    QVector<int> b;
    QVERIFY(SeedMap::sampleHeights(Seed, Mc, dim, 3, 3, 2, &h, &b));
    QCOMPARE(h, expectedHeights);
    QCOMPARE(b, expectedBiomes);
}

void TestRender::samplers()
{
    QVector<float> h{1.0f};
    QVector<int> b{7};
    QVERIFY(!SeedMap::sampleHeights(Seed, Mc, 0, 0, 0, 0, &h, &b));
    QVERIFY(!SeedMap::sampleHeights(Seed, Mc, 0, 0, 0, SeedMap::MaxHeightSamples + 1, &h, &b));
    QVERIFY(!SeedMap::sampleHeights(Seed, Mc, 0, 0, 0, 1, nullptr, &b));
    QCOMPARE(h, QVector<float>{1.0f});
    QCOMPARE(b, QVector<int>{7});

    fakeWorldGen().biome = [](int scale, int x, int z) { return scale == 1 ? x + 2 * z : -1; };
    SeedMap::BiomeSampler sampler;
    QCOMPARE(SeedMap::sampleBiome(sampler, 5, 6), 0);
    QCOMPARE(fakeWorldGen().biomeAtCalls, 0);
    SeedMap::initSampler(sampler, Seed, Mc, -1);
    QVERIFY(sampler.ready);
    QCOMPARE(sampler.sampleY, 80);
    QCOMPARE(SeedMap::sampleBiome(sampler, 5, 6), 17);
    QCOMPARE(SeedMap::biomeAt(Seed, Mc, 1, 5, 6), 17);
}

QTEST_GUILESS_MAIN(TestRender)
#include "tst_render.moc"
