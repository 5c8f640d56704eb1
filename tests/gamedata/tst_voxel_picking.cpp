#include "gamedata/VoxelModel.h"
#include "gamedata/VoxelPicking.h"

#include <QTest>

// The cell walk of picking over small grids, in grid space: cell (x, y, z)
// spans [x, x + 1) on each axis.

namespace {

struct Cell
{
    int x, y, z;
};

VoxelModel modelOf(int sizeX, int sizeY, int sizeZ, const QVector<Cell>& cells, bool cutaway)
{
    VoxelScene scene;
    scene.sizeX = sizeX;
    scene.sizeY = sizeY;
    scene.sizeZ = sizeZ;
    for (const Cell& c : cells)
        scene.blocks.append(VoxelBlock{c.x, c.y, c.z, 0, QStringLiteral("minecraft:stone")});
    VoxelModel model;
    model.setScene(scene);
    model.setCutaway(cutaway);
    return model;
}

} // namespace

Q_DECLARE_METATYPE(Cell)
Q_DECLARE_METATYPE(QVector<Cell>)

class VoxelPickingTest : public QObject
{
    Q_OBJECT

private slots:
    void walk_data()
    {
        QTest::addColumn<QVector3D>("size");
        QTest::addColumn<QVector<Cell>>("blocks");
        QTest::addColumn<bool>("cutaway");
        QTest::addColumn<QVector3D>("origin");
        QTest::addColumn<QVector3D>("direction");
        QTest::addColumn<int>("allowance"); // 0: the scene's own
        QTest::addColumn<bool>("hit");
        QTest::addColumn<QVector3D>("cell");

        const QVector3D box(4, 4, 4);
        const QVector3D none;
        QTest::newRow("from outside, the first block on the way")
            << box << QVector<Cell>{{3, 1, 1}, {2, 1, 1}} << false << QVector3D(-5, 1.5f, 1.5f) << QVector3D(1, 0, 0)
            << 0 << true << QVector3D(2, 1, 1);
        QTest::newRow("entering through the top, downwards")
            << box << QVector<Cell>{{1, 0, 2}} << false << QVector3D(1.5f, 9, 2.5f) << QVector3D(0, -1, 0) << 0 << true
            << QVector3D(1, 0, 2);
        // A corner where two axes are crossed at once: z goes before y, y before x.
        QTest::newRow("x and y tie: y first")
            << box << QVector<Cell>{{1, 0, 0}, {0, 1, 0}} << false << QVector3D(0.5f, 0.5f, 0.5f) << QVector3D(1, 1, 0)
            << 0 << true << QVector3D(0, 1, 0);
        QTest::newRow("x and z tie: z first")
            << box << QVector<Cell>{{1, 0, 0}, {0, 0, 1}} << false << QVector3D(0.5f, 0.5f, 0.5f) << QVector3D(1, 0, 1)
            << 0 << true << QVector3D(0, 0, 1);
        QTest::newRow("y and z tie: z first")
            << box << QVector<Cell>{{0, 1, 0}, {0, 0, 1}} << false << QVector3D(0.5f, 0.5f, 0.5f) << QVector3D(0, 1, 1)
            << 0 << true << QVector3D(0, 0, 1);
        // Along the face between the cells y 0 and y 1: the walk keeps to the upper cell.
        QTest::newRow("grazing a face between cells")
            << box << QVector<Cell>{{2, 0, 0}, {3, 1, 0}} << false << QVector3D(-2, 1, 0.5f) << QVector3D(1, 0, 0) << 0
            << true << QVector3D(3, 1, 0);
        QTest::newRow("grazing the box's top face")
            << box << QVector<Cell>{{2, 3, 0}} << false << QVector3D(-2, 4, 0.5f) << QVector3D(1, 0, 0) << 0 << false
            << none;
        QTest::newRow("starting inside a block")
            << box << QVector<Cell>{{1, 2, 3}} << false << QVector3D(1.5f, 2.5f, 3.5f) << QVector3D(1, 0, 0) << 0
            << true << QVector3D(1, 2, 3);
        QTest::newRow("starting inside the box in air")
            << box << QVector<Cell>{{0, 0, 3}, {0, 0, 0}} << false << QVector3D(0.5f, 0.5f, 1.5f) << QVector3D(0, 0, 1)
            << 0 << true << QVector3D(0, 0, 3);
        QTest::newRow("passing beside the box") << box << QVector<Cell>{{0, 3, 0}} << false << QVector3D(-5, 4.5f, 0.5f)
                                                << QVector3D(1, 0, 0) << 0 << false << none;
        QTest::newRow("pointing away from the box")
            << box << QVector<Cell>{{0, 1, 1}} << false << QVector3D(-5, 1.5f, 1.5f) << QVector3D(-1, 0, 0) << 0
            << false << none;
        QTest::newRow("through air and out") << box << QVector<Cell>{{0, 0, 0}} << false << QVector3D(-5, 3.5f, 3.5f)
                                             << QVector3D(1, 0, 0) << 0 << false << none;
        QTest::newRow("a degenerate ray") << box << QVector<Cell>{{0, 0, 0}} << false << QVector3D(0.5f, 0.5f, 0.5f)
                                          << QVector3D(0, 0, 0) << 0 << false << none;
        // The block is the fourth cell on the way.
        QTest::newRow("allowance of three cells")
            << box << QVector<Cell>{{3, 1, 1}} << false << QVector3D(-1, 1.5f, 1.5f) << QVector3D(1, 0, 0) << 3 << false
            << none;
        QTest::newRow("allowance of four cells")
            << box << QVector<Cell>{{3, 1, 1}} << false << QVector3D(-1, 1.5f, 1.5f) << QVector3D(1, 0, 0) << 4 << true
            << QVector3D(3, 1, 1);
        // The cutaway hides x ≥ 2: the ray goes through the hidden blocks to the first shown one.
        QTest::newRow("through the cutaway")
            << QVector3D(4, 1, 1) << QVector<Cell>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}} << true
            << QVector3D(9, 0.5f, 0.5f) << QVector3D(-1, 0, 0) << 0 << true << QVector3D(1, 0, 0);
    }

    void walk()
    {
        QFETCH(QVector3D, size);
        QFETCH(QVector<Cell>, blocks);
        QFETCH(bool, cutaway);
        QFETCH(QVector3D, origin);
        QFETCH(QVector3D, direction);
        QFETCH(int, allowance);
        QFETCH(bool, hit);
        QFETCH(QVector3D, cell);

        const VoxelModel model = modelOf(int(size.x()), int(size.y()), int(size.z()), blocks, cutaway);
        // The walk takes view space, where the box is centred on the origin.
        const QVector3D nearPoint = origin - size * 0.5f;
        const QVector3D farPoint = nearPoint + direction * 50.0f;
        const int steps = allowance > 0 ? allowance : voxelPickAllowance(int(size.x()), int(size.y()), int(size.z()));
        const VoxelPick pick = walkVoxelRay(model, nearPoint, farPoint, steps);
        QCOMPARE(pick.hit, hit);
        if (!hit) {
            QVERIFY(pick.id.isEmpty());
            return;
        }
        QCOMPARE(QVector3D(pick.x, pick.y, pick.z), cell);
        QCOMPARE(pick.id, QStringLiteral("minecraft:stone"));
    }
};

QTEST_GUILESS_MAIN(VoxelPickingTest)
#include "tst_voxel_picking.moc"
