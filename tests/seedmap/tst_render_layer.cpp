#include "KeptRelease.h"

#include "seedmap/DataReady.h"
#include "seedmap/MapRenderer.h"
#include "seedmap/PointSamplers.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/StructureSearch.h"
#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QtTest>

#include <algorithm>

using namespace worldgen;

// The renderer, the samplers and the search over the real layer: the
// contracts the page relies on (world-anchored tiles, pixels that show the
// layer's biomes, relief only where there are heights, the finder's order).
class TestRenderLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readinessFollowsTheData();
    void tilesDoNotDependOnTheView();
    void pixelsShowTheLayersBiomes_data();
    void pixelsShowTheLayersBiomes();
    void reliefOnlyWhereThereAreHeights();
    void viewsStayTheSame_data();
    void viewsStayTheSame();
    void pointHeights();
    void strongholdsNearestFirst();
    void strongholdMarkersAreTheSnappedOnes_data();
    void strongholdMarkersAreTheSnappedOnes();
    void searchFindsEveryViableAttempt_data();
    void searchFindsEveryViableAttempt();
    void searchOfEveryKind_data();
    void searchOfEveryKind();
    void registeredForQueuedSignals();

private:
    bool m_haveData = false;
    QString m_skip;
};

namespace {

constexpr quint64 Seed = 114514;

QRgb shaded(int biome, int shade)
{
    const QColor c = SeedMap::biomeColor(biome);
    return qRgb(qBound(0, c.red() + shade, 255), qBound(0, c.green() + shade, 255), qBound(0, c.blue() + shade, 255));
}

// Rows of the release-data rules (1.21.4) and the layer's own (1.16.5).
void addNewerAndOlderRules()
{
    QTest::addColumn<int>("mc");
    QTest::newRow("1.21.4") << 28;
    QTest::newRow("1.16.5") << 20;
}

double distanceSq(int x, int z, int centreX, int centreZ)
{
    const double dx = double(x) - centreX;
    const double dz = double(z) - centreZ;
    return dx * dx + dz * dz;
}

} // namespace

void TestRenderLayer::initTestCase()
{
    const KeptRelease kept = keptRelease(QStringLiteral("1.21.4"));
    m_skip = kept.skip;
    QVERIFY2(!kept.skip.isEmpty() || kept.data, qPrintable(kept.error));
    if (kept.data) {
        keepReleaseData(QStringLiteral("1.21.4"), kept.data);
        m_haveData = true;
    }
}

void TestRenderLayer::readinessFollowsTheData()
{
    // The test's home holds no built data: only what the test gave is ready.
    QVERIFY(SeedMap::dataReady(15));
    QVERIFY(SeedMap::dataReady(21));
    QVERIFY(!SeedMap::dataReady(24));
    QCOMPARE(SeedMap::dataReady(28), m_haveData);
    QCOMPARE(SeedMap::dataReady(1201), m_haveData);

    const MapResult missing = SeedMap::renderMap(Seed, 24, 0, 0, 0, 64, 64, 4, 0, 0);
    QVERIFY(missing.image.isNull());
    QCOMPARE(missing.key, QStringLiteral("114514|24|0|4|0"));
    QVERIFY(SeedMap::findStructures(Seed, 24, 0, -1, 0, 0, 1000, 120).isEmpty());
}

void TestRenderLayer::tilesDoNotDependOnTheView()
{
    if (!m_haveData)
        QSKIP(qPrintable(m_skip));
    // Two overlapping views of 32 × 32 tiles: the tiles they share are the same pictures.
    const auto render = [](int centreX, int centreZ) {
        return SeedMap::renderMap(Seed, 28, 0, centreX, centreZ, 128, 128, 4, 0, 0, true, 32, 32, {}, nullptr);
    };
    const MapResult a = render(0, 0);
    const MapResult b = render(200, -130);
    int shared = 0;
    for (auto it = a.newTiles.cbegin(); it != a.newTiles.cend(); ++it) {
        if (!b.newTiles.contains(it.key()))
            continue;
        ++shared;
        QCOMPARE(b.newTiles.value(it.key()), it.value());
    }
    QVERIFY(shared >= 4);
    // And a view made from the first render's tiles is the same picture.
    const MapResult again = SeedMap::renderMap(Seed, 28, 0, 0, 0, 128, 128, 4, 0, 0, true, 32, 32, {}, &a.newTiles);
    QVERIFY(again.newTiles.isEmpty());
    QCOMPARE(again.image, a.image);
}

void TestRenderLayer::pixelsShowTheLayersBiomes_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("dim");
    QTest::newRow("1.21.4 overworld") << 28 << 0;
    QTest::newRow("1.21.4 nether") << 28 << -1;
    QTest::newRow("1.21.4 end") << 28 << 1;
    QTest::newRow("1.16.5 nether") << 20 << -1;
}

