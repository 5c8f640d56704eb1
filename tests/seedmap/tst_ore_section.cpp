#include "FakeWorldGen.h"

#include "seedmap/OreSection.h"

#include <QtTest>

#include <algorithm>
#include <climits>

using namespace worldgen;

// The ore cross-section over the counting fake of the layer: trimming and
// sizes, what the columns stand on, the vein starts, the world floor of the
// older versions, the noise and the click mapping.
class TestOreSection : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFakeWorldGen(); }

    void sizesAndTrimming_data();
    void sizesAndTrimming();
    void netherAboveItsRoofIsEmpty();
    void endHasNoOres();
    void veinStartsNearTheCutAreListed();
    void oceanColumnsHoldWater_data();
    void oceanColumnsHoldWater();
    void columnsReadTheCellsUnderThem();
    void olderVersionsEndAtZero();
    void sameSeedSamePicture();
    void stopGivesNothing();
    void valueNoise_data();
    void valueNoise();
    void cellUnderAPoint_data();
    void cellUnderAPoint();
    void legend_data();
    void legend();
};

namespace {

constexpr quint64 Seed = 114514;
constexpr int Mc = 28;
constexpr int LegacyMc = 15;
constexpr QRgb Background = 0xFF0E1116;
constexpr QRgb Bedrock = 0xFF1A1A1A;
constexpr QRgb Water = 0xFF2A4FA0;
constexpr QRgb Deepslate = 0xFF3A3A45;
constexpr QRgb Dirt = 0xFF7A5A3A;
constexpr QRgb Grass = 0xFF5BA83A;
const QSet<QRgb> OverworldOres{0xFF2B2B2B, 0xFFE8C9A0, 0xFFC87F4A, 0xFFFCE05A,
                               0xFFE0322B, 0xFF2E5BD7, 0xFF5FE0E6, 0xFF36D96B};

SeedMap::SectionResult dialogCut(int dim, int x0 = -320, int z = 0, int mc = Mc)
{
    return SeedMap::renderSection(Seed, mc, dim, x0, z, 640, 319, -64, 1, 1);
}

// The picture row of height y.
int rowOf(const SeedMap::SectionResult& r, int y)
{
    return (r.yTop - y) / r.vScale;
}

// Whether every stored pixel carries the alpha byte RGB32 asks for (pixel() hides it).
bool opaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

QSet<QRgb> coloursOf(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

} // namespace

void TestOreSection::sizesAndTrimming_data()
{
    QTest::addColumn<int>("dim");
    QTest::addColumn<float>("highest"); // the one high cell; the rest lie at 40 or as low
    QTest::addColumn<int>("yTop");
    QTest::addColumn<int>("yBottom");
    QTest::addColumn<int>("hScale");
    QTest::addColumn<int>("vScale");
    QTest::addColumn<bool>("dataMissing");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("columns"); // 0: null picture
    QTest::addColumn<int>("rows");

    QTest::newRow("terrain up to 95") << 0 << 95.7f << 319 << -64 << 1 << 1 << false << 107 << 640 << 172;
    QTest::newRow("terrain above the top") << 0 << 340.0f << 319 << -64 << 1 << 1 << false << 319 << 640 << 384;
    QTest::newRow("nether") << -1 << 95.0f << 319 << -64 << 1 << 1 << false << 52 << 640 << 117;
    QTest::newRow("low ground keeps 20 rows") << 0 << -80.0f << 319 << -64 << 1 << 1 << false << -44 << 640 << 21;
    QTest::newRow("vScale 2 keeps the top") << 0 << 95.0f << 319 << -64 << 1 << 2 << false << 319 << 640 << 192;
    QTest::newRow("hScale 3") << 0 << 95.0f << 319 << -64 << 3 << 1 << false << 107 << 214 << 172;
    QTest::newRow("24 rows are not trimmed") << 0 << 95.0f << -40 << -64 << 1 << 1 << false << -40 << 640 << 25;
    QTest::newRow("empty height range") << 0 << 95.0f << -64 << -64 << 1 << 1 << false << -64 << 0 << 0;
    QTest::newRow("zero hScale") << 0 << 95.0f << 319 << -64 << 0 << 1 << false << 319 << 0 << 0;
    QTest::newRow("missing release") << 0 << 95.0f << 319 << -64 << 1 << 1 << true << 319 << 0 << 0;
}

void TestOreSection::sizesAndTrimming()
{
    QFETCH(int, dim);
    QFETCH(float, highest);
    QFETCH(int, yTop);
    QFETCH(int, yBottom);
    QFETCH(int, hScale);
    QFETCH(int, vScale);
    QFETCH(bool, dataMissing);
    QFETCH(int, top);
    QFETCH(int, columns);
    QFETCH(int, rows);

    fakeWorldGen().dataMissing = dataMissing;
    fakeWorldGen().height = [highest](int qx, int) { return qx == 17 ? highest : qMin(40.0f, highest); };
    const SeedMap::SectionResult r = SeedMap::renderSection(Seed, Mc, dim, -320, 0, 640, yTop, yBottom, hScale, vScale);
    QCOMPARE(r.yTop, top);
    QCOMPARE(r.yBottom, yBottom);
    QCOMPARE(r.x0, -320);
    QCOMPARE(r.hScale, hScale);
    QCOMPARE(r.vScale, vScale);
    QCOMPARE(r.image.isNull(), columns == 0);
    if (columns == 0) {
        QVERIFY(r.veins.isEmpty());
        return;
    }
    QCOMPARE(r.image.width(), columns);
    QCOMPARE(r.image.height(), rows);
    QCOMPARE(r.image.format(), QImage::Format_RGB32);
    QVERIFY(opaque(r.image));
    // One call for the whole row of heights, at the cells under the cut.
    QCOMPARE(fakeWorldGen().heightCalls, 1);
}

void TestOreSection::netherAboveItsRoofIsEmpty()
{
    fakeWorldGen().height = [](int, int) { return 70.0f; };
    const SeedMap::SectionResult r = dialogCut(-1);
    QCOMPARE(r.yTop, 52);
    for (int y = 52; y >= 32; --y)
        for (int x = 0; x < r.image.width(); ++x)
            QCOMPARE(r.image.pixel(x, rowOf(r, y)), Background);
    QVERIFY(coloursOf(r.image).contains(0xFF6B3B33)); // netherrack below
    QVERIFY(!r.veins.isEmpty());
}

void TestOreSection::endHasNoOres()
{
    fakeWorldGen().height = [](int qx, int) { return qx % 7 == 0 ? 0.0f : 60.0f; };
    const SeedMap::SectionResult r = dialogCut(1);
    QVERIFY(!r.image.isNull());
    QVERIFY(r.veins.isEmpty());
    const QSet<QRgb> colours = coloursOf(r.image);
    QVERIFY(colours.contains(0xFFE8E3C8));
    QVERIFY(!colours.intersects(OverworldOres));
    QVERIFY(!colours.contains(0xFFE6B84B));
}

// A start is listed for every cut within 4 blocks of it: 9 neighbouring cuts,
// so also the cuts 3 and 4 blocks off, where the walk may draw nothing.
void TestOreSection::veinStartsNearTheCutAreListed()
{
    fakeWorldGen().height = [](int, int) { return 100.0f; };
    constexpr int Middle = 40;
    QMap<QPair<int, int>, QList<int>> cutsListing;
    for (int z = Middle - 12; z <= Middle + 12; ++z) {
        const SeedMap::SectionResult r = SeedMap::renderSection(Seed, Mc, 0, 0, z, 64, 319, -64, 1, 1);
        for (const QPoint& start : r.veins) {
            QVERIFY(start.x() >= 0 && start.x() < 64);
            QList<int>& cuts = cutsListing[qMakePair(start.x(), start.y())];
            if (!cuts.contains(z))
                cuts.append(z);
        }
    }
    const SeedMap::SectionResult middle = SeedMap::renderSection(Seed, Mc, 0, 0, Middle, 64, 319, -64, 1, 1);
    QVERIFY(middle.veins.size() > 10);
    int exactlyNine = 0;
    for (const QPoint& start : middle.veins) {
        QList<int> cuts = cutsListing.value(qMakePair(start.x(), start.y()));
        std::sort(cuts.begin(), cuts.end());
        // Nine neighbouring cuts; two veins sharing a start point add theirs.
        QVERIFY(cuts.size() >= 9);
        if (cuts.size() == 9) {
            QCOMPARE(cuts.last() - cuts.first(), 8);
            ++exactlyNine;
        }
    }
    QVERIFY2(exactlyNine > middle.veins.size() * 3 / 4, qPrintable(QString::number(exactlyNine)));
}

void TestOreSection::oceanColumnsHoldWater_data()
{
    QTest::addColumn<int>("biome");
    QTest::addColumn<QRgb>("at50");
    QTest::addColumn<QRgb>("at70");

    QTest::newRow("ocean") << 0 << Water << Background;
    QTest::newRow("deep ocean") << 24 << Water << Background;
    QTest::newRow("deep frozen ocean") << 50 << Water << Background;
    QTest::newRow("warm ocean") << 44 << Water << Background;
    QTest::newRow("plains") << 1 << Background << Background;
    QTest::newRow("river") << 7 << Background << Background;
}

void TestOreSection::oceanColumnsHoldWater()
{
    QFETCH(int, biome);
    QFETCH(QRgb, at50);
    QFETCH(QRgb, at70);

    fakeWorldGen().height = [](int, int) { return 40.0f; };
    fakeWorldGen().biome = [biome](int, int, int) { return biome; };
    const SeedMap::SectionResult r = SeedMap::renderSection(Seed, Mc, 0, 0, 0, 64, 319, -64, 1, 2);
    for (int x = 0; x < r.image.width(); ++x) {
        QCOMPARE(r.image.pixel(x, rowOf(r, 50)), at50);
        QCOMPARE(r.image.pixel(x, rowOf(r, 70)), at70);
    }
}

// Cells of 4 blocks alternate between ground at 60 and at 80; a cut from
// x 3 must follow the cells its columns stand in (its last columns, past the
// 16 cells asked for, keep the last one).
void TestOreSection::columnsReadTheCellsUnderThem()
{
    const auto ground = [](int qx) { return qx % 2 == 0 ? 60 : 80; };
    fakeWorldGen().height = [ground](int qx, int) { return float(ground(qx)); };
    const SeedMap::SectionResult r = SeedMap::renderSection(Seed, Mc, 0, 3, 0, 64, 319, -64, 1, 1);
    QCOMPARE(r.yTop, 92);
    int grassOnTop = 0;
    for (int px = 0; px < r.image.width(); ++px) {
        const int surface = ground(qMin((3 + px) / 4, 15));
        int topSolid = INT_MIN;
        for (int y = r.yTop; y >= -64 && topSolid == INT_MIN; --y) {
            if (r.image.pixel(px, rowOf(r, y)) != Background)
                topSolid = y;
        }
        QVERIFY2(topSolid < surface, qPrintable(QStringLiteral("column %1").arg(px)));
        if (topSolid == surface - 1 && r.image.pixel(px, rowOf(r, topSolid)) == Grass)
            ++grassOnTop;
        for (int y = r.yTop; y >= -64; --y) {
            const QRgb c = r.image.pixel(px, rowOf(r, y));
            if (c == Grass)
                QCOMPARE(y, surface - 1);
            if (c == Dirt)
                QVERIFY(y >= surface - 4 && y < surface - 1);
        }
    }
    // Caves may open a few surfaces; most columns show their grass.
    QVERIFY2(grassOnTop > r.image.width() / 2, qPrintable(QString::number(grassOnTop)));
}

void TestOreSection::olderVersionsEndAtZero()
{
    // No heights before 1.18: flat ground at 64, trimmed to 76.
    const SeedMap::SectionResult r = dialogCut(0, -320, 0, LegacyMc);
    QCOMPARE(r.yTop, 76);
    QCOMPARE(r.image.height(), 141);
    QVERIFY(!coloursOf(r.image).contains(Deepslate));
    for (int x = 0; x < r.image.width(); ++x) {
        for (int y = -1; y >= -64; --y)
            QCOMPARE(r.image.pixel(x, rowOf(r, y)), Background);
        for (int y = 0; y <= 4; ++y)
            QCOMPARE(r.image.pixel(x, rowOf(r, y)), Bedrock);
        QVERIFY(r.image.pixel(x, rowOf(r, 5)) != Bedrock);
    }
    QVERIFY(coloursOf(r.image).intersects(OverworldOres));
    for (const QPoint& start : r.veins)
        QVERIFY(start.y() >= 0);

    // The same cut under 1.18 rules reaches −64 with deepslate and bedrock below.
    const SeedMap::SectionResult modern = dialogCut(0);
    QVERIFY(coloursOf(modern.image).contains(Deepslate));
    QCOMPARE(modern.image.pixel(0, rowOf(modern, -64)), Bedrock);
    QCOMPARE(modern.image.pixel(0, rowOf(modern, -62)), Bedrock);
    QVERIFY(modern.veins.size() > r.veins.size());
}

void TestOreSection::sameSeedSamePicture()
{
    fakeWorldGen().height = [](int qx, int) { return 60.0f + qx % 9; };
    const SeedMap::SectionResult a = dialogCut(0, -320, 17);
    const SeedMap::SectionResult b = dialogCut(0, -320, 17);
    QCOMPARE(a.image, b.image);
    QCOMPARE(a.veins, b.veins);
    QVERIFY(coloursOf(a.image).intersects(OverworldOres));
    QVERIFY(dialogCut(0, -320, 18).image != a.image);
}

void TestOreSection::stopGivesNothing()
{
    const std::atomic<bool> stop{true};
    const SeedMap::SectionResult r = SeedMap::renderSection(Seed, Mc, 0, -320, 0, 640, 319, -64, 1, 1, &stop);
    QVERIFY(r.image.isNull());
    QVERIFY(r.veins.isEmpty());
}

void TestOreSection::valueNoise_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("z");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<double>("expected");

