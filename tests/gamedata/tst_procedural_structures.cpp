#include "gamedata/BlockTable.h"
#include "gamedata/StructureBuilders.h"
#include "gamedata/StructureModel.h"
#include "gamedata/StructureNotes.h"
#include "gamedata/StructureScene.h"
#include "gamedata/VoxelScene.h"

#include <QTest>

#include <cmath>

namespace {

constexpr int kCentre = 20;
const QList<quint64> kSeeds = {0, 114514, quint64(-1), 0x8000000000000000ULL};

// The id of a cell without "minecraft:", empty for an empty cell.
QString cellName(const SceneGrid& grid, int x, int y, int z)
{
    const int row = grid.at(x, y, z);
    return row == 0 ? QString() : QString::fromLatin1(blockTable()[row].id).mid(10);
}

double distanceFromCentre(int x, int z)
{
    return std::hypot(x - kCentre, z - kCentre);
}

// The highest non-empty layer of a column, −1 when there is none.
int columnTop(const SceneGrid& grid, int x, int z)
{
    for (int y = grid.sizeY - 1; y >= 0; --y) {
        if (grid.at(x, y, z) != 0)
            return y;
    }
    return -1;
}

SceneGrid surfaceGrid()
{
    return SceneGrid(kSurfaceGridWidth, kSurfaceGridHeight, kSurfaceGridWidth);
}

SceneGrid builderOnly(int type, int dimension = 0)
{
    SceneGrid grid = surfaceGrid();
    buildProceduralStructure(grid, type, dimension);
    return grid;
}

// A surface scene's blocks back in a grid, to read them by cell.
SceneGrid sceneGrid(const VoxelScene& scene)
{
    SceneGrid grid(scene.sizeX, scene.sizeY, scene.sizeZ);
    for (const VoxelBlock& block : scene.blocks)
        setGridCell(grid, block.x, block.y, block.z, block.tableIndex);
    return grid;
}

SceneGrid surfaceGridOf(int type, quint64 seed, int dimension)
{
    return sceneGrid(buildStructureScene(type, seed, dimension, 0, 0, 64, false));
}

// "id count" pairs, most frequent first, ids without "minecraft:".
QString censusOf(const SceneGrid& grid)
{
    VoxelScene scene;
    scene.blocks = gridToBlocks(grid);
    QStringList lines;
    for (const auto& count : blockCounts(scene))
        lines << QStringLiteral("%1 %2").arg(count.first.mid(10)).arg(count.second);
    return lines.join(QLatin1String(", "));
}

int row(const char* name)
{
    return blockTableRow(QLatin1String("minecraft:") + QLatin1String(name));
}

QList<int> builtTypes()
{
    QList<int> types;
    for (int type = 1; type <= 24; ++type)
        types << type;
    return types << 1000;
}

// The model warnings of one run (an unknown block name in a model).
QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
}

} // namespace

class ProceduralStructuresTest : public QObject
{
    Q_OBJECT

private slots:
    void terrainDisc_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("under");
        QTest::addColumn<QString>("deep");