void TestRenderLayer::pixelsShowTheLayersBiomes()
{
    QFETCH(int, mc);
    QFETCH(int, dim);
    if (mc >= FirstDataRules && !m_haveData)
        QSKIP(qPrintable(m_skip));
    // At scale 1 each pixel is one block: its colour is its biome's, or that darkened by a border.
    const int centreX = dim == 1 ? 1500 : 37;
    const int centreZ = dim == 1 ? -900 : -21;
    const MapResult r = SeedMap::renderMap(Seed, mc, dim, centreX, centreZ, 64, 48, 1, 0, 0);
    QVERIFY(!r.image.isNull());
    SeedMap::BiomeSampler sampler;
    SeedMap::initSampler(sampler, Seed, mc, dim);
    for (int py = 0; py < r.height; py += 3) {
        for (int px = 0; px < r.width; px += 3) {
            const int x = r.centreX - r.width / 2 + px;
            const int z = r.centreZ - r.height / 2 + py;
            const int biome = SeedMap::sampleBiome(sampler, x, z);
            QVERIFY(biome >= 0);
            const QRgb pixel = r.image.pixel(px, py);
            QVERIFY2(pixel == shaded(biome, 0) || pixel == shaded(biome, -18),
                     qPrintable(QStringLiteral("pixel %1, %2 is not biome %3").arg(px).arg(py).arg(biome)));
        }
    }
    QCOMPARE(SeedMap::biomeAt(Seed, mc, dim, r.centreX, r.centreZ),
             SeedMap::sampleBiome(sampler, r.centreX, r.centreZ));
}

void TestRenderLayer::reliefOnlyWhereThereAreHeights()
{
    const auto view = [](int mc, int dim, bool relief) {
        return SeedMap::renderMap(Seed, mc, dim, 0, 0, 96, 96, 8, 0, 0, relief, 96, 96, {}, nullptr).image;
    };
    // The older overworld's approximate ground shades it; the nether has no open surface.
    QVERIFY(view(20, 0, true) != view(20, 0, false));
    QCOMPARE(view(20, -1, true), view(20, -1, false));
    if (!m_haveData)
        QSKIP(qPrintable(m_skip));
    QVERIFY(view(28, 0, true) != view(28, 0, false));
    QCOMPARE(view(28, -1, true), view(28, -1, false));
}

void TestRenderLayer::viewsStayTheSame_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("dim");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("relief");
    QTest::addColumn<QByteArray>("sha1");
    // Digests of views this renderer drew (pixels, then the markers), so that a faster path cannot move a
    // pixel or a marker: the page's tile size and the biome scales 4 and 16, with and without relief.
    QTest::newRow("1.21.4 scale 4 relief") << 28 << 0 << 4 << true << QByteArray("ed1dae4ad6d213a95a275e02aa8a37ae90f1baa3");
    QTest::newRow("1.21.4 scale 1") << 28 << 0 << 1 << false << QByteArray("5615531abcf2f8a834c379bfbe3dd574bc8a83e8");
    QTest::newRow("1.21.4 scale 8") << 28 << 0 << 8 << false << QByteArray("2406663de5dbc4fd67e548f693a75e9575b806ee");
    QTest::newRow("1.21.4 nether") << 28 << -1 << 4 << false << QByteArray("4b7e427902987e1433e58042fa20d48b7bfd4fa0");
    QTest::newRow("1.21.4 end") << 28 << 1 << 16 << false << QByteArray("4ab6e059692a25bbc650017769593fc2e5886050");
    QTest::newRow("1.16.5 scale 4 relief") << 20 << 0 << 4 << true << QByteArray("cef156d09b47357fa2d4ef26ca4e8612658d7934");
}

void TestRenderLayer::viewsStayTheSame()
{
    QFETCH(int, mc);
    QFETCH(int, dim);
    QFETCH(int, scale);
    QFETCH(bool, relief);
    QFETCH(QByteArray, sha1);
    if (mc >= FirstDataRules && !m_haveData)
        QSKIP(qPrintable(m_skip));
    const MapResult r =
        SeedMap::renderMap(Seed, mc, dim, 150, -90, 400, 330, scale, 0, 0, relief, 320, 300, {}, nullptr);
    QCOMPARE(r.image.format(), QImage::Format_RGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < r.image.height(); ++y)
        hash.addData(reinterpret_cast<const char*>(r.image.constScanLine(y)), r.image.width() * 4);
    for (const StructureHit& hit : r.structures)
        hash.addData(QByteArray::number(hit.type) + ',' + QByteArray::number(hit.x) + ',' + QByteArray::number(hit.z));
    QCOMPARE(hash.result().toHex(), sha1);
}