    QTest::newRow("origin") << 0 << 0 << 0 << quint64(0) << 0.0;
    QTest::newRow("small") << 1 << 2 << 3 << quint64(114514) << 0.8215925735421479;
    QTest::newRow("extremes") << INT_MIN << INT_MAX << -1 << ~quint64(0) << 0.03472055494785309;
    QTest::newRow("largest") << INT_MAX << INT_MAX << INT_MAX << quint64(123456789) << 0.6102822911925614;
}

void TestOreSection::valueNoise()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, z);
    QFETCH(quint64, seed);
    QFETCH(double, expected);

    const double value = SeedMap::valueNoise(x, y, z, seed);
    QCOMPARE(value, expected);
    QCOMPARE(SeedMap::valueNoise(x, y, z, seed), value);
    QVERIFY(value >= 0.0 && value < 1.0);
}

void TestOreSection::cellUnderAPoint_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("pixmap");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("cell");

    QTest::newRow("zoom 3") << QSize(640, 172) << QSize(1920, 516) << QPoint(7, 7) << QPoint(2, 2);
    QTest::newRow("bottom-right") << QSize(640, 172) << QSize(1920, 516) << QPoint(1919, 515) << QPoint(639, 171);
    QTest::newRow("beyond") << QSize(640, 172) << QSize(1280, 344) << QPoint(1400, 400) << QPoint(639, 171);
    QTest::newRow("before") << QSize(640, 172) << QSize(1280, 344) << QPoint(-3, -1) << QPoint(0, 0);
    QTest::newRow("no picture") << QSize(0, 0) << QSize(1280, 344) << QPoint(5, 5) << QPoint(-1, -1);
    QTest::newRow("no pixmap") << QSize(640, 172) << QSize(0, 344) << QPoint(5, 5) << QPoint(-1, -1);
}