        for (quint64 seed : kSeeds) {
            QTest::addRow("overworld, seed %llu", seed) << seed << 0 << "grass_block"
                                                        << "dirt"
                                                        << "stone";
            QTest::addRow("nether, seed %llu", seed) << seed << -1 << "netherrack"
                                                     << "netherrack"
                                                     << "netherrack";
            QTest::addRow("end, seed %llu", seed) << seed << 1 << "end_stone"
                                                  << "end_stone"
                                                  << "end_stone";
            QTest::addRow("code 7, seed %llu", seed) << seed << 7 << "end_stone"
                                                     << "end_stone"
                                                     << "end_stone";
        }
    }

    void terrainDisc()
    {
        QFETCH(quint64, seed);
        QFETCH(int, dimension);
        QFETCH(QString, top);
        QFETCH(QString, under);
        QFETCH(QString, deep);

        SceneGrid grid = surfaceGrid();
        buildTerrainPatch(grid, seed, dimension);
        bool rimVaries = false;
        for (int z = 0; z < grid.sizeZ; ++z) {
            for (int x = 0; x < grid.sizeX; ++x) {
                const double d = distanceFromCentre(x, z);
                int height = columnTop(grid, x, z);
                const bool water = cellName(grid, x, height, z) == QLatin1String("water");
                if (water) {
                    QVERIFY2(dimension == 0 && d > 16, qPrintable(QStringLiteral("water at %1, %2").arg(x).arg(z)));
                    --height;
                }
                if (d < 13)
                    QCOMPARE(height, kSurfaceGroundLayer);
                else if (d <= 15)
                    QVERIFY(height >= 5 && height <= 7);
                else
                    QVERIFY(height >= 3 && height <= 11);
                rimVaries = rimVaries || height != kSurfaceGroundLayer;
                QCOMPARE(cellName(grid, x, height, z), top);
                QCOMPARE(cellName(grid, x, height - 1, z), under);
                QCOMPARE(cellName(grid, x, height - 2, z), under);
                for (int y = 0; y < height - 2; ++y)
                    QCOMPARE(cellName(grid, x, y, z), deep);
            }
        }
        QVERIFY(rimVaries);
    }

    void overworldRimHasWaterSpecks()
    {
        SceneGrid grid = surfaceGrid();
        buildTerrainPatch(grid, 114514, 0);
        int specks = 0;
        for (int z = 0; z < grid.sizeZ; ++z) {
            for (int x = 0; x < grid.sizeX; ++x)
                specks += cellName(grid, x, columnTop(grid, x, z), z) == QLatin1String("water");
        }
        // About 12 % of the columns beyond distance 16.
        QVERIFY2(specks > 20 && specks < 200, qPrintable(QString::number(specks)));
    }

    void geodeIsTheSameForEverySeed()
    {
        const SceneGrid first = surfaceGridOf(17, 1, 0);
        int differences = 0;
        for (quint64 seed : kSeeds) {
            const SceneGrid other = surfaceGridOf(17, seed, 0);
            for (int y = 0; y < first.sizeY; ++y) {
                for (int z = 0; z < first.sizeZ; ++z) {
                    for (int x = 0; x < first.sizeX; ++x) {
                        if (first.at(x, y, z) == other.at(x, y, z))
                            continue;
                        ++differences;
                        QVERIFY2(
                            distanceFromCentre(x, z) >= 13,
                            qPrintable(QStringLiteral("seed %1 changes (%2, %3, %4)").arg(seed).arg(x).arg(y).arg(z)));
                    }
                }
            }
            QCOMPARE(cellName(other, 20, 2, 20), QStringLiteral("budding_amethyst"));
            QCOMPARE(cellName(other, 20, 7, 20), QString()); // the hollow opens the ground
        }
        QVERIFY(differences > 0);
    }

    void geodeShell()
    {
        const SceneGrid grid = builderOnly(17);
        // Layer 7 has radius 7: tuff at the edge, then calcite, amethyst and the hollow.
        QCOMPARE(cellName(grid, 27, 7, 20), QStringLiteral("tuff"));
        QCOMPARE(cellName(grid, 26, 7, 20), QStringLiteral("calcite"));
        QCOMPARE(cellName(grid, 25, 7, 20), QStringLiteral("calcite"));
        QCOMPARE(cellName(grid, 24, 7, 20), QStringLiteral("amethyst_block"));
        QCOMPARE(cellName(grid, 23, 7, 20), QStringLiteral("amethyst_block"));
        QCOMPARE(cellName(grid, 22, 7, 20), QString());
        QCOMPARE(cellName(grid, 28, 7, 20), QString());
        // Nothing below layer 3 but the budding amethyst; nothing above layer 10.
        for (int y = 0; y < grid.sizeY; ++y) {
            for (int z = 0; z < grid.sizeZ; ++z) {
                for (int x = 0; x < grid.sizeX; ++x) {
                    if (grid.at(x, y, z) != 0 && (x != 20 || y != 2 || z != 20))
                        QVERIFY(y >= 3 && y <= 10);
                }
            }
        }
    }

    void fallbackHouse_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<QString>("wall");
        QTest::addColumn<QString>("roof");
        QTest::addColumn<QString>("ground");

        for (int type : {0, 25, 999, -3, 1001}) {
            QTest::addRow("type %d, overworld", type) << type << 0 << "oak_planks"
                                                      << "dark_oak_stairs"
                                                      << "grass_block";
            QTest::addRow("type %d, nether", type) << type << -1 << "nether_bricks"
                                                   << "blackstone"
                                                   << "netherrack";
            QTest::addRow("type %d, end", type) << type << 1 << "purpur_block"
                                                << "dark_oak_stairs"
                                                << "end_stone";
        }
    }

    void fallbackHouse()
    {
        QFETCH(int, type);
        QFETCH(int, dimension);
        QFETCH(QString, wall);
        QFETCH(QString, roof);
        QFETCH(QString, ground);

        const SceneGrid grid = surfaceGridOf(type, 5, dimension);
        QCOMPARE(cellName(grid, 17, 9, 20), wall);
        QCOMPARE(cellName(grid, 23, 10, 18), wall);
        QCOMPARE(cellName(grid, 20, 14, 20), roof);
        QCOMPARE(cellName(grid, 17, 11, 17), roof);
        QCOMPARE(cellName(grid, 18, 8, 18), QStringLiteral("chest"));
        QCOMPARE(cellName(grid, 20, 7, 30), ground);
        QCOMPARE(cellName(grid, 20, 7, 20), QStringLiteral("cobblestone"));
    }

    void strongholdIsType1000()
    {
        const SceneGrid grid = surfaceGridOf(1000, 5, 0);
        QCOMPARE(cellName(grid, 20, 4, 23), QStringLiteral("end_portal"));
        QCOMPARE(cellName(grid, 27, 4, 13), QStringLiteral("spawner"));
        QCOMPARE(cellName(grid, 20, 6, 20), QString()); // inside the room
        QCOMPARE(cellName(grid, 18, 8, 18), QString()); // no house
    }

    void house_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("workshop");
        QTest::addColumn<int>("peak");
        QTest::addColumn<int>("ceiling");

        QTest::newRow("7 × 7 × 4") << 7 << 7 << 4 << false << 14 << 11;
        QTest::newRow("9 × 7 × 4 workshop") << 9 << 7 << 4 << true << 15 << 11;
        QTest::newRow("7 × 9 × 4") << 7 << 9 << 4 << false << 15 << 11;
        QTest::newRow("5 × 5 × 3") << 5 << 5 << 3 << false << 12 << 10;
    }

    void house()
    {
        QFETCH(int, width);
        QFETCH(int, depth);
        QFETCH(int, height);
        QFETCH(bool, workshop);
        QFETCH(int, peak);
        QFETCH(int, ceiling);

        SceneGrid grid = surfaceGrid();
        buildHouse(grid, 20, 20, width, depth, height, row("oak_planks"), row("oak_stairs"), workshop);
        const int x0 = 20 - width / 2, z0 = 20 - depth / 2;
        const int x1 = x0 + width - 1, z1 = z0 + depth - 1;
        const QString wall = QStringLiteral("oak_planks"), roof = QStringLiteral("oak_stairs");

        QCOMPARE(cellName(grid, x0, 7, z0), QStringLiteral("cobblestone"));
        QCOMPARE(cellName(grid, x1, 7, z1), QStringLiteral("cobblestone"));
        QCOMPARE(cellName(grid, x0 + 1, 8, z0 + 1), QStringLiteral("chest"));
        QCOMPARE(cellName(grid, x1 - 1, 8, z0 + 1), QLatin1String(workshop ? "lectern" : "crafting_table"));
        QCOMPARE(cellName(grid, 20, 8, z0 + 2), QLatin1String(workshop ? "brewing_stand" : "red_bed"));
        QCOMPARE(cellName(grid, 21, 8, z0 + 2), QStringLiteral("torch"));
        QCOMPARE(cellName(grid, x1 - 1, 8, z1 - 1), wall); // the solid bottom layer

        // The door opening and the door beside it.
        QCOMPARE(cellName(grid, 20, 8, z1), QString());
        QCOMPARE(cellName(grid, 20, 9, z1), QString());
        QCOMPARE(cellName(grid, 19, 8, z1), QStringLiteral("oak_door"));

        // Windows on layer 9 of both z walls, but the two middle cells stay wall (the door's at z1).
        for (int k = 1; k <= width - 2; ++k) {
            const bool middle = k == width / 2 - 1 || k == width / 2;
            QCOMPARE(cellName(grid, x0 + k, 9, z0), middle ? wall : QStringLiteral("glass_pane"));
            if (k != width / 2)
                QCOMPARE(cellName(grid, x0 + k, 9, z1), middle ? wall : QStringLiteral("glass_pane"));
        }
        QCOMPARE(cellName(grid, x0, 9, z0), wall);

        // A hollow room up to the ceiling, solid from there.
        for (int y = 9; y < ceiling; ++y)
            QCOMPARE(cellName(grid, x0 + 1, y, z0 + 1), QString());
        QCOMPARE(cellName(grid, x0 + 1, ceiling, z0 + 1), wall);
        QCOMPARE(cellName(grid, x0, ceiling, z1), roof); // the roof's rim lies on the ceiling

        QCOMPARE(columnTop(grid, 20, 20), peak);
        QCOMPARE(cellName(grid, 20, peak, 20), roof);
        for (int z = 0; z < grid.sizeZ; ++z) {
            for (int x = 0; x < grid.sizeX; ++x)
                QVERIFY(columnTop(grid, x, z) <= peak);
        }
    }

    void steppedBodiesAreSymmetric_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("firstLayer");
        QTest::addColumn<QList<int>>("sides");
        QTest::addColumn<bool>("wholeLayers"); // nothing else breaks the symmetry on those layers

        QTest::newRow("desert pyramid") << 1 << "sandstone" << 8 << QList<int>{15, 13, 11, 9, 7, 5} << true;
        QTest::newRow("jungle temple") << 2 << "mossy_cobblestone" << 8 << QList<int>{11, 9, 7, 5} << false;
        QTest::newRow("end island") << 22 << "end_stone" << 3 << QList<int>{17, 15, 13, 11, 9} << true;
    }

    void steppedBodiesAreSymmetric()
    {
        QFETCH(int, type);
        QFETCH(QString, block);
        QFETCH(int, firstLayer);
        QFETCH(QList<int>, sides);
        QFETCH(bool, wholeLayers);

        const SceneGrid grid = builderOnly(type);
        for (int i = 0; i < sides.size(); ++i) {
            const int y = firstLayer + i;
            int minX = 99, maxX = -1, minZ = 99, maxZ = -1;
            for (int z = 0; z < grid.sizeZ; ++z) {
                for (int x = 0; x < grid.sizeX; ++x) {
                    if (wholeLayers) {
                        QCOMPARE(grid.at(x, y, z), grid.at(40 - x, y, z));
                        QCOMPARE(grid.at(x, y, z), grid.at(x, y, 40 - z));
                    }
                    if (cellName(grid, x, y, z) != block)
                        continue;
                    minX = qMin(minX, x), maxX = qMax(maxX, x), minZ = qMin(minZ, z), maxZ = qMax(maxZ, z);
                }
            }
            QCOMPARE(minX + maxX, 40);
            QCOMPARE(minZ + maxZ, 40);
            QCOMPARE(maxX - minX + 1, sides.at(i));
            QCOMPARE(maxZ - minZ + 1, sides.at(i));
        }
    }

    void buildersStayInsideTheGrid_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dimension");
        for (int type : builtTypes())
            QTest::addRow("type %d", type) << type << 0;
        QTest::newRow("fallback, overworld") << 0 << 0;
        QTest::newRow("fallback, nether") << 0 << -1;
        QTest::newRow("fallback, end") << 0 << 1;
    }

    void buildersStayInsideTheGrid()
    {
        QFETCH(int, type);
        QFETCH(int, dimension);

        // A larger grid keeps what a model would put beyond the surface grid's far sides.
        SceneGrid grid(64, 48, 64);
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        buildProceduralStructure(grid, type, dimension);
        qInstallMessageHandler(previous);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));

        const QVector<VoxelBlock> blocks = gridToBlocks(grid);
        QVERIFY(blocks.size() > 10);
        for (const VoxelBlock& block : blocks) {
            QVERIFY2(block.x < kSurfaceGridWidth && block.y < kSurfaceGridHeight && block.z < kSurfaceGridWidth,
                     qPrintable(QStringLiteral("(%1, %2, %3)").arg(block.x).arg(block.y).arg(block.z)));
            QVERIFY(block.tableIndex > 0 && block.tableIndex < kBlockTableRows);
        }
    }

    void village()
    {
        const SceneGrid grid = builderOnly(5);
        QCOMPARE(cellName(grid, 20, 12, 20), QStringLiteral("bell"));
        QCOMPARE(cellName(grid, 19, 10, 20), QStringLiteral("oak_log"));
        QCOMPARE(cellName(grid, 18, 11, 20), QStringLiteral("cobblestone"));

        struct House
        {
            int centreX, centreZ, width, depth;
            const char* wall;
            const char* lastFurniture; // at (x1 − 1, 8, z0 + 1)
        };
        const House houses[] = {{10, 12, 7, 7, "oak_planks", "crafting_table"},
                                {29, 13, 9, 7, "oak_planks", "lectern"},
                                {14, 29, 7, 9, "oak_planks", "crafting_table"},
                                {28, 29, 5, 5, "spruce_planks", "crafting_table"}};
        for (const House& house : houses) {
            const int x0 = house.centreX - house.width / 2, z0 = house.centreZ - house.depth / 2;
            const int z1 = z0 + house.depth - 1;
            QCOMPARE(cellName(grid, x0, 7, z0), QStringLiteral("cobblestone"));
            QCOMPARE(cellName(grid, x0, 9, z0), QLatin1String(house.wall));
            QCOMPARE(cellName(grid, x0 + 1, 8, z0 + 1), QStringLiteral("chest"));
            QCOMPARE(cellName(grid, x0 + house.width - 2, 8, z0 + 1), QLatin1String(house.lastFurniture));
            QCOMPARE(cellName(grid, house.centreX, 9, z1), QString());
            QCOMPARE(cellName(grid, house.centreX - 1, 8, z1), QStringLiteral("oak_door"));
        }
    }

    void namedCells_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVector<int>>("cell");
        QTest::addColumn<QString>("block");

        auto add = [](const char* what, int type, QVector<int> cell, const char* block) {
            QTest::newRow(what) << type << cell << QString::fromLatin1(block);
        };
        add("pyramid's hidden chest", 1, {18, 1, 22}, "chest");
        add("pyramid's checker centre", 1, {20, 0, 20}, "blue_terracotta");
        add("pyramid's checker off cell", 1, {17, 0, 16}, "sandstone");
        add("pyramid's chamber wall", 1, {16, 2, 20}, "sandstone");
        add("pyramid's shaft", 1, {19, 7, 24}, "oak_fence");
        add("temple's piston", 2, {20, 9, 16}, "piston");
        add("temple's room wall", 2, {23, 4, 20}, "cobblestone");
        add("igloo's hatch", 4, {20, 7, 20}, "oak_trapdoor");
        add("igloo's door opening", 4, {20, 8, 23}, "");
        add("village's wheat row", 5, {6, 8, 25}, "wheat");
        add("village's carrot row", 5, {6, 8, 24}, "carrots");
        add("village's channel", 5, {6, 7, 26}, "water");
        add("monument's tower lantern", 8, {28, 14, 12}, "sea_lantern");
        add("mansion's top storey", 9, {20, 20, 20}, "");
        add("mansion's roof top", 9, {20, 26, 20}, "dark_oak_stairs");
        add("portal's gravel", 11, {23, 7, 19}, "gravel");
        add("portal's patch", 11, {16, 6, 17}, "cobblestone");
        add("nether portal's magma", 12, {23, 7, 19}, "magma_block");
        add("nether portal's patch", 12, {24, 6, 23}, "netherrack");
        add("treasure's even cell", 14, {18, 7, 22}, "sandstone");
        add("treasure's odd cell", 14, {19, 7, 22}, "sand");
        add("mineshaft's post", 15, {28, 9, 12}, "oak_log");
        add("mineshaft's rail over a post", 15, {20, 7, 16}, "rail");
        add("well's rim", 16, {20, 8, 18}, "sandstone_slab");
        add("fortress's railing", 18, {25, 9, 21}, "nether_brick_fence");
        add("fortress's stairs", 18, {32, 9, 20}, "nether_brick_stairs");
        add("trial chambers' doorway", 24, {20, 9, 11}, "");
        add("trial chambers' band", 24, {29, 9, 20}, "copper_block");
        add("stronghold's chiseled wall cell", 1000, {14, 4, 11}, "chiseled_stone_bricks");
        add("stronghold's plain wall cell", 1000, {15, 4, 11}, "");
        add("stronghold's frame ring", 1000, {17, 4, 26}, "end_portal_frame");
    }

    void namedCells()
    {
        QFETCH(int, type);
        QFETCH(QVector<int>, cell);
        QFETCH(QString, block);
        QCOMPARE(cellName(builderOnly(type), cell[0], cell[1], cell[2]), block);
    }

    void census_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<QString>("expected");

        // The census of each builder alone, written from its first correct run: a change to a model
        // must change its row on purpose.
        QTest::newRow("desert pyramid")
            << 1 << 0
            << QStringLiteral("sandstone 1287, chiseled_sandstone 252, blue_terracotta 42, orange_terracotta 8, torch "
                              "5, chest 4, oak_fence 4, sandstone_slab 4, tnt 4, stone_pressure_plate 2");
        QTest::newRow("jungle temple")
            << 2 << 0
            << QStringLiteral(
                   "mossy_cobblestone 483, cobblestone 161, lever 3, redstone_wire 3, tripwire_hook 2, chest 1, "
                   "chiseled_stone_bricks 1, cobweb 1, dispenser 1, piston 1, torch 1, trapped_chest 1");
        QTest::newRow("swamp hut")
            << 3 << 0
            << QStringLiteral("dark_oak_planks 81, dark_oak_stairs 49, oak_planks 49, oak_log 20, oak_fence 5, "
                              "brewing_stand 1, cauldron 1, crafting_table 1, flower_pot 1, torch 1");
        QTest::newRow("igloo")
            << 4 << 0
            << QStringLiteral(
                   "snow_block 135, stone_bricks 89, oak_fence 5, torch 2, brewing_stand 1, cauldron 1, chest 1, "
                   "crafting_table 1, furnace 1, glass_pane 1, oak_door 1, oak_trapdoor 1, red_bed 1");
        QTest::newRow("village")
            << 5 << 0
            << QStringLiteral("oak_planks 415, cobblestone 216, gravel 136, oak_stairs 112, dark_oak_stairs 63, "
                              "spruce_planks 41, farmland 36, spruce_stairs 25, glass_pane 24, wheat 24, water 13, "
                              "carrots 12, hay_block 8, oak_log 6, chest 4, oak_door 4, torch 4, crafting_table 3, "
                              "red_bed 3, bell 1, brewing_stand 1, composter 1, furnace 1, lectern 1");
        QTest::newRow("ocean ruin")
            << 6 << 0
            << QStringLiteral(
                   "prismarine 57, sandstone 40, cut_sandstone 18, sand 7, chest 1, sea_lantern 1, suspicious_sand 1");
        QTest::newRow("shipwreck") << 7 << 0
                                   << QStringLiteral(
                                          "oak_planks 199, dark_oak_planks 46, dark_oak_stairs 12, oak_log 7, chest 2, "
                                          "lantern 2, white_wool 2, oak_stairs 1, oak_trapdoor 1, trapped_chest 1");
        QTest::newRow("ocean monument")
            << 8 << 0
            << QStringLiteral(
                   "prismarine 1058, prismarine_bricks 814, dark_prismarine 194, sea_lantern 8, wet_sponge 5, water 1");
        QTest::newRow("woodland mansion")
            << 9 << 0
            << QStringLiteral("dark_oak_planks 2774, dark_oak_stairs 1300, cobblestone 357, bookshelf 26, torch 3, "
                              "chest 2, red_carpet 2, armor_stand 1, brown_bed 1, enchanting_table 1, lectern 1");
        QTest::newRow("pillager outpost")
            << 10 << 0
            << QStringLiteral("dark_oak_planks 368, cobblestone 121, oak_slab 81, oak_fence 30, white_wool 26, "
                              "hay_block 18, campfire 1, chest 1, crafting_table 1, lectern 1, oak_door 1, torch 1");
        QTest::newRow("ruined portal")
            << 11 << 0
            << QStringLiteral(
                   "cobblestone 63, obsidian 13, crying_obsidian 3, chest 1, gold_block 1, gravel 1, lava 1");
        QTest::newRow("nether ruined portal")
            << 12 << -1
            << QStringLiteral(
                   "netherrack 63, obsidian 13, crying_obsidian 3, chest 1, gold_block 1, lava 1, magma_block 1");
        QTest::newRow("ancient city") << 13 << 0
                                      << QStringLiteral(
                                             "deepslate 829, reinforced_deepslate 315, sculk 177, soul_lantern 6, "
                                             "sculk_shrieker 5, chest 1, sculk_catalyst 1, sculk_sensor 1");
        QTest::newRow("buried treasure") << 14 << 0 << QStringLiteral("sand 12, sandstone 11, chest 1, gravel 1");
        QTest::newRow("mineshaft")
            << 15 << 0
            << QStringLiteral("oak_planks 100, oak_log 91, rail 35, cobweb 4, chest_minecart 2, torch 2, spawner 1");
        // Checked by hand: 25 − 9 + 4 × 2 sandstone; the rim's 16 − 4 corner posts and the roof's 25 − 1 slabs.
        QTest::newRow("desert well") << 16 << 0
                                     << QStringLiteral("sandstone_slab 36, sandstone 24, water 9, smooth_sandstone 1");
        QTest::newRow("geode")
            << 17 << 0
            << QStringLiteral("calcite 309, tuff 265, amethyst_block 104, amethyst_cluster 27, budding_amethyst 1");
        QTest::newRow("nether fortress") << 18 << -1
                                         << QStringLiteral(
                                                "nether_bricks 262, nether_brick_fence 50, nether_wart 7, soul_sand 7, "
                                                "chest 2, lava 2, nether_brick_stairs 2, spawner 2");
        QTest::newRow("bastion remnant")
            << 19 << -1
            << QStringLiteral("polished_blackstone 722, blackstone 504, chiseled_polished_blackstone 81, lava 25, "
                              "gold_block 5, gilded_blackstone 4, shroomlight 4, chest 2, magma_block 1");
        QTest::newRow("end city") << 20 << 1
                                  << QStringLiteral("purpur_block 848, purpur_pillar 36, end_rod 7, purpur_stairs 5, "
                                                    "chest 1, chorus_flower 1, end_stone_bricks 1, item_frame 1");
        // Checked by hand: 7 × 7 + 2 × 3 obsidian, four purpur corners, one portal and one rod.
        QTest::newRow("end gateway") << 21 << 1
                                     << QStringLiteral("obsidian 55, purpur_block 4, end_portal 1, end_rod 1");
        QTest::newRow("end island") << 22 << 1
                                    << QStringLiteral("end_stone 1110, chorus_plant 6, end_rod 2, chorus_flower 1");
        QTest::newRow("trail ruins") << 23 << 0
                                     << QStringLiteral("mud_bricks 66, gravel 63, suspicious_gravel 7, suspicious_sand "
                                                       "7, terracotta 7, glazed_terracotta 1");
        QTest::newRow("trial chambers") << 24 << 0
                                        << QStringLiteral(
                                               "tuff_bricks 1077, cut_copper 361, waxed_cut_copper 72, copper_block "
                                               "71, lantern 2, vault 2, chest 1, dispenser 1, trial_spawner 1");
        QTest::newRow("stronghold")
            << 1000 << 0
            << QStringLiteral(
                   "stone_bricks 1233, mossy_stone_bricks 441, lava 49, bookshelf 24, end_portal_frame 23, "
                   "chiseled_stone_bricks 11, torch 4, chest 2, cobweb 1, enchanting_table 1, end_portal 1, spawner 1");
        QTest::newRow("fallback house") << 0 << 0
                                        << QStringLiteral(
                                               "oak_planks 109, cobblestone 49, dark_oak_stairs 49, glass_pane 6, "
                                               "chest 1, crafting_table 1, oak_door 1, red_bed 1, torch 1");
        QTest::newRow("nether fallback house")
            << 0 << -1
            << QStringLiteral("nether_bricks 109, blackstone 49, cobblestone 49, glass_pane 6, chest 1, crafting_table "
                              "1, oak_door 1, red_bed 1, torch 1");
        QTest::newRow("end fallback house")
            << 0 << 1
            << QStringLiteral("purpur_block 109, cobblestone 49, dark_oak_stairs 49, glass_pane 6, chest 1, "
                              "crafting_table 1, oak_door 1, red_bed 1, torch 1");
    }

    void census()
    {
        QFETCH(int, type);
        QFETCH(int, dimension);
        QFETCH(QString, expected);
        QCOMPARE(censusOf(builderOnly(type, dimension)), expected);
    }

    void surfaceSceneFields_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("desert pyramid, no template") << 1;
        QTest::newRow("stronghold, no template") << 1000;
        QTest::newRow("unknown type") << 77;
    }

    void surfaceSceneFields()
    {
        QFETCH(int, type);
        const VoxelScene scene = buildStructureScene(type, 9, 0, 100, -50, 70, false);
        QCOMPARE(QVector<int>({scene.sizeX, scene.sizeY, scene.sizeZ}), QVector<int>({40, 34, 40}));
        QCOMPARE(QVector<int>({scene.originX, scene.originY, scene.originZ}), QVector<int>({80, 63, -70}));
        QCOMPARE(scene.baseY, 70);
        QVERIFY(!scene.underground);
        QCOMPARE(scene.title, structureSceneTitle(type, false));
        QCOMPARE(scene.wikiUrl, structureWikiUrl(type));
        QCOMPARE(scene.notes, structureNotes(type));
        SceneGrid grid = surfaceGrid();
        buildTerrainPatch(grid, 9, 0);
        buildProceduralStructure(grid, type, 0);
        QCOMPARE(scene.blocks.size(), gridToBlocks(grid).size());
    }
};

QTEST_GUILESS_MAIN(ProceduralStructuresTest)

#include "tst_procedural_structures.moc"