void TestRenderLayer::pointHeights()
{
    QVector<float> heights;
    QVector<int> biomes;
    QVERIFY(SeedMap::sampleHeights(Seed, 28, -1, 0, 0, 1, &heights, &biomes));
    QCOMPARE(heights, QVector<float>{32.0f});
    // Before 1.18 from the older map's approximate ground: the blocks 100 … 102 share one 1:4 cell.
    QVERIFY(SeedMap::sampleHeights(Seed, 20, 0, 100, 100, 3, &heights, &biomes));
    QCOMPARE(heights.size(), 9);
    Generator g;
    setupGenerator(&g, 20, 0);
    applySeed(&g, Overworld, Seed);
    SurfaceNoise noise;
    QCOMPARE(initSurfaceNoise(&noise, 20, Overworld, Seed), 0);
    float cell = 0.0f;
    QCOMPARE(mapApproxHeight(&cell, nullptr, g, noise, 25, 25, 1, 1), 0);
    QCOMPARE(heights, QVector<float>(9, cell));
    QCOMPARE(biomes, QVector<int>(9, getBiomeAt(g, 4, 25, 0, 25)));
    if (!m_haveData)
        QSKIP(qPrintable(m_skip));
    QVERIFY(SeedMap::sampleHeights(Seed, 28, 0, 250, -40, 1, &heights, &biomes));
    QVERIFY(heights.first() >= -64.0f && heights.first() <= 320.0f);
    // The biome of the block's 1:4 cell at the top of the world, as the hover text shows it.
    QCOMPARE(biomes.first(), SeedMap::biomeAt(Seed, 28, 0, 250, -40));
}

void TestRenderLayer::strongholdsNearestFirst()
{
    // The first two rings lie within 6000 blocks; the iterator walked by hand gives the same set.
    Generator g;
    setupGenerator(&g, 20, 0);
    applySeed(&g, Overworld, Seed);
    StrongholdIter it;
    initFirstStronghold(&it, 20, Seed);
    QList<QPair<double, StructureHit>> expected;
    while (nextStronghold(&it, &g) > 0) {
        const double d = double(it.pos.x) * it.pos.x + double(it.pos.z) * it.pos.z;
        if (d <= 6000.0 * 6000.0)
            expected.append({d, StructureHit{Stronghold, it.pos.x, it.pos.z}});
    }
    std::sort(
        expected.begin(), expected.end(),
        [](const QPair<double, StructureHit>& a, const QPair<double, StructureHit>& b) { return a.first < b.first; });
    const QList<StructureHit> hits = SeedMap::findStructures(Seed, 20, 0, Stronghold, 0, 0, 6000, 120);
    QCOMPARE(hits.size(), 9);
    for (int i = 0; i < hits.size(); ++i)
        QCOMPARE(hits.at(i), expected.at(i).second);
}

void TestRenderLayer::strongholdMarkersAreTheSnappedOnes_data()
{
    addNewerAndOlderRules();
}

void TestRenderLayer::strongholdMarkersAreTheSnappedOnes()
{
    QFETCH(int, mc);
    if (mc >= FirstDataRules && !m_haveData)
        QSKIP(qPrintable(m_skip));
    // Every stronghold, each snapped to its biome.
    Generator g;
    setupGenerator(&g, mc, 0);
    applySeed(&g, Overworld, Seed);
    StrongholdIter it;
    initFirstStronghold(&it, mc, Seed);
    QVector<Pos> all;
    while (nextStronghold(&it, &g) > 0)
        all.append(it.pos);
    QCOMPARE(all.size(), 128);
    // Views of 800 × 800 blocks with the first stronghold near their east edge and near their centre.
    for (const int offset : {390, 0}) {
        const int centreX = all.first().x - offset;
        const int centreZ = all.first().z;
        const MapResult r = SeedMap::renderMap(Seed, mc, 0, centreX, centreZ, 200, 200, 4, 0, 0);
        QList<StructureHit> expected;
        for (const Pos& p : all) {
            if (p.x >= r.centreX - 400 && p.x <= r.centreX + 400 && p.z >= r.centreZ - 400 && p.z <= r.centreZ + 400)
                expected.append({Stronghold, p.x, p.z});
        }
        QVERIFY(!expected.isEmpty());
        QList<StructureHit> markers;
        for (const StructureHit& hit : r.structures) {
            if (hit.type == Stronghold)
                markers.append(hit);
        }
        QCOMPARE(markers, expected);
    }
}

void TestRenderLayer::searchFindsEveryViableAttempt_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("centreX");
    QTest::addColumn<int>("centreZ");
    QTest::newRow("1.21.4 villages") << 28 << int(Village) << 2500 << 300 << -200;
    QTest::newRow("1.16.5 villages") << 20 << int(Village) << 2500 << 300 << -200;
    QTest::newRow("1.16.5 desert pyramids") << 20 << int(DesertPyramid) << 5000 << 300 << -200;
    QTest::newRow("1.13.2 monuments") << 16 << int(Monument) << 5000 << 300 << -200;
    // Around this seed's deserts of the older map, chunk by chunk (a span under 260 chunks).
    QTest::newRow("1.16.5 desert wells") << 20 << int(DesertWell) << 2000 << -1800 << -3400;
}