void TestOreSection::cellUnderAPoint()
{
    QFETCH(QSize, image);
    QFETCH(QSize, pixmap);
    QFETCH(QPoint, point);
    QFETCH(QPoint, cell);

    QCOMPARE(SeedMap::sectionCellAt(image, pixmap, point), cell);
}

void TestOreSection::legend_data()
{
    QTest::addColumn<int>("dim");
    QTest::addColumn<int>("mc");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("overworld") << 0 << Mc
                               << QStringList{"煤炭", "铁", "铜", "金", "红石", "青金石", "钻石", "绿宝石", "深板岩", "石头"};
    QTest::newRow("overworld before 1.18")
        << 0 << LegacyMc << QStringList{"煤炭", "铁", "铜", "金", "红石", "青金石", "钻石", "绿宝石", "石头"};
    QTest::newRow("nether") << -1 << Mc << QStringList{"远古残骸", "下界金矿", "石英矿", "下界岩", "熔岩"};
    QTest::newRow("end") << 1 << Mc << QStringList{"末地石"};
}

void TestOreSection::legend()
{
    QFETCH(int, dim);
    QFETCH(int, mc);
    QFETCH(QStringList, names);

    QStringList shown;
    for (const SeedMap::LegendEntry& entry : SeedMap::sectionLegend(dim, mc))
        shown << entry.name;
    QCOMPARE(shown, names);
}

QTEST_APPLESS_MAIN(TestOreSection)
#include "tst_ore_section.moc"
