// The ore fly-through dialog: its scene modes, texts, legend, teleport command and keys.
// Offscreen the view shows its no-GL message; voxel_camera covers the view itself.

#include "gamedata/BlockTable.h"
#include "gamedata/OreFlyThrough.h"
#include "gamedata/OreVoxelDialog.h"
#include "gamedata/VoxelView.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr int kRandomIndex = 6;

VoxelBlock named(int x, const char* id)
{
    return VoxelBlock{x, 0, 0, 0, QLatin1String(id)};
}

QStringList rowTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

class OreVoxelDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void randomModePicksFromThePlace_data()
    {
        QTest::addColumn<qulonglong>("seed");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("type");

        QTest::newRow("seed 0 at (0, 0)") << qulonglong(0) << 0 << 0 << 15;
        QTest::newRow("seed 0 at (1, 1)") << qulonglong(0) << 1 << 1 << 13;
        QTest::newRow("seed 114514 at (0, 0)") << qulonglong(114514) << 0 << 0 << 1000;
    }

    void randomModePicksFromThePlace()
    {
        QFETCH(qulonglong, seed);
        QFETCH(int, x);
        QFETCH(int, z);
        QFETCH(int, type);

        QCOMPARE(oreFlyThrough::randomStructureType(seed, x, z), type);
        OreVoxelDialog dialog(nullptr, seed, 1201, 0, x, z);
        dialog.modeBox()->setCurrentIndex(kRandomIndex);
        QCOMPARE(dialog.titleLabel()->text(), oreFlyThrough::titleText(0, type));
    }

    void everyModeShowsTheSameBlocks()
    {
        OreVoxelDialog dialog(nullptr, 114514, 1201, 0, 0, 0);
        const auto census = blockCounts(dialog.view()->scene());
        QVERIFY(!census.isEmpty());
        QStringList titles;
        for (int index = 1; index < dialog.modeBox()->count(); ++index) {
            dialog.modeBox()->setCurrentIndex(index);
            QCOMPARE(blockCounts(dialog.view()->scene()), census);
            QVERIFY(dialog.view()->flyMode());
            titles << dialog.titleLabel()->text();
        }
        QCOMPARE(titles.first(), QStringLiteral("地下矿石 · 3D 漫游　·　主世界　·　废弃矿井"));
        QCOMPARE(titles.at(4), QStringLiteral("地下矿石 · 3D 漫游　·　主世界　·　要塞"));
    }

    void layoutAndFirstTexts()
    {
        const quint64 topBitSeed = 0x8000000000000001ULL;
        OreVoxelDialog dialog(nullptr, topBitSeed, 1201, -1, 5, -7);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("地下矿石 · 3D 漫游"));
        QCOMPARE(dialog.size(), QSize(1088, 748));
        QCOMPARE(dialog.minimumSize(), QSize(560, 420));
        QCOMPARE(dialog.modeBox()->size(), QSize(220, 30));
        QCOMPARE(dialog.modeBox()->count(), 7);
        QCOMPARE(dialog.modeBox()->itemText(0), QStringLiteral("纯矿脉（不嵌结构）"));
        QCOMPARE(dialog.modeBox()->itemData(0).toInt(), -999);
        QCOMPARE(dialog.modeBox()->itemData(kRandomIndex).toInt(), -1);
        QCOMPARE(dialog.cutawayButton()->size(), QSize(96, 30));
        QCOMPARE(dialog.legend()->width(), 300);
        QVERIFY(dialog.view()->flyMode());

        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("地下矿石 · 3D 漫游　·　下界　·　纯矿脉"));
        QCOMPARE(dialog.infoLabel()->text(),
                 QStringLiteral("种子 9223372036854775809　·　中心 X 5 Z -7　·　地下 Y −64…+15 按原版矿层 1:1 生成"));
        QCOMPARE(
            dialog.countLabel()->text(),
            QStringLiteral("共 %1 个方块进入渲染（岩层内部被剔除以省开销）").arg(dialog.view()->scene().blocks.size()));
        QCOMPARE(dialog.countLabel()->objectName(), QStringLiteral("tiny"));
        QCOMPARE(dialog.statusLabel()->objectName(), QStringLiteral("muted"));
        QVERIFY(dialog.statusLabel()->text().startsWith(QStringLiteral("WASD 飞行、空格上升")));
        QCOMPARE(dialog.cutawayButton()->text(), QStringLiteral("剖切：关"));
    }

    void copyTeleportCommand_data()
    {
        QTest::addColumn<int>("dimension");
        QTest::addColumn<QString>("command");

        QTest::newRow("overworld") << 0 << "/tp @s -13 -54 104";
        QTest::newRow("nether") << -1 << "/execute in minecraft:the_nether run tp @s -13 -54 104";
        QTest::newRow("end") << 1 << "/execute in minecraft:the_end run tp @s -13 -54 104";
    }

    void copyTeleportCommand()
    {
        QFETCH(int, dimension);
        QFETCH(QString, command);

        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("left alone"));
        OreVoxelDialog dialog(nullptr, 42, 1201, dimension, 0, 0);
        dialog.copyTeleportCommand();
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("先点一下想去的方块（矿石也行），再复制传送指令"));
        QCOMPARE(clipboard->text(), QStringLiteral("left alone"));

        emit dialog.view()->blockClicked(QStringLiteral("钻石矿石"), QStringLiteral("minecraft:diamond_ore"), -13, -54,
                                         104);
        QCOMPARE(
            dialog.statusLabel()->text(),
            QStringLiteral(
                "已选中：钻石矿石　minecraft:diamond_ore　坐标 (-13, -54, 104)　·　点「复制传送指令」直接 tp 过去"));
        // A hover replaces the line, not the selection; a new mode keeps it too.
        emit dialog.view()->blockHovered(QStringLiteral("石头"), QStringLiteral("minecraft:stone"), 1, 2, 3);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("悬停：石头　minecraft:stone　坐标 (1, 2, 3)"));
        dialog.modeBox()->setCurrentIndex(3);
        dialog.copyTeleportCommand();
        QCOMPARE(clipboard->text(), command);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("传送指令已复制：") + command);
    }

    void aNewModeSwitchesTheCutawayOff()
    {
        OreVoxelDialog dialog(nullptr, 114514, 1201, 0, 0, 0);
        QTest::mouseClick(dialog.cutawayButton(), Qt::LeftButton);
        QVERIFY(dialog.view()->cutaway());
        QCOMPARE(dialog.cutawayButton()->text(), QStringLiteral("剖切：开"));
        dialog.modeBox()->setCurrentIndex(2);
        QVERIFY(!dialog.view()->cutaway());
        QCOMPARE(dialog.cutawayButton()->text(), QStringLiteral("剖切：关"));
    }

    void flyKeysSteerTheViewAndEscapeCloses()
    {
        OreVoxelDialog dialog(nullptr, 114514, 1201, 0, 0, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VoxelView* view = dialog.view();
        // The title label does not take keys, so they reach the dialog.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QVERIFY(QCoreApplication::sendEvent(dialog.titleLabel(), &press));
        QVERIFY(press.isAccepted());
        const QVector3D start = view->camera().flyEye();
        view->flyTick();
        QVERIFY(view->camera().flyEye().y() > start.y());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.titleLabel(), &release);
        const QVector3D stopped = view->camera().flyEye();
        view->flyTick();
        QCOMPARE(view->camera().flyEye(), stopped);

        QTest::keyClick(dialog.titleLabel(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void legendListsTheOres()
    {
        OreVoxelDialog dialog(nullptr, 1, 1201, 0, 0, 0);
        VoxelScene scene;
        scene.sizeX = 16;
        scene.sizeY = scene.sizeZ = 1;
        scene.blocks = {named(0, "minecraft:stone"),          named(1, "minecraft:stone"),
                        named(2, "minecraft:stone"),          named(3, "minecraft:diamond_ore"),
                        named(4, "minecraft:diamond_ore"),    named(5, "minecraft:diamond_ore"),
                        named(6, "minecraft:raw_iron_block"), named(7, "minecraft:raw_iron_block"),
                        named(8, "minecraft:amethyst_block"), named(9, "minecraft:ancient_debris"),
                        named(10, "minecraft:quartz_block"),  named(11, "minecraft:IRON_ORE"),
                        named(12, "minecraft:QUARTZ_PILLAR"), named(13, "minecraft:deepslate")};
        dialog.buildLegend(scene);
        const QListWidget* legend = dialog.legend();
        // Ores in the census's order (most first, then by id); stone, deepslate and QUARTZ_PILLAR left out.
        QStringList expected{QStringLiteral("本处矿石分布　（颜色 → 方块）")};
        for (const auto& count : blockCounts(scene)) {
            if (count.first.contains(QLatin1String("stone")) || count.first.contains(QLatin1String("deepslate")) ||
                count.first.contains(QLatin1String("PILLAR")))
                continue;
            expected << QStringLiteral("%1 × %2").arg(blockDisplayName(count.first)).arg(count.second);
        }
        expected << QString() << QStringLiteral("半剖切下，岩层断面会露出嵌在里面的矿脉；WASD 贴着断面飞就能逐层看。");
        QCOMPARE(rowTexts(legend), expected);
        QCOMPARE(expected.size(), 1 + 6 + 2);
        QCOMPARE(legend->item(1)->text(),
                 QStringLiteral("%1 × 3").arg(blockDisplayName(QStringLiteral("minecraft:diamond_ore"))));

        const QListWidgetItem* header = legend->item(0);
        QCOMPARE(header->flags(), Qt::NoItemFlags);
        QCOMPARE(header->foreground().color(), QColor(0x1D, 0x5B, 0xD6));
        const QListWidgetItem* diamond = legend->item(1);
        QCOMPARE(diamond->toolTip(), QStringLiteral("minecraft:diamond_ore"));
        QCOMPARE(diamond->foreground().color(), QColor(0x9A, 0x64, 0x00));
        const QImage swatch = diamond->icon().pixmap(12, 12).toImage();
        QCOMPARE(swatch.size(), QSize(12, 12));
        QCOMPARE(swatch.pixelColor(5, 5), blockColorFor(QStringLiteral("minecraft:diamond_ore")));
        QCOMPARE(swatch.pixelColor(0, 0).alpha(), 0);
        QVERIFY(legend->item(expected.size() - 2)->flags() != Qt::NoItemFlags);
        const QListWidgetItem* tip = legend->item(expected.size() - 1);
        QCOMPARE(tip->flags(), Qt::NoItemFlags);
        QCOMPARE(tip->toolTip(), QStringLiteral("沿剖面飞一圈，比 2D 切片更直观"));

        scene.blocks = {named(0, "minecraft:stone")};
        dialog.buildLegend(scene);
        QCOMPARE(rowTexts(legend),
                 QStringList({QStringLiteral("本处矿石分布　（颜色 → 方块）"), QStringLiteral("这片区域暂时没生成矿石"),
                              QString(),
                              QStringLiteral("半剖切下，岩层断面会露出嵌在里面的矿脉；WASD 贴着断面飞就能逐层看。")}));
        QCOMPARE(legend->item(1)->foreground().color(), QColor(0x77, 0x84, 0x9B));
    }

    // With OpenGL (voxel_ore_dialog_gl): a click in the view selects the block under the pointer.
    void clickInTheViewSelects()
    {
        OreVoxelDialog dialog(nullptr, 114514, 1201, 0, 0, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VoxelView* view = dialog.view();
        view->grabFramebuffer();
        if (!view->context() || !view->context()->isValid())
            QSKIP("no OpenGL context here; ore_voxel_dialog_gl runs this on a virtual X display");
        QSignalSpy clicked(view, &VoxelView::blockClicked);
        // Somewhere in the view a block lies under the pointer.
        for (int y = 40; y < view->height() && clicked.isEmpty(); y += 40) {
            for (int x = 40; x < view->width() && clicked.isEmpty(); x += 40)
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        }
        QVERIFY(!clicked.isEmpty());
        QVERIFY(dialog.statusLabel()->text().startsWith(QStringLiteral("已选中：")));
        const QVariantList at = clicked.last();
        dialog.copyTeleportCommand();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("/tp @s %1 %2 %3").arg(at.at(2).toInt()).arg(at.at(3).toInt()).arg(at.at(4).toInt()));
    }
};

QTEST_MAIN(OreVoxelDialogTest)
#include "tst_ore_voxel_dialog.moc"
