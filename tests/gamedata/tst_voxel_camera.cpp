// The voxel view's cameras and input through real mouse, wheel and key events.
// The picking cases need OpenGL and run in voxel_camera_gl on a virtual X display.

// Mouse events go through the window, as the platform delivers them (moves included).
#define QTEST_QPA_MOUSE_HANDLING

#include "gamedata/VoxelView.h"

#include "GameDataFixtures.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

Q_DECLARE_METATYPE(QVector<QPoint>)

namespace {

VoxelBlock stone(int x, int y, int z)
{
    return VoxelBlock{x, y, z, 0, QStringLiteral("minecraft:stone")};
}

// The fly-through's box with one diamond ore, which the default view centres.
VoxelScene oneOre()
{
    return sceneOf(32, 80, 32, {VoxelBlock{3, 10, 4, 0, QStringLiteral("minecraft:diamond_ore")}});
}

// A solid cube of stone filling a 5 × 5 × 5 box.
VoxelScene stoneCube()
{
    QVector<VoxelBlock> blocks;
    for (int y = 0; y < 5; ++y)
        for (int z = 0; z < 5; ++z)
            for (int x = 0; x < 5; ++x)
                blocks << stone(x, y, z);
    return sceneOf(5, 5, 5, blocks);
}

void wheel(VoxelView& view, int angleDelta)
{
    const QPoint at = view.rect().center();
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

// A left-button drag from `from` through the relative steps, released at the end.
void drag(VoxelView& view, QPoint from, const QVector<QPoint>& steps)
{
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
    QPoint at = from;
    for (const QPoint& step : steps) {
        at += step;
        QTest::mouseMove(&view, at);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at);
}

bool fuzzyEqual(const QVector3D& a, const QVector3D& b, float slack = 1e-4f)
{
    return (a - b).length() <= slack;
}

bool onOffscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

class VoxelCameraTest : public QObject
{
    Q_OBJECT

    // A shown view of the scene, or null when it cannot be shown.
    std::unique_ptr<VoxelView> shownView(const VoxelScene& scene)
    {
        auto view = std::make_unique<VoxelView>();
        view->resize(700, 500);
        view->setScene(scene, true);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }

    // A view on which picking works: shown with a GL context and one frame drawn.
    std::unique_ptr<VoxelView> glView(const VoxelScene& scene)
    {
        auto view = shownView(scene);
        if (!view || !view->context() || !view->context()->isValid())
            return nullptr;
        view->grabFramebuffer();
        return view;
    }

private slots:
    void defaultView()
    {
        VoxelView view;
        view.setScene(oneOre(), true);
        const VoxelCamera& camera = view.camera();
        QCOMPARE(camera.yaw(), 0.62f);
        QCOMPARE(camera.pitch(), 0.46f);
        QVERIFY(fuzzyEqual(camera.orbitDirection(), QVector3D(0.520638f, 0.44394812f, 0.7292778f), 1e-6f));
        QVERIFY(fuzzyEqual(camera.eye(),
                           camera.target() + camera.baseDistance() * QVector3D(0.520638f, 0.44394812f, 0.7292778f)));
        QVERIFY(fuzzyEqual(camera.flyForward(), -camera.orbitDirection(), 0));
    }

    void dragTurnsAndClampsThePitch_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("step");
        QTest::addColumn<int>("drags");
        QTest::addColumn<float>("pitch");
        QTest::addColumn<float>("yaw");

        // Drags of 400 px stay inside the window; three make more than 1000 px.
        QTest::newRow("1000 px down") << QPoint(350, 40) << QPoint(0, 40) << 3 << 1.45f << 0.62f;
        QTest::newRow("1000 px up") << QPoint(350, 460) << QPoint(0, -40) << 3 << -1.45f << 0.62f;
        QTest::newRow("100 px right") << QPoint(300, 250) << QPoint(10, 0) << 1 << 0.46f << 0.62f + 100 * 0.008f;
    }

    void dragTurnsAndClampsThePitch()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, step);
        QFETCH(int, drags);
        QFETCH(float, pitch);
        QFETCH(float, yaw);

