#include "gamedata/BlockTable.h"
#include "gamedata/CellHash.h"
#include "gamedata/OreGrid.h"
#include "gamedata/StructureNotes.h"
#include "gamedata/StructureScene.h"
#include "gamedata/VoxelScene.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(VoxelBlock)

namespace {

constexpr quint64 kSeed = 114514;

QString idOf(const VoxelBlock& block)
{
    return QLatin1String(blockTable()[block.tableIndex].id);
}

void compareBlocks(const QVector<VoxelBlock>& actual, const QVector<VoxelBlock>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        const VoxelBlock& a = actual.at(i);
        const VoxelBlock& e = expected.at(i);
        QVERIFY2(a.x == e.x && a.y == e.y && a.z == e.z && a.tableIndex == e.tableIndex && a.id == e.id,
                 qPrintable(QStringLiteral("block %1 differs").arg(i)));
    }
}

SceneGrid oreGrid(quint64 seed, int dimension)
{
    SceneGrid grid(32, 80, 32);
    generateOreGrid(grid, seed, dimension);
    return grid;
}

VoxelBlock templateBlock(const char* id)
{
    return VoxelBlock{0, 0, 0, 0, QLatin1String(id)};
}

VoxelBlock rowBlock(int row)
{
    return VoxelBlock{0, 0, 0, row, QString()};
}

} // namespace

class VoxelSceneTest : public QObject
{
    Q_OBJECT

private slots:
    void undergroundIgnoresCentreAndType_data()
    {
        QTest::addColumn<int>("dimension");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("baseY");

        for (int dimension : {0, -1, 1}) {
            QTest::addRow("type -999, %d", dimension) << dimension << -999 << 0 << 0 << 64;
            QTest::addRow("type -1, far centre, %d", dimension) << dimension << -1 << 1000 << -5000 << 64;
            QTest::addRow("mineshaft, odd centre, %d", dimension) << dimension << 15 << -123 << 77 << -30;
            QTest::addRow("stronghold at the border, %d", dimension) << dimension << 1000 << 29999984 << 5 << 300;
        }
    }

    void undergroundIgnoresCentreAndType()
    {
        QFETCH(int, dimension);
        QFETCH(int, type);
        QFETCH(int, x);
        QFETCH(int, z);
        QFETCH(int, baseY);

        const VoxelScene reference = buildStructureScene(5, kSeed, dimension, 0, 0, 64, true);
        const VoxelScene scene = buildStructureScene(type, kSeed, dimension, x, z, baseY, true);
        compareBlocks(scene.blocks, reference.blocks);
        QCOMPARE(scene.sizeX, 32);
        QCOMPARE(scene.sizeY, 80);
        QCOMPARE(scene.sizeZ, 32);
        QCOMPARE(scene.originX, x - 16);
        QCOMPARE(scene.originY, -64);
        QCOMPARE(scene.originZ, z - 16);
        QCOMPARE(scene.baseY, baseY);
        QVERIFY(scene.underground);
        QCOMPARE(scene.title, structureSceneTitle(type, true));
        QCOMPARE(scene.wikiUrl, structureWikiUrl(type));
        QCOMPARE(scene.notes, structureNotes(type));
    }

    void surfaceIsNoSection()
    {
        const VoxelScene scene = buildStructureScene(4, kSeed, 0, 100, -50, 70, false);
        QCOMPARE(scene.sizeY, 34);
        QVERIFY(!scene.underground);
        QCOMPARE(scene.baseY, 70);
        QCOMPARE(scene.title, structureSceneTitle(4, false));
    }

    void onlyOresStay_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<int>("lowestLayer"); // −1: no block at all

