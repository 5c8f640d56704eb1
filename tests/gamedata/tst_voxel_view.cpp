#include "gamedata/BlockTable.h"
#include "gamedata/StructureScene.h"
#include "gamedata/VoxelHud.h"
#include "gamedata/VoxelView.h"

#include "GameDataFixtures.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(VoxelBlock)

namespace {

VoxelBlock block(int x, int y, int z, const char* id)
{
    return VoxelBlock{x, y, z, 0, QLatin1String(id)};
}

int faces(const VoxelView& view)
{
    return view.mesh().size() / 48;
}

bool onOffscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Whether an image holds a pixel within `slack` of the colour on each channel.
bool holdsColour(const QImage& image, QColor colour, int slack)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= slack && qAbs(c.green() - colour.green()) <= slack &&
                qAbs(c.blue() - colour.blue()) <= slack)
                return true;
        }
    }
    return false;
}

} // namespace

class VoxelViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Mesh and state: built on the CPU by setScene, no GL needed.
    void visibleFaces_data()
    {
        QTest::addColumn<QVector<VoxelBlock>>("blocks");
        QTest::addColumn<int>("faces");

        QTest::newRow("one stone") << QVector<VoxelBlock>{block(1, 1, 1, "minecraft:stone")} << 6;
        QTest::newRow("two stones side by side")
            << QVector<VoxelBlock>{block(1, 1, 1, "minecraft:stone"), block(2, 1, 1, "minecraft:stone")} << 10;
        QTest::newRow("stone beside glass")
            << QVector<VoxelBlock>{block(1, 1, 1, "minecraft:stone"), block(1, 2, 1, "minecraft:glass")} << 11;
        QTest::newRow("two glass blocks")
            << QVector<VoxelBlock>{block(1, 1, 1, "minecraft:glass"), block(1, 1, 2, "minecraft:glass")} << 12;
        QTest::newRow("two water blocks hide each other")
            << QVector<VoxelBlock>{block(1, 1, 1, "minecraft:water"), block(1, 1, 2, "minecraft:water")} << 10;
        QTest::newRow("a table row") << QVector<VoxelBlock>{VoxelBlock{0, 0, 0, 1, QString()}} << 6;
        QTest::newRow("two blocks in one cell")
            << QVector<VoxelBlock>{block(1, 1, 1, "minecraft:glass"), block(1, 1, 1, "minecraft:stone")} << 6;
        QTest::newRow("a block outside the box")
            << QVector<VoxelBlock>{block(1, 1, 1, "minecraft:stone"), block(10, 1, 1, "minecraft:stone")} << 6;
        QTest::newRow("no blocks") << QVector<VoxelBlock>{} << 0;
    }

    void visibleFaces()
    {
        QFETCH(QVector<VoxelBlock>, blocks);
        QFETCH(int, faces);

        VoxelView view;
        view.setScene(sceneOf(4, 4, 4, blocks), true);
        QCOMPARE(view.mesh().size(), faces * 48);
        QCOMPARE(view.hudPills().first().text, voxelStatsText(blocks.size(), faces));
    }

    void oneStoneMesh()
    {
        VoxelView view;
        view.setScene(sceneOf(4, 4, 4, {block(1, 2, 3, "minecraft:stone")}), true);
        QCOMPARE(view.mesh().size(), 288);
        QCOMPARE(view.hudPills().first().text, QStringLiteral("OPENGL 真 3D · 1 个方块 · 6 面"));
        // The first vertex: the +Y face's corner 0 at (x − 2, y + 1 − 2, z − 2), normal up,
        // the top tile's (0, 0) point.
        const QVector<float> m = view.mesh();
        const QPointF uv = view.tileUV(QStringLiteral("minecraft:stone"), true, 0, 0);
        const QVector<float> first{-1, 1, 1, 0, 1, 0, float(uv.x()), float(uv.y())};
        QCOMPARE(m.mid(0, 8), first);
        // Last vertex: the −Z face's corner 3 (0, 0, 0), side tile (0, 1).
        const QPointF side = view.tileUV(QStringLiteral("minecraft:stone"), false, 0, 1);
        const QVector<float> last{-1, 0, 1, 0, 0, -1, float(side.x()), float(side.y())};
        QCOMPARE(m.mid(280, 8), last);
    }

    void twoBlocksInOneCellShowTheLater()
    {
        VoxelView view;
        view.setScene(sceneOf(4, 4, 4, {block(1, 1, 1, "minecraft:glass"), block(1, 1, 1, "minecraft:stone")}), true);
        QCOMPARE(view.cellId(1, 1, 1), QStringLiteral("minecraft:stone"));
        QCOMPARE(view.hudPills().first().text, voxelStatsText(2, 6));
    }

    void cutawayHidesTheUpperHalf()
    {
        QVector<VoxelBlock> row;
        for (int x = 0; x < 5; ++x)
            row << block(x, 0, 0, "minecraft:stone");
        VoxelView view;
        view.setScene(sceneOf(5, 1, 1, row), true);
        QCOMPARE(faces(view), 22);
        view.setCutaway(true);
        QVERIFY(view.cutaway());
        for (int x : {2, 3, 4})
            QVERIFY(view.cellId(x, 0, 0).isEmpty());
        QCOMPARE(view.cellId(1, 0, 0), QStringLiteral("minecraft:stone"));
        QCOMPARE(faces(view), 10);
        // The +X face of cell 1 now shows: normal (1, 0, 0) at view x 2 − 2.5.
        bool found = false;
        const QVector<float>& m = view.mesh();
        for (int v = 0; v < m.size(); v += 8)
            found = found || (m[v] == -0.5f && m[v + 3] == 1.0f);
        QVERIFY(found);
        view.setCutaway(false);
        QCOMPARE(faces(view), 22);
        // A new scene switches the cutaway off.
        view.setCutaway(true);
        view.setScene(sceneOf(5, 1, 1, row), true);
        QVERIFY(!view.cutaway());
    }

    void boundsSetTargetAndDistance_data()
    {
        QTest::addColumn<QVector<VoxelBlock>>("blocks");
        QTest::addColumn<QVector3D>("target");
        QTest::addColumn<QVector3D>("span");

        QTest::newRow("no blocks: the box")
            << QVector<VoxelBlock>{} << QVector3D(0.5f, 0.5f, 0.5f) << QVector3D(4, 6, 8);
        QTest::newRow("one block") << QVector<VoxelBlock>{block(1, 2, 3, "minecraft:stone")}
                                   << QVector3D(1 - 1.5f, 2 - 2.5f, 3 - 3.5f) << QVector3D(0, 0, 0);
        // The block outside the box counts in the bounds though it is not drawn.
        QTest::newRow("a block outside the box")
            << QVector<VoxelBlock>{block(0, 0, 0, "minecraft:stone"), block(10, 0, 0, "minecraft:stone")}
            << QVector3D(5.5f - 2, 0.5f - 3, 0.5f - 4) << QVector3D(10, 0, 0);
    }

    void boundsSetTargetAndDistance()
    {
        QFETCH(QVector<VoxelBlock>, blocks);
        QFETCH(QVector3D, target);
        QFETCH(QVector3D, span);

        VoxelView view;
        view.setScene(sceneOf(4, 6, 8, blocks), true);
        QCOMPARE(view.camera().target(), target);
        const double diagonal =
            std::sqrt(std::pow(span.x() + 1, 2) + std::pow(span.y() + 1, 2) + std::pow(span.z() + 1, 2));
        QCOMPARE(view.camera().baseDistance(), float(diagonal * 0.5 / 0.39073112 * 1.08));
        QCOMPARE(view.camera().distance(), view.camera().baseDistance());
    }

    // A box too large for an id grid still shows its blocks, every face drawn.
    void oversizedBoxDrawsEveryFace()
    {
        VoxelView view;
        view.setScene(sceneOf(600, 1, 1, {block(0, 0, 0, "minecraft:stone"), block(1, 0, 0, "minecraft:stone")}), true);
        QCOMPARE(faces(view), 12);
        QVERIFY(view.cellId(0, 0, 0).isEmpty());
        view.setScene(sceneOf(-3, 1, 1, {block(0, 0, 0, "minecraft:stone")}), true);
        QCOMPARE(faces(view), 0);
    }

    void fogFollowsTheDistance()
    {
        const VoxelFog orbit = voxelFog(false, 90.0f);
        QCOMPARE(orbit.nearDepth, 82.8f);
        QCOMPARE(orbit.farDepth, 211.5f);
        const VoxelFog fly = voxelFog(true, 90.0f);
        QCOMPARE(fly.nearDepth, 2760.0f);
        QCOMPARE(fly.farDepth, 3000.0f);
    }

    void hoverPill()
    {
        VoxelView view;
        view.resize(700, 500);
        view.setScene(sceneOf(4, 12, 8, {block(3, 10, 4, "minecraft:diamond_ore")}), true);
        QCOMPARE(view.hudPills().size(), 3);
        QCOMPARE(view.hudPills().at(1).text, QStringLiteral("世界 X -16…-13   Y -64…-53   Z 100…107"));
        QCOMPARE(view.hudPills().last().y, 500 - 34);
        QCOMPARE(view.hudPills().last().text, QStringLiteral("拖动旋转 · 滚轮缩放 · 双击复位 · 悬停/点击查询方块"));

        view.setHover(VoxelPick{true, 3, 10, 4, QStringLiteral("minecraft:diamond_ore")});
        const auto pills = view.hudPills();
        QCOMPARE(pills.size(), 4);
        QCOMPARE(pills.at(2).y, 70);
        QCOMPARE(pills.at(2).text, QStringLiteral("悬停 钻石矿石  ·  minecraft:diamond_ore  ·  X-13 Y-54 Z104"));

        // The same cell under another id changes nothing.
        view.setHover(VoxelPick{true, 3, 10, 4, QStringLiteral("minecraft:stone")});
        QCOMPARE(view.hover().id, QStringLiteral("minecraft:diamond_ore"));

        view.setHover(VoxelPick());
        QCOMPARE(view.hudPills().size(), 3);
        QCOMPARE(voxelHelpText(true, 1.18f),
                 QStringLiteral("WASD 移动 · 空格上升 · Shift 下降 · 左键拖动转头 · 滚轮调速 1.18× · 右键拖窗口"));
    }

    // Under the offscreen platform no GL context exists: the view paints its message.
    void messageWithoutOpenGl()
    {
        if (!onOffscreen())
            QSKIP("a GL platform gives a context");
        VoxelView view;
        view.setScene(sceneOf(4, 4, 4, {block(1, 1, 1, "minecraft:stone")}), true);
        view.resize(700, 500);
        view.show();
        // The message appears once the first paint found no context.
        QTRY_COMPARE(view.grab().toImage().pixelColor(5, 5), VoxelView::viewBackground());
        const QImage image = view.grab().toImage();
        QVERIFY(holdsColour(image, QColor(0x16, 0x20, 0x2E), 8)); // the message text
    }

    // The GL cases run in the second CTest entry, on a virtual X display.
    void oneStoneFrame()
    {
        if (onOffscreen())
            QSKIP("no OpenGL context under the offscreen platform; voxel_view_gl runs this");
        VoxelView view;
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (!view.context() || !view.context()->isValid())
            QSKIP("this display gives no OpenGL context");

        view.setScene(sceneOf(4, 4, 4, {}), true);
        QImage frame = view.grabFramebuffer();
        QCOMPARE(frame.pixelColor(350, 250), VoxelView::viewBackground());

        // A scene given after the first frame reaches the screen.
        view.setScene(sceneOf(1, 1, 1, {block(0, 0, 0, "minecraft:stone")}), true);
        frame = view.grabFramebuffer();
        QVERIFY(frame.pixelColor(350, 250) != VoxelView::viewBackground());
        QVERIFY(holdsColour(frame, QColor(0xDC, 0x48, 0x40), 6));
        QVERIFY(holdsColour(frame, QColor(0x4C, 0xB2, 0x5C), 6));
        QVERIFY(holdsColour(frame, QColor(0x40, 0x7A, 0xE2), 6));

        // The hover box draws in yellow over everything.
        view.setHover(VoxelPick{true, 0, 0, 0, QStringLiteral("minecraft:stone")});
        frame = view.grabFramebuffer();
        QVERIFY(holdsColour(frame, QColor(255, 245, 97), 6));
    }
};

QTEST_MAIN(VoxelViewTest)
#include "tst_voxel_view.moc"