void TestRenderLayer::searchFindsEveryViableAttempt()
{
    QFETCH(int, mc);
    QFETCH(int, type);
    QFETCH(int, radius);
    QFETCH(int, centreX);
    QFETCH(int, centreZ);
    if (mc >= FirstDataRules && !m_haveData)
        QSKIP(qPrintable(m_skip));
    const QList<StructureHit> hits = SeedMap::findStructures(Seed, mc, 0, type, centreX, centreZ, radius, 120);

    // Every attempt of the kind in the circle that the layer judges viable,
    // walked here region by region (chunk by chunk for wells).
    Generator g;
    setupGenerator(&g, mc, 0);
    applySeed(&g, Overworld, Seed);
    StructureConfig config;
    QVERIFY(getStructureConfig(type, mc, &config));
    const qint64 regionBlocks = qint64(config.regionSize) * 16;
    QSet<QPair<int, int>> viable;
    for (qint64 rz = floorDiv(centreZ - radius, regionBlocks) - 1; rz <= floorDiv(centreZ + radius, regionBlocks) + 1;
         ++rz) {
        for (qint64 rx = floorDiv(centreX - radius, regionBlocks) - 1;
             rx <= floorDiv(centreX + radius, regionBlocks) + 1; ++rx) {
            Pos pos;
            if (!getStructurePos(config, Seed, int(rx), int(rz), &pos))
                continue;
            const double distSq = distanceSq(pos.x, pos.z, centreX, centreZ);
            if (distSq <= double(radius) * radius && isViableStructurePos(type, g, pos.x, pos.z, 0))
                viable.insert({pos.x, pos.z});
        }
    }
    QVERIFY(!viable.isEmpty());
    QVERIFY(viable.size() < 120);
    QCOMPARE(hits.size(), viable.size());
    double last = -1.0;
    for (const StructureHit& hit : hits) {
        QCOMPARE(hit.type, type);
        QVERIFY2(viable.contains({hit.x, hit.z}), qPrintable(QStringLiteral("%1, %2").arg(hit.x).arg(hit.z)));
        const double distSq = distanceSq(hit.x, hit.z, centreX, centreZ);
        QVERIFY(distSq >= last);
        last = distSq;
    }
}

void TestRenderLayer::searchOfEveryKind_data()
{
    addNewerAndOlderRules();
}

void TestRenderLayer::searchOfEveryKind()
{
    QFETCH(int, mc);
    if (mc >= FirstDataRules && !m_haveData)
        QSKIP(qPrintable(m_skip));
    // The finder's "every kind" around the origin: the nearest 120, each a
    // structure the layer generates there (strongholds and mineshafts have
    // no biome rule), nearest first.
    const QList<StructureHit> hits = SeedMap::findStructures(Seed, mc, 0, -1, 0, 0, 1536, 120);
    QCOMPARE(hits.size(), 120);
    Generator g;
    setupGenerator(&g, mc, 0);
    applySeed(&g, Overworld, Seed);
    QSet<int> kinds;
    double last = -1.0;
    for (const StructureHit& hit : hits) {
        kinds.insert(hit.type);
        if (hit.type != Stronghold && hit.type != Mineshaft)
            QVERIFY2(isViableStructurePos(hit.type, g, hit.x, hit.z, 0),
                     qPrintable(QStringLiteral("type %1 at %2, %3").arg(hit.type).arg(hit.x).arg(hit.z)));
        const double distSq = distanceSq(hit.x, hit.z, 0, 0);
        QVERIFY(distSq >= last);
        last = distSq;
    }
    QVERIFY2(kinds.size() >= 3, qPrintable(QString::number(kinds.size())));
}

void TestRenderLayer::registeredForQueuedSignals()
{
    registerMapMetaTypes();
    QVERIFY(QMetaType::type("MapResult") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("StructureHit") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("QList<StructureHit>") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("QList<MapResult>") != QMetaType::UnknownType);
    // A result survives the trip through a QVariant, as through a queued call.
    MapResult r;
    r.key = QStringLiteral("k");
    r.structures.append({5, 1, 2});
    const MapResult back = QVariant::fromValue(r).value<MapResult>();
    QCOMPARE(back.key, r.key);
    QCOMPARE(back.structures, r.structures);
    QCOMPARE(MapResult().scale, 4);
}

QTEST_GUILESS_MAIN(TestRenderLayer)
#include "tst_render_layer.moc"