        for (quint64 seed : {quint64(0), kSeed, quint64(-1), quint64(0x8000000000000000ULL)}) {
            QTest::addRow("overworld %llu", seed) << seed << 0 << 0;
            QTest::addRow("other code as overworld %llu", seed) << seed << 7 << 0;
            QTest::addRow("nether %llu", seed) << seed << -1 << 14;
            QTest::addRow("end %llu", seed) << seed << 1 << -1;
        }
    }

    void onlyOresStay()
    {
        QFETCH(quint64, seed);
        QFETCH(int, dimension);
        QFETCH(int, lowestLayer);

        const VoxelScene scene = buildStructureScene(0, seed, dimension, 0, 0, 64, true);
        if (lowestLayer < 0) {
            QVERIFY(scene.blocks.isEmpty());
            return;
        }
        QVERIFY(!scene.blocks.isEmpty());
        for (const VoxelBlock& block : scene.blocks) {
            QVERIFY2(blockTable()[block.tableIndex].category == kOreCategory, qPrintable(idOf(block)));
            QVERIFY(block.y >= lowestLayer);
            QVERIFY(block.id.isEmpty());
        }
    }

    void overworldLayerBands()
    {
        for (quint64 seed : {quint64(1), quint64(2), kSeed, quint64(-4242)}) {
            const VoxelScene scene = buildStructureScene(0, seed, 0, 0, 0, 64, true);
            for (const VoxelBlock& block : scene.blocks) {
                const QString id = idOf(block);
                const QString where = QStringLiteral("%1 on layer %2").arg(id).arg(block.y);
                if (id.startsWith(QLatin1String("minecraft:deepslate_")))
                    QVERIFY2(block.y <= 63, qPrintable(where));
                if (id == QLatin1String("minecraft:coal_ore") || id == QLatin1String("minecraft:emerald_ore"))
                    QVERIFY2(block.y >= 64, qPrintable(where));
                if (id == QLatin1String("minecraft:deepslate_diamond_ore"))
                    QVERIFY2(block.y <= 19, qPrintable(where));
                if (id.endsWith(QLatin1String("_ore")) && !id.startsWith(QLatin1String("minecraft:deepslate_")))
                    QVERIFY2(block.y >= 64, qPrintable(where));
            }
        }
    }

    // Values worked out by hand from the hash's definition, so a slip in the
    // widening, the sign extension or a constant shows.
    void cellRandomValues_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("salt");
        QTest::addColumn<int>("steps"); // the value × 2^20

        const int intMin = std::numeric_limits<int>::min();
        const int intMax = std::numeric_limits<int>::max();
        QTest::newRow("all zero") << quint64(0) << 0 << 0 << 0 << 0 << 448345;
        QTest::newRow("a grid cell") << kSeed << 9 << 9 << 4 << 42 << 291348;
        QTest::newRow("negative coordinates and salt") << quint64(-1) << -4096 << -1 << -5000 << -7 << 275341;
        QTest::newRow("extreme coordinates")
            << quint64(0x8000000000000000ULL) << intMax << intMin << 123 << intMin << 435995;
        QTest::newRow("largest salt") << quint64(42) << 31 << 79 << 31 << intMax << 641053;
    }

    void cellRandomValues()
    {
        QFETCH(quint64, seed);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, z);
        QFETCH(int, salt);
        QFETCH(int, steps);

        const double value = cellRandom(seed, x, y, z, salt);
        QCOMPARE(value, steps / 1048576.0);
        QCOMPARE(cellRandom(seed, x, y, z, salt), value);
        QVERIFY(cellChance(seed, x, y, z, salt, value + 1.0 / 1048576));
        QVERIFY(!cellChance(seed, x, y, z, salt, value));
    }

    void cellRandomIsAGridOfSteps()
    {
        for (int salt : {31, 61, 108, -5}) {
            for (int i = 0; i < 2000; ++i) {
                const double value = cellRandom(kSeed, i % 32, i / 32, i % 7, salt);
                QVERIFY(value >= 0.0 && value < 1.0);
                const double steps = value * 1048576.0;
                QCOMPARE(steps, std::floor(steps));
            }
        }
        // Each axis and the salt take part.
        const double base = cellRandom(kSeed, 5, 6, 7, 8);
        QVERIFY(cellRandom(kSeed + 1, 5, 6, 7, 8) != base);
        QVERIFY(cellRandom(kSeed, 6, 6, 7, 8) != base);
        QVERIFY(cellRandom(kSeed, 5, 7, 7, 8) != base);
        QVERIFY(cellRandom(kSeed, 5, 6, 8, 8) != base);
        QVERIFY(cellRandom(kSeed, 5, 6, 7, 9) != base);
    }

    // A 3 × 3 × 3 block holds at most one coarse-rule ore wherever the fine
    // plain-rock rule, the holes and the bedrock floor leave it alone, so the
    // generator's coarse scale must be the cell's coordinates divided by 3.
    void coarseBlocksShareOneOre()
    {
        const SceneGrid grid = oreGrid(kSeed, 0);
        int checkedBlocks = 0;
        for (int by = 2; by < 80 / 3; ++by) { // layers 6 … 77: above the floor
            for (int bz = 0; bz < 32 / 3; ++bz) {
                for (int bx = 0; bx < 32 / 3; ++bx) {
                    QSet<int> ores;
                    for (int i = 0; i < 27; ++i) {
                        const int value = grid.at(bx * 3 + i % 3, by * 3 + i / 9, bz * 3 + i / 3 % 3);
                        if (value != 0)
                            ores.insert(value);
                    }
                    // The band edges at 20, 40, 48, 57, 64 and 97 cut through blocks, where a
                    // block may hold a band's variant on either side.
                    const int low = by * 3, high = low + 2;
                    const bool crossesBand = [&] {
                        for (int edge : {20, 40, 48, 57, 64, 97})
                            if (low < edge && high >= edge)
                                return true;
                        return false;
                    }();
                    if (!ores.isEmpty() && !crossesBand) {
                        QVERIFY2(ores.size() == 1,
                                 qPrintable(QStringLiteral("block (%1, %2, %3)").arg(bx).arg(by).arg(bz)));
                        ++checkedBlocks;
                    }
                }
            }
        }
        QVERIFY(checkedBlocks > 20);
    }

    void setGridCellBounds_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("index"); // −1: nothing changes

        // A 4 × 5 × 6 grid: unequal sides catch swapped axes.
        QTest::newRow("inside") << 1 << 2 << 3 << (2 * 6 + 3) * 4 + 1;
        QTest::newRow("last cell") << 3 << 4 << 5 << 119;
        QTest::newRow("x negative") << -1 << 0 << 0 << -1;
        QTest::newRow("y negative") << 0 << -1 << 0 << -1;
        QTest::newRow("z negative") << 0 << 0 << -1 << -1;
        QTest::newRow("x at size") << 4 << 0 << 0 << -1;
        QTest::newRow("y at size") << 0 << 5 << 0 << -1;
        QTest::newRow("z at size") << 0 << 0 << 6 << -1;
    }

    void setGridCellBounds()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, z);
        QFETCH(int, index);

        SceneGrid grid(4, 5, 6);
        QCOMPARE(grid.cells.size(), 120);
        setGridCell(grid, x, y, z, 9);
        QVector<int> expected(120);
        if (index >= 0)
            expected[index] = 9;
        QCOMPARE(grid.cells, expected);
    }

    void fillGridBoxClips_data()
    {
        QTest::addColumn<QList<int>>("box"); // x, y, z, width, height, depth
        QTest::addColumn<int>("filled");
        QTest::addColumn<QList<int>>("firstCell");

        const int big = std::numeric_limits<int>::max();
        QTest::newRow("inside") << QList<int>{1, 1, 1, 2, 3, 1} << 6 << QList<int>{1, 1, 1};
        QTest::newRow("sticking out below") << QList<int>{-2, -2, -2, 4, 4, 4} << 8 << QList<int>{0, 0, 0};
        QTest::newRow("sticking out above") << QList<int>{3, 4, 5, 9, 9, 9} << 1 << QList<int>{3, 4, 5};
        QTest::newRow("whole grid and more") << QList<int>{-1, -1, -1, big, big, big} << 120 << QList<int>{0, 0, 0};
        QTest::newRow("zero width") << QList<int>{0, 0, 0, 0, 2, 2} << 0 << QList<int>{};
        QTest::newRow("negative height") << QList<int>{0, 0, 0, 2, -1, 2} << 0 << QList<int>{};
        QTest::newRow("zero depth") << QList<int>{0, 0, 0, 2, 2, 0} << 0 << QList<int>{};
        QTest::newRow("wholly outside") << QList<int>{4, 0, 0, 2, 2, 2} << 0 << QList<int>{};
    }

    void fillGridBoxClips()
    {
        QFETCH(QList<int>, box);
        QFETCH(int, filled);
        QFETCH(QList<int>, firstCell);

        SceneGrid grid(4, 5, 6);
        fillGridBox(grid, box[0], box[1], box[2], box[3], box[4], box[5], 7);
        QCOMPARE(int(grid.cells.count(7)), filled);
        QCOMPARE(int(grid.cells.count(0)), 120 - filled);
        if (!firstCell.isEmpty())
            QCOMPARE(grid.at(firstCell[0], firstCell[1], firstCell[2]), 7);
    }

    void gridToBlocksOrder()
    {
        SceneGrid grid(3, 2, 2);
        setGridCell(grid, 2, 1, 0, 5);
        setGridCell(grid, 0, 0, 1, 6);
        setGridCell(grid, 1, 0, 1, 7);
        setGridCell(grid, 0, 1, 0, 8);
        const QVector<VoxelBlock> expected{
            {0, 0, 1, 6, QString()}, {1, 0, 1, 7, QString()}, {0, 1, 0, 8, QString()}, {2, 1, 0, 5, QString()}};
        compareBlocks(gridToBlocks(grid), expected);
        QVERIFY(gridToBlocks(SceneGrid()).isEmpty());
    }

    void blockCountsOrder_data()
    {
        QTest::addColumn<QVector<VoxelBlock>>("blocks");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("counts");

        const int stone = blockTableRow(QStringLiteral("minecraft:stone"));
        const int dirt = blockTableRow(QStringLiteral("minecraft:dirt"));
        QTest::newRow("equal counts by id") << QVector<VoxelBlock>{rowBlock(stone), rowBlock(stone), rowBlock(dirt),
                                                                   rowBlock(stone), rowBlock(dirt),  rowBlock(dirt)}
                                            << QStringList{"minecraft:dirt", "minecraft:stone"} << QList<int>{3, 3};
        QTest::newRow("larger first, ids and rows together")
            << QVector<VoxelBlock>{rowBlock(dirt), templateBlock("minecraft:stone"), rowBlock(stone),
                                   templateBlock("mymod:thing")}
            << QStringList{"minecraft:stone", "minecraft:dirt", "mymod:thing"} << QList<int>{2, 1, 1};
        QTest::newRow("template air counts")
            << QVector<VoxelBlock>{templateBlock("minecraft:air")} << QStringList{"minecraft:air"} << QList<int>{1};
        QTest::newRow("row 500 is the last row") << QVector<VoxelBlock>{rowBlock(500), rowBlock(185)}
                                                 << QStringList{QLatin1String(blockTable()[185].id)} << QList<int>{2};
        QTest::newRow("negative row is air")
            << QVector<VoxelBlock>{rowBlock(-3)} << QStringList{"minecraft:air"} << QList<int>{1};
        QTest::newRow("no blocks") << QVector<VoxelBlock>{} << QStringList{} << QList<int>{};
    }

    void blockCountsOrder()
    {
        QFETCH(QVector<VoxelBlock>, blocks);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, counts);

        VoxelScene scene;
        scene.blocks = blocks;
        const auto list = blockCounts(scene);
        QCOMPARE(list.size(), keys.size());
        for (int i = 0; i < list.size(); ++i) {
            QCOMPARE(list.at(i).first, keys.at(i));
            QCOMPARE(list.at(i).second, counts.at(i));
        }
    }

    // Written from the first correct run; the three cells below were checked by
    // hand against the rules.
    void goldenCensus()
    {
        const VoxelScene scene = buildStructureScene(0, kSeed, 0, 0, 0, 64, true);
        const QVector<QPair<QString, int>> expected{
            {"minecraft:deepslate_redstone_ore", 126},
            {"minecraft:coal_ore", 124},
            {"minecraft:iron_ore", 122},
            {"minecraft:deepslate_iron_ore", 109},
            {"minecraft:deepslate_gold_ore", 99},
            {"minecraft:deepslate_copper_ore", 89},
            {"minecraft:copper_ore", 61},
            {"minecraft:deepslate_lapis_ore", 38},
            {"minecraft:raw_gold_block", 36},
            {"minecraft:raw_copper_block", 23},
            {"minecraft:gold_ore", 22},
            {"minecraft:deepslate_diamond_ore", 18},
            {"minecraft:lapis_ore", 12},
            {"minecraft:emerald_ore", 11},
        };
        QCOMPARE(blockCounts(scene), expected);
        QCOMPARE(scene.blocks.size(), 890);

        const SceneGrid grid = oreGrid(kSeed, 0);
        const int diamond = blockTableRow(QStringLiteral("minecraft:deepslate_diamond_ore"));

        // (9, 9, 4): no bedrock layer; F(42) = 0.2779 is no plain rock; layer 9 is in the
        // diamond band and C(107) = 0.00047 < 0.0007; Q(61) = 0.7994 makes no hole.
        QVERIFY(cellRandom(kSeed, 9, 9, 4, 42) >= 0.22);
        QVERIFY(cellRandom(kSeed, 3, 3, 1, 107) < 0.0007);
        QVERIFY(cellRandom(kSeed, 2, 2, 1, 61) <= 0.93);
        QCOMPARE(grid.at(9, 9, 4), diamond);

        // (9, 9, 3) shares that coarse diamond (F(42) = 0.2858), but its 4 × 4 × 4 block
        // (2, 2, 0) has Q(61) = 0.9418 > 0.93: a hole.
        QVERIFY(cellRandom(kSeed, 9, 9, 3, 42) >= 0.22);
        QVERIFY(cellRandom(kSeed, 2, 2, 0, 61) > 0.93);
        QCOMPARE(grid.at(9, 9, 3), 0);

        // (24, 5, 6): F(42) = 0.2999, no ore rule fires, C(43) = 0.0478 < 0.08 makes a
        // rock blob and C(44) × 4 = 3.13 picks granite, which the ores-only filter drops.
        QVERIFY(cellRandom(kSeed, 24, 5, 6, 42) >= 0.22);
        QVERIFY(cellRandom(kSeed, 8, 1, 2, 43) < 0.08);
        QCOMPARE(int(cellRandom(kSeed, 8, 1, 2, 44) * 4), 3);
        QVERIFY(cellRandom(kSeed, 6, 1, 1, 61) <= 0.93);
        QCOMPARE(grid.at(24, 5, 6), 0);
    }
};

QTEST_APPLESS_MAIN(VoxelSceneTest)
#include "tst_voxel_scene.moc"
