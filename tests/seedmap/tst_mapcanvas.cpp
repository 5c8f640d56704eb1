#include "kit/Theme.h"
#include "seedmap/MapCanvas.h"
#include "seedmap/SeedMapTables.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

const QRgb kBackdrop = 0xFFE8EFFB;
constexpr int kVillage = 5;

// A 400 × 300 canvas (centre pixel 199, 149) over a 1200 × 900 picture at scale 4 round (0, 0).
struct Canvas
{
    MapCanvas canvas{nullptr};
    qint64 clock = 1000;

    explicit Canvas(QSize widget = QSize(400, 300), QSize picture = QSize(1200, 900), int scale = 4)
    {
        canvas.setClock([this] { return clock; });
        canvas.resize(widget);
        canvas.beginRender(picture.width(), picture.height(), 0, 0, scale, 1, false);
    }

    QPoint centre() const { return QPoint(199, 149); }
};

void sendMouse(MapCanvas& canvas, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(canvas.mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
}

void press(MapCanvas& canvas, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(canvas, QEvent::MouseButtonPress, at, button, button);
}

void dragTo(MapCanvas& canvas, const QPoint& at)
{
    sendMouse(canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

void hoverAt(MapCanvas& canvas, const QPoint& at)
{
    sendMouse(canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

void release(MapCanvas& canvas, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(canvas, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void click(MapCanvas& canvas, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
{
    press(canvas, at, button);
    release(canvas, at, button);
}

void wheel(MapCanvas& canvas, const QPoint& angleDelta)
{
    const QPointF at(200, 150);
    QWheelEvent event(at, QPointF(canvas.mapToGlobal(at.toPoint())), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &event);
}

// Every signal of the canvas, to show that a gesture emitted nothing.
struct AllSignals
{
    QSignalSpy pos, structure, view, recenter, regenerate, tiles, markAdd, mark;

    explicit AllSignals(MapCanvas& c)
        : pos(&c, &MapCanvas::posClicked), structure(&c, &MapCanvas::structureClicked),
          view(&c, &MapCanvas::viewChanged), recenter(&c, &MapCanvas::recenterRequested),
          regenerate(&c, &MapCanvas::regenerateRequested), tiles(&c, &MapCanvas::tileProgress),
          markAdd(&c, &MapCanvas::markAddAt), mark(&c, &MapCanvas::markClicked)
    {
    }

    int total() const
    {
        return pos.count() + structure.count() + view.count() + recenter.count() + regenerate.count() + tiles.count() +
               markAdd.count() + mark.count();
    }
};

QImage solid(QSize size, QRgb colour)
{
    QImage tile(size, QImage::Format_RGB32);
    tile.fill(colour);
    return tile;
}

// White, or white at the labels' high alpha over the map (the backdrop's red is 232).
bool nearWhite(QRgb c)
{
    return qRed(c) >= 245 && qGreen(c) >= 245 && qBlue(c) >= 235;
}

bool dark(QRgb c)
{
    return qRed(c) < 120 && qGreen(c) < 120 && qBlue(c) < 120;
}

// A canvas that remembers which rectangles it was asked to paint.
class RecordingCanvas : public MapCanvas
{
public:
    RecordingCanvas() : MapCanvas(nullptr) {}
    QVector<QRect> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted.append(event->rect());
        MapCanvas::paintEvent(event);
    }
};

} // namespace

class MapCanvasTest : public QObject
{
    Q_OBJECT

private slots:
    // --- gestures ---

    void dragStartsBeyondEightPixels_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("drags");
        QTest::newRow("8 right") << QPoint(8, 0) << false;
        QTest::newRow("4 + 4") << QPoint(4, -4) << false;
        QTest::newRow("9 right") << QPoint(9, 0) << true;
        QTest::newRow("5 + 4") << QPoint(-5, 4) << true;
    }

    void dragStartsBeyondEightPixels()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, drags);
        Canvas c;
        press(c.canvas, c.centre());
        dragTo(c.canvas, c.centre() + move);
        QCOMPARE(c.canvas.dragging, drags);
        QCOMPARE(c.canvas.dragOffset, drags ? move : QPoint());
    }

    void wheelZooms_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("to");
        QTest::newRow("horizontal only zooms out") << 4 << QPoint(120, 0) << 8;
        QTest::newRow("out") << 8 << QPoint(0, -120) << 16;
        QTest::newRow("in") << 16 << QPoint(0, 120) << 8;
        QTest::newRow("in from 3") << 3 << QPoint(0, 120) << 1;
        QTest::newRow("in from 2") << 2 << QPoint(0, 120) << 1;
        QTest::newRow("in from 1") << 1 << QPoint(0, 120) << 1;
        QTest::newRow("out from 32") << 32 << QPoint(0, -120) << 32;
        QTest::newRow("out from 24") << 24 << QPoint(0, -120) << 32;
    }

    void wheelZooms()
    {
        QFETCH(int, from);
        QFETCH(QPoint, delta);
        QFETCH(int, to);
        Canvas c;
        c.canvas.wantScale = from;
        QSignalSpy regenerate(&c.canvas, &MapCanvas::regenerateRequested);
        wheel(c.canvas, delta);
        QCOMPARE(c.canvas.wantScale, to);
        QCOMPARE(regenerate.count(), from == to ? 0 : 1);
        QCOMPARE(c.canvas.map.scale, 4); // the shown picture keeps its scale until the next render
    }

    void pictureBarelyLargerMakesTheFirstStepAnEdge()
    {
        Canvas c(QSize(400, 300), QSize(401, 301));
        QSignalSpy recenter(&c.canvas, &MapCanvas::recenterRequested);
        press(c.canvas, c.centre());
        dragTo(c.canvas, c.centre() + QPoint(30, 20));
        QCOMPARE(c.canvas.dragOffset, QPoint());
        QCOMPARE(recenter.count(), 1);
        dragTo(c.canvas, c.centre() + QPoint(60, 40));
        QCOMPARE(recenter.count(), 1);
    }

    void oneRecenterPerEdgeContact()
    {
        Canvas c; // drag limits 400 × 300
        QSignalSpy recenter(&c.canvas, &MapCanvas::recenterRequested);
        press(c.canvas, QPoint(10, 150));
        dragTo(c.canvas, QPoint(500, 150));
        QCOMPARE(c.canvas.dragOffset, QPoint(400, 0));
        QCOMPARE(recenter.count(), 1);
        QCOMPARE(recenter.at(0), QVariantList({-1600, 0, 4}));
        dragTo(c.canvas, QPoint(600, 150)); // still at the edge
        QCOMPARE(recenter.count(), 1);
        dragTo(c.canvas, QPoint(550, 150)); // off the edge …
        QVERIFY(!c.canvas.atEdge);
        dragTo(c.canvas, QPoint(700, 150)); // … and back
        QCOMPARE(recenter.count(), 2);
        QSignalSpy view(&c.canvas, &MapCanvas::viewChanged);
        release(c.canvas, QPoint(700, 150));
        QCOMPARE(recenter.count(), 2); // asked during the drag already: the release reports the view
        QCOMPARE(view.count(), 1);
        QVERIFY(!c.canvas.dragging);
    }

    void releaseBeyondAFifthRecenters_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("recenters");
        QTest::newRow("81 of 400") << QPoint(81, 0) << true;
        QTest::newRow("80 of 400") << QPoint(80, 0) << false;
        QTest::newRow("61 of 300") << QPoint(0, -61) << true;
        QTest::newRow("60 of 300") << QPoint(0, -60) << false;
    }

    void releaseBeyondAFifthRecenters()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, recenters);
        Canvas c;
        QSignalSpy recenter(&c.canvas, &MapCanvas::recenterRequested);
        QSignalSpy view(&c.canvas, &MapCanvas::viewChanged);
        QSignalSpy pos(&c.canvas, &MapCanvas::posClicked);
        press(c.canvas, c.centre());
        dragTo(c.canvas, c.centre() + move);
        release(c.canvas, c.centre() + move);
        const QVariantList centre({-4 * move.x(), -4 * move.y(), 4});
        QCOMPARE(recenter.count(), recenters ? 1 : 0);
        QCOMPARE(view.count(), recenters ? 0 : 1);
        QCOMPARE((recenters ? recenter : view).at(0), centre);
        QCOMPARE(pos.count(), 0); // a drag is no click
        QVERIFY(!c.canvas.hasPick);
    }

    void resizeReportsTheViewThenAsksForARender()
    {
        Canvas c;
        c.canvas.wantScale = 8;
        c.canvas.dragOffset = QPoint(5, -2);
        QStringList order;
        connect(&c.canvas, &MapCanvas::viewChanged, this,
                [&order](int x, int z, int s) { order << QStringLiteral("view %1 %2 %3").arg(x).arg(z).arg(s); });
        connect(&c.canvas, &MapCanvas::regenerateRequested, this, [&order] { order << QStringLiteral("render"); });
        QResizeEvent event(QSize(500, 300), QSize(400, 300));
        QApplication::sendEvent(&c.canvas, &event);
        QCOMPARE(order, QStringList({QStringLiteral("view -20 8 8"), QStringLiteral("render")}));
    }

    // --- hit tests ---

    void clickReachesFurtherThanHover()
    {
        Canvas c(QSize(400, 300), QSize(1200, 900), 2);
        c.canvas.map.structures = {{kVillage, 25, 0}}; // 12.5 px right of the centre pixel
        hoverAt(c.canvas, c.centre());
        QCOMPARE(c.canvas.hoverIndex, -1);
        hoverAt(c.canvas, c.centre() + QPoint(1, 0));
        QCOMPARE(c.canvas.hoverIndex, 0);
        QCOMPARE(c.canvas.toolTip(), QStringLiteral("村庄\n坐标 25, 0"));
        hoverAt(c.canvas, c.centre());
        QCOMPARE(c.canvas.hoverIndex, -1);
        QCOMPARE(c.canvas.toolTip(), QStringLiteral("1, 1　·　右键添加标记"));

        QSignalSpy structure(&c.canvas, &MapCanvas::structureClicked);
        QSignalSpy pos(&c.canvas, &MapCanvas::posClicked);
        click(c.canvas, c.centre());
        QCOMPARE(structure.count(), 1);
        QCOMPARE(structure.at(0).at(0).value<StructureHit>(), StructureHit({kVillage, 25, 0}));
        QCOMPARE(c.canvas.selectedIndex, 0);
        QCOMPARE(pos.count(), 0);
        QVERIFY(c.canvas.hasPick);
        QCOMPARE(QPoint(c.canvas.pickX, c.canvas.pickZ), QPoint(1, 1));
    }

    void nearestStructureWinsAndTiesGoToTheFirst()
    {
        Canvas c(QSize(400, 300), QSize(1200, 900), 1);
        c.canvas.map.structures = {{kVillage, 6, 0}, {1, -6, 0}, {2, 0, 4}};
        QSignalSpy structure(&c.canvas, &MapCanvas::structureClicked);
        click(c.canvas, c.centre());
        QCOMPARE(c.canvas.selectedIndex, 2);
        c.canvas.map.structures = {{kVillage, 6, 0}, {1, -6, 0}};
        click(c.canvas, c.centre());
        QCOMPARE(c.canvas.selectedIndex, 0);
        QCOMPARE(structure.count(), 2);
    }

    void markWinsOverAStructure()
    {
        Canvas c;
        c.canvas.map.structures = {{kVillage, 0, 0}};
        MapMark far;
        far.x = 4000;
        MapMark here;
        here.name = QStringLiteral("家");
        c.canvas.marks = {far, here};
        QSignalSpy mark(&c.canvas, &MapCanvas::markClicked);
        QSignalSpy structure(&c.canvas, &MapCanvas::structureClicked);
        click(c.canvas, c.centre());
        QCOMPARE(mark.count(), 1);
        QCOMPARE(mark.at(0).at(0).toInt(), 1);
        QCOMPARE(structure.count(), 0);
        QCOMPARE(c.canvas.selectedIndex, -1);
    }

    void otherButtonsNeverSelect_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("asksForAMark");
        QTest::newRow("right") << int(Qt::RightButton) << true;
        QTest::newRow("middle") << int(Qt::MiddleButton) << false;
    }

    void otherButtonsNeverSelect()
    {
        QFETCH(int, button);
        QFETCH(bool, asksForAMark);
        Canvas c;
        c.canvas.map.structures = {{kVillage, 0, 0}};
        c.canvas.marks = {MapMark()};
        AllSignals spies(c.canvas);
        click(c.canvas, c.centre() + QPoint(2, -1), Qt::MouseButton(button));
        QCOMPARE(c.canvas.selectedIndex, -1);
        QVERIFY(c.canvas.hasPick);
        QCOMPARE(QPoint(c.canvas.pickX, c.canvas.pickZ), QPoint(10, -2));
        QCOMPARE(spies.markAdd.count(), asksForAMark ? 1 : 0);
        if (asksForAMark)
            QCOMPARE(spies.markAdd.at(0), QVariantList({10, -2}));
        QCOMPARE(spies.total(), asksForAMark ? 1 : 0);
    }

    void openMapClickReportsThePoint()
    {
        Canvas c;
        QSignalSpy pos(&c.canvas, &MapCanvas::posClicked);
        click(c.canvas, QPoint(100, 50));
        QCOMPARE(pos.count(), 1);
        QCOMPARE(pos.at(0), QVariantList({-394, -394}));
    }

    void withoutAPictureClicksEmitNothing()
    {
        MapCanvas canvas(nullptr);
        canvas.resize(400, 300);
        canvas.map.structures = {{kVillage, 0, 0}};
        AllSignals spies(canvas);
        click(canvas, QPoint(199, 149));
        click(canvas, QPoint(199, 149), Qt::RightButton);
        canvas.addTile(0, 0, solid(QSize(10, 10), 0xFFFF0000), 1, 1, false);
        QCOMPARE(spies.total(), 0);
        QVERIFY(!canvas.hasPick);
        QVERIFY(canvas.flashes.isEmpty());
        const QImage shown = canvas.grab().toImage();
        QCOMPARE(shown.pixel(2, 2), kBackdrop);
    }

    // --- coordinates ---

    void screenToWorld_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("screen");
        QTest::addColumn<QPoint>("world");
        QTest::newRow("centre pixel at 1") << 1 << QPoint(0, 0) << QPoint() << QPoint(199, 149) << QPoint(0, 0);
        QTest::newRow("middle of a 4-block pixel") << 4 << QPoint(0, 0) << QPoint() << QPoint(199, 149) << QPoint(2, 2);
        QTest::newRow("one pixel west at 4") << 4 << QPoint(0, 0) << QPoint() << QPoint(198, 148) << QPoint(-2, -2);
        QTest::newRow("odd scale, offset, centre")
            << 3 << QPoint(100, -50) << QPoint(10, -5) << QPoint(209, 144) << QPoint(101, -49);
        QTest::newRow("scale 0 counts as 1")
            << 0 << QPoint(7, 7) << QPoint(-3, 2) << QPoint(0, 0) << QPoint(7 - 199 + 3, 7 - 149 - 2);
        QTest::newRow("far corner at 32") << 32 << QPoint(-6400, 3200) << QPoint(40, 40) << QPoint(399, 299)
                                          << QPoint(-6400 + 160 * 32 + 16, 3200 + 110 * 32 + 16);
    }

    void screenToWorld()
    {
        QFETCH(int, scale);
        QFETCH(QPoint, centre);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, screen);
        QFETCH(QPoint, world);
        Canvas c;
        c.canvas.map.scale = scale;
        c.canvas.map.centreX = centre.x();
        c.canvas.map.centreZ = centre.y();
        c.canvas.dragOffset = offset;
        QCOMPARE(c.canvas.worldAt(screen), world);
        // The world point lies inside the pixel it came from.
        const QPointF back = c.canvas.screenOf(world.x(), world.y());
        QVERIFY(back.x() >= screen.x() && back.x() < screen.x() + 1);
        QVERIFY(back.y() >= screen.y() && back.y() < screen.y() + 1);
        const int s = qMax(scale, 1);
        QCOMPARE(c.canvas.viewCentre(), QPoint(centre.x() - offset.x() * s, centre.y() - offset.y() * s));
    }

    // --- labels ---

    void labelDensity_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QString>("others");
        QTest::newRow("20, all off") << 20 << false << "pill";
        QTest::newRow("21, all off") << 21 << false << "none";
        QTest::newRow("30, all on") << 30 << true << "pill";
        QTest::newRow("31, all on") << 31 << true << "compact";
    }

    void labelDensity()
    {
        QFETCH(int, count);
        QFETCH(bool, showAll);
        QFETCH(QString, others);
        Canvas c(QSize(800, 600), QSize(800, 600), 1);
        QList<StructureHit> hits;
        for (int i = 0; i < count; ++i)
            hits.append({kVillage, 40 + 120 * (i % 6) - 399, 40 + 90 * (i / 6) - 299});
        c.canvas.map.structures = hits;
        c.canvas.showAllLabels = showAll;
        c.canvas.hoverIndex = 3;
        c.canvas.selectedIndex = 7;
        const QImage shown = c.canvas.grab().toImage();
        for (int i = 0; i < count; ++i) {
            const QPoint p = c.canvas.screenOf(hits[i].x, hits[i].z).toPoint();
            const QString want = (i == 3 || i == 7) ? QStringLiteral("pill") : others;
            QCOMPARE(labelAt(shown, p), want);
        }
    }

    void markNamesAreDrawnAsWritten()
    {
        // The label box is as wide as the literal text: markup in a name is not interpreted.
        const QString markup = QStringLiteral("<b>x</b>");
        const QFontMetricsF metrics(theme::font(10, QFont::DemiBold));
        const auto boxEnd = [&metrics](const QString& name) { return 199 + 16 + metrics.horizontalAdvance(name) + 8; };
        QVERIFY(boxEnd(markup) > boxEnd(QStringLiteral("x")) + 10);
        for (const QString& name : {markup, QStringLiteral("x")}) {
            Canvas c(QSize(400, 300), QSize(400, 300), 1);
            MapMark mark;
            mark.name = name;
            c.canvas.marks = {mark};
            const QImage shown = c.canvas.grab().toImage();
            // The label spans rows 129 … 144 from x 215 (right of the flag).
            int rightmost = -1;
            for (int y = 129; y <= 144; ++y) {
                for (int x = 215; x < shown.width(); ++x) {
                    if (shown.pixel(x, y) != kBackdrop)
                        rightmost = qMax(rightmost, x);
                }
            }
            QVERIFY2(qAbs(rightmost + 1 - boxEnd(name)) <= 1.0, qPrintable(name));
        }
    }

    void marksShowTheirState()
    {
        Canvas c(QSize(400, 300), QSize(400, 300), 1);
        MapMark open;
        open.x = -100;
        MapMark done;
        done.x = 100;
        done.done = true;
        c.canvas.marks = {open, done};
        const QImage shown = c.canvas.grab().toImage();
        // Inside each flag, left of where a tick would run.
        QCOMPARE(QColor(shown.pixel(99 + 1, 149 - 13)), QColor(0xF0, 0x8A, 0x24));
        QCOMPARE(QColor(shown.pixel(299 + 1, 149 - 13)), QColor(0x3F, 0xA8, 0x58));
        QVERIFY(nearWhite(shown.pixel(299 + 5, 149 - 11))); // the tick's corner
    }

    // --- tiles ---

    void tilesOfOneMomentFadeInTurn()
    {
        Canvas c;
        QSignalSpy progress(&c.canvas, &MapCanvas::tileProgress);
        c.canvas.addTile(0, 0, solid(QSize(320, 300), 0xFF336699), 1, 9, false);
        c.canvas.addTile(320, 0, solid(QSize(320, 300), 0xFF336699), 2, 9, false);
        QCOMPARE(c.canvas.flashes.size(), 2);
        QCOMPARE(c.canvas.flashes[0].startMs, 1000);
        QCOMPARE(c.canvas.flashes[1].startMs, 1045);
        QCOMPARE(c.canvas.flashes[1].rect, QRect(320, 0, 320, 300));
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.at(1), QVariantList({2, 9}));
        QCOMPARE(QPoint(c.canvas.tilesDone, c.canvas.tilesTotal), QPoint(2, 9));
        QVERIFY(c.canvas.flashTimer->isActive());

        c.canvas.beginRender(1200, 900, 0, 0, 4, 2, true);
        QVERIFY(!c.canvas.flashTimer->isActive());
        QVERIFY(c.canvas.flashes.isEmpty());
        c.canvas.addTile(0, 0, solid(QSize(320, 300), 0xFF336699), 1, 9, false);
        QCOMPARE(c.canvas.flashes[0].startMs, 1000);
    }

    void quietTilesDoNotFlash()
    {
        Canvas c;
        c.canvas.addTile(0, 0, solid(QSize(8, 8), 0xFF336699), 1, 2, true);
        QVERIFY(c.canvas.flashes.isEmpty());
        QVERIFY(!c.canvas.flashTimer->isActive());
        QCOMPARE(c.canvas.image.pixel(7, 7), 0xFF336699);
    }

    void flashTimerStopsWhenTheLastFadeEnds()
    {
        Canvas c;
        c.canvas.addTile(0, 0, solid(QSize(8, 8), 0xFF336699), 1, 2, false);
        c.canvas.addTile(8, 0, solid(QSize(8, 8), 0xFF336699), 2, 2, false);
        const auto tick = [&c] { QVERIFY(QMetaObject::invokeMethod(&c.canvas, "tickFlashes")); };
        c.clock = 1000 + 259; // still in its last frame
        tick();
        QCOMPARE(c.canvas.flashes.size(), 2);
        c.clock = 1000 + 260;
        tick();
        QCOMPARE(c.canvas.flashes.size(), 1); // the first ended, the second (started at 1045) lives
        QVERIFY(c.canvas.flashTimer->isActive());
        c.clock = 1045 + 260;
        QTRY_VERIFY(!c.canvas.flashTimer->isActive());
        QVERIFY(c.canvas.flashes.isEmpty());
    }

    void fadeVeilEasesOut()
    {
        Canvas c(QSize(400, 300), QSize(400, 300), 1);
        c.canvas.addTile(100, 100, solid(QSize(60, 60), 0xFF000000), 1, 2, false);
        const auto veilAt = [&c](qint64 age) {
            c.clock = 1000 + age;
            return QColor(c.canvas.grab().toImage().pixel(99 + 30, 99 + 30));
        };
        // a = 1 − (age/260)²: alpha 210 at once, 157 at half time (⌊210 · 0.75⌋), nothing at 260.
        const auto blend = [](int alpha) { return qRound(0xE8 * alpha / 255.0); };
        QVERIFY(qAbs(veilAt(0).red() - blend(210)) <= 1);
        QVERIFY(qAbs(veilAt(130).red() - blend(157)) <= 1);
        QCOMPARE(veilAt(260).rgb(), 0xFF000000);
    }

    void keepOldShiftsOnlyAMatchingPicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same scale and size") << QSize(1200, 900) << 4 << true;
        QTest::newRow("other scale") << QSize(1200, 900) << 8 << false;
        QTest::newRow("other size") << QSize(1200, 902) << 4 << false;
    }

    void keepOldShiftsOnlyAMatchingPicture()
    {
        QFETCH(QSize, size);
        QFETCH(int, scale);
        QFETCH(bool, kept);
        Canvas c;
        c.canvas.addTile(100, 100, solid(QSize(10, 10), 0xFFFF0000), 1, 1, true);
        // The view moves 40 blocks (10 pixels at scale 4) east and south: old content moves up-left.
        c.canvas.beginRender(size.width(), size.height(), 40, 40, scale, 2, true);
        QCOMPARE(c.canvas.image.size(), size);
        QCOMPARE(c.canvas.image.pixel(90, 90), kept ? 0xFFFF0000 : kBackdrop);
        QCOMPARE(c.canvas.image.pixel(100, 100), kBackdrop);
        QCOMPARE(QPoint(c.canvas.map.centreX, c.canvas.map.centreZ), QPoint(40, 40));
        QCOMPARE(c.canvas.map.scale, scale);
        QCOMPARE(c.canvas.dragOffset, QPoint());
    }

    void recenterMidDragKeepsThePictureStill()
    {
        Canvas c;
        c.canvas.addTile(600, 450, solid(QSize(4, 4), 0xFFFF0000), 1, 1, true);
        c.canvas.dragOffset = QPoint(-30, 20);
        const QPointF before = c.canvas.screenOf(0, 0);
        const QPoint centre = c.canvas.viewCentre();
        c.canvas.beginRender(1200, 900, centre.x(), centre.y(), 4, 2, true);
        QCOMPARE(c.canvas.screenOf(0, 0), before);
        const QImage shown = c.canvas.grab().toImage();
        QCOMPARE(shown.pixel(before.toPoint() + QPoint(1, 1)), 0xFFFF0000);
    }

    void tilesOfAnOldRenderAreDropped()
    {
        Canvas c;
        c.canvas.beginRender(1200, 900, 0, 0, 4, 7, false);
        QSignalSpy progress(&c.canvas, &MapCanvas::tileProgress);
        c.canvas.addTileOf(6, 0, 0, solid(QSize(10, 10), 0xFFFF0000), 1, 4, false);
        QCOMPARE(progress.count(), 0);
        QCOMPARE(c.canvas.image.pixel(5, 5), kBackdrop);
        QVERIFY(c.canvas.flashes.isEmpty());
        c.canvas.addTileOf(7, 0, 0, solid(QSize(10, 10), 0xFFFF0000), 1, 4, false);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(c.canvas.image.pixel(5, 5), 0xFFFF0000);
    }

    void repaintsStayOnTheTile()
    {
        RecordingCanvas canvas;
        qint64 clock = 1000;
        canvas.setClock([&clock] { return clock; });
        canvas.resize(400, 300);
        canvas.beginRender(1200, 900, 0, 0, 4, 1, false);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QTRY_VERIFY(!canvas.painted.isEmpty());
        QCoreApplication::processEvents();
        canvas.painted.clear();
        // Picture origin: (199 − 600, 149 − 450) = (−401, −301); the tile at (450, 350) shows at (49, 49).
        const QRect onScreen(49, 49, 60, 40);
        canvas.addTile(450, 350, solid(QSize(60, 40), 0xFF336699), 1, 5, false);
        QTRY_VERIFY(!canvas.painted.isEmpty());
        QTRY_VERIFY(!canvas.flashTimer->isActive() || canvas.painted.size() >= 2);
        for (const QRect& r : canvas.painted)
            QVERIFY2(onScreen.adjusted(-3, -3, 3, 3).contains(r),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        QVERIFY(canvas.painted.first().contains(onScreen));
        clock += 400;
        QTRY_VERIFY(!canvas.flashTimer->isActive());
    }

    void progressPillWhileTilesRemain()
    {
        Canvas c(QSize(400, 300), QSize(400, 300), 1);
        QCOMPARE(c.canvas.grab().toImage().pixel(14, 22), kBackdrop);
        c.canvas.addTile(300, 200, solid(QSize(10, 10), 0xFF000000), 3, 16, true);
        QVERIFY(nearWhite(c.canvas.grab().toImage().pixel(14, 22)));
        c.canvas.tilesDone = c.canvas.tilesTotal; // the page installs the finished render
        QCOMPARE(c.canvas.grab().toImage().pixel(14, 22), kBackdrop);
    }

private:
    // "pill", "compact" or "none": what labels the marker at p.
    static QString labelAt(const QImage& shown, const QPoint& p)
    {
        // A pill's blank inner margin: the column just inside its left border.
        bool pillMargin = true;
        for (int y = p.y() - 5; y <= p.y() + 5; ++y)
            pillMargin = pillMargin && nearWhite(shown.pixel(p.x() + 11, y));
        if (pillMargin)
            return QStringLiteral("pill");
        bool touched = false;
        bool text = false;
        for (int y = p.y() - 12; y <= p.y() + 8; ++y) {
            for (int x = p.x() + 10; x <= p.x() + 45; ++x) {
                touched = touched || shown.pixel(x, y) != kBackdrop;
                text = text || dark(shown.pixel(x, y));
            }
        }
        if (!touched)
            return QStringLiteral("none");
        return text ? QStringLiteral("compact") : QStringLiteral("unknown");
    }
};

QTEST_MAIN(MapCanvasTest)
#include "tst_mapcanvas.moc"