        auto view = shownView(oneOre());
        QVERIFY(view);
        for (int i = 0; i < drags; ++i)
            drag(*view, from, QVector<QPoint>(10, step));
        QCOMPARE(view->camera().pitch(), pitch);
        QVERIFY(qAbs(view->camera().yaw() - yaw) < 1e-5f);
    }

    void wheelZoomsTheOrbit()
    {
        auto view = shownView(oneOre());
        QVERIFY(view);
        const float base = view->camera().baseDistance();
        wheel(*view, 120);
        QCOMPARE(view->camera().distance(), base * 0.88f);
        for (int notch = 2; notch <= 10; ++notch)
            wheel(*view, 120);
        QVERIFY(view->camera().distance() > 0.25f * base);
        wheel(*view, 120);
        QCOMPARE(view->camera().distance(), 0.25f * base);
        for (int notch = 0; notch < 40; ++notch)
            wheel(*view, -120);
        QCOMPARE(view->camera().distance(), 3.2f * base);
        QCOMPARE(view->camera().flySpeed(), 1.0f);
    }

    void wheelSetsTheFlySpeed()
    {
        auto view = shownView(oneOre());
        QVERIFY(view);
        view->setFlyMode(true);
        const float distance = view->camera().distance();
        wheel(*view, 120);
        QCOMPARE(view->camera().flySpeed(), 1.18f);
        QCOMPARE(view->camera().distance(), distance);
        QVERIFY(view->hudPills().last().text.contains(QStringLiteral("滚轮调速 1.18×")));
        for (int notch = 0; notch < 30; ++notch)
            wheel(*view, 120);
        QCOMPARE(view->camera().flySpeed(), 6.0f);
        for (int notch = 0; notch < 60; ++notch)
            wheel(*view, -120);
        QCOMPARE(view->camera().flySpeed(), 0.25f);
    }

    void flyKeysMove_data()
    {
        QTest::addColumn<QVector<int>>("keys");
        QTest::addColumn<float>("travel"); // per tick at speed 1

        QTest::newRow("W") << QVector<int>{Qt::Key_W} << 0.09f;
        QTest::newRow("Up arrow") << QVector<int>{Qt::Key_Up} << 0.09f;
        QTest::newRow("W and S cancel") << QVector<int>{Qt::Key_W, Qt::Key_S} << 0.0f;
        QTest::newRow("A and D cancel") << QVector<int>{Qt::Key_A, Qt::Key_Left, Qt::Key_D} << 0.0f;
        QTest::newRow("W with Space, normalised") << QVector<int>{Qt::Key_W, Qt::Key_Space} << 0.09f;
        QTest::newRow("Shift") << QVector<int>{Qt::Key_Shift} << 0.09f;
        QTest::newRow("not a fly key") << QVector<int>{Qt::Key_Q} << 0.0f;
    }

    void flyKeysMove()
    {
        QFETCH(QVector<int>, keys);
        QFETCH(float, travel);

        VoxelView view;
        view.setScene(oneOre(), true);
        view.setFlyMode(true);
        for (int key : keys)
            QTest::keyPress(&view, Qt::Key(key));
        QVector3D before = view.camera().flyEye();
        view.flyTick();
        QVERIFY(qAbs((view.camera().flyEye() - before).length() - travel) < 1e-4f);
        for (int key : keys)
            QTest::keyRelease(&view, Qt::Key(key));
        before = view.camera().flyEye();
        view.flyTick();
        QCOMPARE(view.camera().flyEye(), before);
    }

    void flyTimerMovesWhileAKeyIsHeld()
    {
        VoxelView view;
        view.setScene(oneOre(), true);
        view.setFlyMode(true);
        const QVector3D start = view.camera().flyEye();
        QTest::keyPress(&view, Qt::Key_Space);
        QTRY_VERIFY(view.camera().flyEye().y() > start.y() + 0.2f);
        QTest::keyRelease(&view, Qt::Key_Space);
        // Switching the mode forgets held keys.
        QTest::keyPress(&view, Qt::Key_W);
        view.setFlyMode(false);
        view.setFlyMode(true);
        const QVector3D still = view.camera().flyEye();
        view.flyTick();
        QCOMPARE(view.camera().flyEye(), still);
    }

    void flyStopsNearTheBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QVector3D>("limit");

        // The default view looks towards −x, −y, −z.
        QTest::newRow("forward") << int(Qt::Key_W) << QVector3D(-28.8f, -72, -28.8f);
        QTest::newRow("back") << int(Qt::Key_S) << QVector3D(28.8f, 72, 28.8f);
    }

    void flyStopsNearTheBox()
    {
        QFETCH(int, key);
        QFETCH(QVector3D, limit);

        VoxelView view;
        view.setScene(oneOre(), true);
        view.setFlyMode(true);
        for (int notch = 0; notch < 30; ++notch)
            wheel(view, 120);
        view.handleKey(key, true);
        for (int tick = 0; tick < 2000; ++tick)
            view.flyTick();
        QVERIFY2(fuzzyEqual(view.camera().flyEye(), limit), qPrintable(QStringLiteral("%1 %2 %3")
                                                                           .arg(view.camera().flyEye().x())
                                                                           .arg(view.camera().flyEye().y())
                                                                           .arg(view.camera().flyEye().z())));
    }

    void flyOnAndOffKeepsTheCamera()
    {
        auto view = shownView(oneOre());
        QVERIFY(view);
        drag(*view, QPoint(300, 200), {QPoint(30, 12), QPoint(25, -40)});
        wheel(*view, 240);
        const QVector3D eye = view->camera().eye();
        const QVector3D target = view->camera().target();
        view->setFlyMode(true);
        QVERIFY(fuzzyEqual(view->camera().eye(), eye));
        QCOMPARE(view->focusWidget(), view.get());
        view->setFlyMode(false);
        QVERIFY(fuzzyEqual(view->camera().eye(), eye));
        QVERIFY(fuzzyEqual(view->camera().target(), target));
    }

    void doubleClickResets()
    {
        auto view = shownView(oneOre());
        QVERIFY(view);
        view->setFlyMode(true);
        drag(*view, QPoint(300, 200), {QPoint(40, 40)});
        wheel(*view, 120);
        view->handleKey(Qt::Key_W, true);
        view->flyTick();
        QTest::mouseDClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        const VoxelCamera& camera = view->camera();
        QCOMPARE(camera.yaw(), 0.62f);
        QCOMPARE(camera.pitch(), 0.46f);
        QCOMPARE(camera.flySpeed(), 1.0f);
        QCOMPARE(camera.distance(), camera.baseDistance());
        QVERIFY(fuzzyEqual(camera.flyEye(),
                           camera.target() + camera.baseDistance() * QVector3D(0.520638f, 0.44394812f, 0.7292778f)));
    }

    void autoRotationTurns()
    {
        VoxelView view;
        view.setScene(oneOre(), true);
        view.setAutoRotate(true);
        QVERIFY(view.autoRotate());
        QTRY_VERIFY(view.camera().yaw() > 0.62f + 0.011f);
        view.setAutoRotate(false);
        QVERIFY(!view.autoRotate());
        const float stopped = view.camera().yaw();
        view.autoRotateTick();
        QCOMPARE(view.camera().yaw(), stopped + 0.006f);
    }

    void rightDragMovesTheWindow()
    {
        auto view = shownView(oneOre());
        QVERIFY(view);
        view->move(100, 80);
        QTRY_COMPARE(view->pos(), QPoint(100, 80));
        QTest::mousePress(view.get(), Qt::RightButton, Qt::NoModifier, QPoint(200, 200));
        QCOMPARE(view->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseMove(view.get(), QPoint(240, 230));
        QTRY_COMPARE(view->pos(), QPoint(140, 110));
        QTest::mouseRelease(view.get(), Qt::RightButton, Qt::NoModifier, QPoint(200, 200));
        QCOMPARE(view->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(view->camera().yaw(), 0.62f);
    }

    // As decided: without a GL context nothing is picked.
    void noPickWithoutOpenGl()
    {
        if (!onOffscreen())
            QSKIP("a GL platform gives a context");
        auto view = shownView(oneOre());
        QVERIFY(view);
        QSignalSpy clicked(view.get(), &VoxelView::blockClicked);
        QVERIFY(!view->pickBlock(QPoint(350, 250)).hit);
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(350, 250));
        QCOMPARE(clicked.count(), 0);
    }

    // ---- picking, with OpenGL ----

    void hoverAndClickNameTheBlock()
    {
        auto view = glView(oneOre());
        if (!view)
            QSKIP("no OpenGL context here; voxel_camera_gl runs this on a virtual X display");
        QSignalSpy hovered(view.get(), &VoxelView::blockHovered);
        QSignalSpy clicked(view.get(), &VoxelView::blockClicked);
        const QVariantList expected{QStringLiteral("钻石矿石"), QStringLiteral("minecraft:diamond_ore"), -13, -54, 104};

        QTest::mouseMove(view.get(), QPoint(350, 250));
        QCOMPARE(hovered.count(), 1);
        QCOMPARE(hovered.first(), expected);
        QVERIFY(view->hover().hit);
        // Every move over a block names it again.
        QTest::mouseMove(view.get(), QPoint(352, 251));
        QCOMPARE(hovered.count(), 2);

        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(350, 250));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first(), expected);

        // Empty space: no signal, the hover cleared.
        const int hovers = hovered.count();
        QTest::mouseMove(view.get(), QPoint(5, 5));
        QCOMPARE(hovered.count(), hovers);
        QVERIFY(!view->hover().hit);
        QTest::mouseMove(view.get(), QPoint(350, 250));
        QVERIFY(view->hover().hit);
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!view->hover().hit);

        // Leaving the view clears the hover without a signal.
        QTest::mouseMove(view.get(), QPoint(350, 250));
        const int hoversBeforeLeaving = hovered.count();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view.get(), &leave);
        QVERIFY(!view->hover().hit);
        QCOMPARE(hovered.count(), hoversBeforeLeaving);
    }

    void clickOrDrag_data()
    {
        QTest::addColumn<QVector<QPoint>>("steps");
        QTest::addColumn<int>("clicks");

        QTest::newRow("moves of at most 2 px") << QVector<QPoint>{{1, 1}, {2, 0}, {0, -2}, {-1, -1}, {-2, 0}} << 1;
        QTest::newRow("one move of 3 px") << QVector<QPoint>{{2, 1}} << 0;
    }

    void clickOrDrag()
    {
        QFETCH(QVector<QPoint>, steps);
        QFETCH(int, clicks);

        auto view = glView(oneOre());
        if (!view)
            QSKIP("no OpenGL context here; voxel_camera_gl runs this on a virtual X display");
        QSignalSpy clicked(view.get(), &VoxelView::blockClicked);
        drag(*view, QPoint(350, 250), steps);
        QCOMPARE(clicked.count(), clicks);
        // Small moves still turn the camera.
        QVERIFY(view->camera().yaw() != 0.62f || view->camera().pitch() != 0.46f);
    }

    void cutawayPicksBehindTheCut()
    {
        auto view = glView(stoneCube());
        if (!view)
            QSKIP("no OpenGL context here; voxel_camera_gl runs this on a virtual X display");
        const QPoint centre = view->rect().center();
        const VoxelPick whole = view->pickBlock(centre);
        QVERIFY(whole.hit);
        QVERIFY(whole.x == 4 || whole.y == 4 || whole.z == 4);

        view->setCutaway(true);
        const VoxelPick cut = view->pickBlock(centre);
        QVERIFY(cut.hit);
        // The half at x ≥ 2 is hidden: the first shown block behind the cut face.
        QCOMPARE(cut.x, 1);
        QVERIFY(!view->cellId(cut.x, cut.y, cut.z).isEmpty());
    }

    void doubleClickEmitsTwoClicks()
    {
        auto view = glView(oneOre());
        if (!view)
            QSKIP("no OpenGL context here; voxel_camera_gl runs this on a virtual X display");
        QSignalSpy clicked(view.get(), &VoxelView::blockClicked);
        wheel(*view, -120);
        QTest::mouseDClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(350, 250));
        QCOMPARE(view->camera().distance(), view->camera().baseDistance());
        QCOMPARE(clicked.count(), 2);
    }
};

QTEST_MAIN(VoxelCameraTest)
#include "tst_voxel_camera.moc"
