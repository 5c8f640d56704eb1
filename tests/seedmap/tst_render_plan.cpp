#include "seedmap/RenderPlan.h"
#include "seedmap/TileCache.h"

#include <QTest>

namespace {

QImage tile()
{
    return QImage(2, 2, QImage::Format_RGB32);
}

QHash<QString, QImage> tiles(int first, int count)
{
    QHash<QString, QImage> made;
    for (int i = first; i < first + count; ++i)
        made.insert(QStringLiteral("t%1").arg(i), tile());
    return made;
}

// A cache of key "k" holding tiles t0 … t(count − 1), added one render at a time, oldest first.
TileCache filledCache(int count, const QString& key = QStringLiteral("k"))
{
    TileCache cache;
    cache.useKey(key);
    for (int i = 0; i < count; ++i)
        cache.merge(key, tiles(i, 1));
    return cache;
}

} // namespace

class RenderPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void scaleAndCentre_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<int>("renderScale");
        QTest::addColumn<QPoint>("snapped");
        QTest::newRow("snapped down, negative too") << 4 << QPoint(-5, 7) << 4 << QPoint(-8, 4);
        QTest::newRow("zero scale renders at 1") << 0 << QPoint(-5, 7) << 1 << QPoint(-5, 7);
        QTest::newRow("negative scale renders at 1") << -3 << QPoint(3, 3) << 1 << QPoint(3, 3);
        QTest::newRow("above 32 renders at 32") << 64 << QPoint(-1, 33) << 32 << QPoint(-32, 32);
        QTest::newRow("on the grid stays") << 16 << QPoint(-32, 48) << 16 << QPoint(-32, 48);
    }

    void scaleAndCentre()
    {
        QFETCH(int, scale);
        QFETCH(QPoint, centre);
        QFETCH(int, renderScale);
        QFETCH(QPoint, snapped);
        const SeedMap::RenderRequest r =
            SeedMap::planRender(114514, 20, 0, centre.x(), centre.y(), scale, false, QSize(400, 300));
        QCOMPARE(r.scale, renderScale);
        QCOMPARE(QPoint(r.centreX, r.centreZ), snapped);
        QCOMPARE(r.key(), SeedMap::viewKey(114514, 20, 0, renderScale, false));
    }

    void pictureIsThreeCanvasesWithinBounds_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("inside") << QSize(400, 300) << QSize(1200, 900);
        QTest::newRow("small") << QSize(50, 40) << QSize(200, 200);
        QTest::newRow("large") << QSize(900, 700) << QSize(1600, 1200);
        QTest::newRow("hidden") << QSize(0, 0) << QSize(200, 200);
    }

    void pictureIsThreeCanvasesWithinBounds()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, picture);
        const SeedMap::RenderRequest r = SeedMap::planRender(1, 20, 0, 0, 0, 4, true, canvas);
        QCOMPARE(QSize(r.width, r.height), picture);
        QCOMPARE(QSize(r.visibleWidth, r.visibleHeight), canvas);
        QVERIFY(r.key().endsWith(QStringLiteral("|1")));
    }

    void nearestFirstMeasuresFromTheCentre()
    {
        const QList<StructureHit> hits{{1, 1000, 0}, {2, 10, 10}, {3, -2000000000, 2000000000}, {4, 90, -5}};
        const QList<StructureHit> sorted = SeedMap::nearestFirst(hits, 100, 0);
        // Distances from (100, 0): 4 → 125, 2 → 8200, 1 → 810000, 3 beyond 32 bits.
        QCOMPARE(sorted, (QList<StructureHit>{{4, 90, -5}, {2, 10, 10}, {1, 1000, 0}, {3, -2000000000, 2000000000}}));
    }

    void trimDropsTheOldestAboveTheLimit_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("left");
        QTest::newRow("420 kept whole") << 420 << 420;
        QTest::newRow("421 loses 120") << 421 << 301;
        QTest::newRow("600 loses 120") << 600 << 480;
    }

    void trimDropsTheOldestAboveTheLimit()
    {
        QFETCH(int, held);
        QFETCH(int, left);
        TileCache cache = filledCache(held);
        cache.trim();
        QCOMPARE(cache.size(), left);
        QCOMPARE(cache.order().size(), left);
        const int dropped = held - left;
        QCOMPARE(cache.order().first(), QStringLiteral("t%1").arg(dropped));
        QVERIFY(!cache.tiles().contains(QStringLiteral("t%1").arg(dropped - 1)));
    }

    void anotherKeyEmptiesAndForeignTilesStayOut()
    {
        TileCache cache = filledCache(3, QStringLiteral("a"));
        QVERIFY(!cache.useKey(QStringLiteral("a")));
        QCOMPARE(cache.size(), 3);
        // A render of another view gives nothing.
        cache.merge(QStringLiteral("b"), tiles(10, 2));
        QCOMPARE(cache.size(), 3);
        // A tile computed again keeps its place in the order.
        cache.merge(QStringLiteral("a"), tiles(0, 1));
        QCOMPARE(cache.order(), (QStringList{"t0", "t1", "t2"}));
        // A snapshot taken for a render is not changed by later merges.
        const QHash<QString, QImage> snapshot = cache.tiles();
        cache.merge(QStringLiteral("a"), tiles(3, 1));
        QCOMPARE(snapshot.size(), 3);
        QVERIFY(cache.useKey(QStringLiteral("b")));
        QCOMPARE(cache.size(), 0);
        QVERIFY(cache.order().isEmpty());
    }
};

QTEST_APPLESS_MAIN(RenderPlanTest)
#include "tst_render_plan.moc"
