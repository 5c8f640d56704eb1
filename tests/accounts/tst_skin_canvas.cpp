#include "accounts/SkinCanvas.h"
#include "accounts/SkinImage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(QList<QPoint>)

namespace {

const QColor kOpaque(10, 200, 30);

// A move during a stroke, sent directly so no platform cursor is involved.
void moveTo(SkinCanvas& canvas, const QPoint& pos, Qt::MouseButtons held)
{
    QMouseEvent event(QEvent::MouseMove, pos, canvas.mapToGlobal(pos), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
}

// The widget position of the centre of a texel.
QPoint centreOf(const SkinCanvas& canvas, int x, int y)
{
    const QRect r = canvas.canvasRect();
    const int cell = canvas.cellSize();
    return QPoint(r.left() + x * cell + cell / 2, r.top() + y * cell + cell / 2);
}

QList<QPoint> opaqueTexels(const QImage& image)
{
    QList<QPoint> texels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                texels << QPoint(x, y);
        }
    }
    return texels;
}

} // namespace

class SkinCanvasTest : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("127") << QSize(127, 127) << 1 << QRect(31, 31, 64, 64);
        QTest::newRow("320") << QSize(320, 320) << 5 << QRect(0, 0, 320, 320);
        QTest::newRow("448") << QSize(448, 448) << 7 << QRect(0, 0, 448, 448);
        QTest::newRow("wide 500x330") << QSize(500, 330) << 5 << QRect(90, 5, 320, 320);
    }

    void geometry()
    {
        QFETCH(QSize, size);
        QFETCH(int, cell);
        QFETCH(QRect, rect);
        SkinCanvas canvas(nullptr);
        canvas.setMinimumSize(1, 1);
        canvas.resize(size);
        QCOMPARE(canvas.cellSize(), cell);
        QCOMPARE(canvas.canvasRect(), rect);
        QCOMPARE(canvas.sizeHint(), QSize(448, 448));
        QCOMPARE(canvas.image.size(), QSize(64, 64));
        QCOMPARE(canvas.image.format(), QImage::Format_ARGB32);
    }

    void cellAtTruncatesTowardZero_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QPoint>("cell");
        // 500x330: cells of 5 px, texture from (90, 5).
        QTest::newRow("inside") << QPoint(96, 11) << QPoint(1, 1);
        QTest::newRow("under one cell left") << QPoint(87, 20) << QPoint(0, 3);
        QTest::newRow("under one cell above") << QPoint(100, 1) << QPoint(2, 0);
        QTest::newRow("further left") << QPoint(80, 20) << QPoint(-2, 3);
        QTest::newRow("right edge") << QPoint(409, 324) << QPoint(63, 63);
        QTest::newRow("past the right edge") << QPoint(410, 325) << QPoint(64, 64);
    }

    void cellAtTruncatesTowardZero()
    {
        QFETCH(QPoint, pos);
        QFETCH(QPoint, cell);
        SkinCanvas canvas(nullptr);
        canvas.resize(500, 330);
        QCOMPARE(canvas.cellAt(pos), cell);
    }

    void lines_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<QPoint>>("texels");
        QTest::newRow("shallow diagonal") << QPoint(0, 0) << QPoint(3, 1)
                                          << QList<QPoint>{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
        QTest::newRow("single point") << QPoint(5, 5) << QPoint(5, 5) << QList<QPoint>{{5, 5}};
        QTest::newRow("leaves the texture") << QPoint(62, 0) << QPoint(66, 0) << QList<QPoint>{{62, 0}, {63, 0}};
        QTest::newRow("enters and leaves") << QPoint(-3, 2) << QPoint(66, 2) << [] {
            QList<QPoint> row;
            for (int x = 0; x < 64; ++x)
                row << QPoint(x, 2);
            return row;
        }();
    }

    void lines()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<QPoint>, texels);
        SkinCanvas canvas(nullptr);
        canvas.brushColor = kOpaque;
        canvas.drawLine(from, to);
        QCOMPARE(opaqueTexels(canvas.image), texels);
    }

    // Every octant: the line starts and ends where asked, each step moves to a
    // neighbour, and it has one texel per step of the longer axis.
    void linesInAllOctants_data()
    {
        QTest::addColumn<QPoint>("to");
        const QPoint ends[] = {{20, 5}, {5, 20}, {-5, 20}, {-20, 5}, {-20, -5}, {-5, -20}, {5, -20}, {20, -5},
                               {12, 12}, {-12, 12}, {0, -15}, {-15, 0}};
        for (const QPoint& d : ends)
            QTest::addRow("(%d,%d)", d.x(), d.y()) << QPoint(30, 30) + d;
    }

    void linesInAllOctants()
    {
        QFETCH(QPoint, to);
        const QPoint from(30, 30);
        SkinCanvas canvas(nullptr);
        canvas.brushColor = kOpaque;
        canvas.drawLine(from, to);
        const QList<QPoint> texels = opaqueTexels(canvas.image);
        const QPoint d = to - from;
        QCOMPARE(texels.size(), qMax(qAbs(d.x()), qAbs(d.y())) + 1);
        QVERIFY(texels.contains(from));
        QVERIFY(texels.contains(to));
        for (const QPoint& t : texels) {
            int neighbours = 0;
            for (const QPoint& u : texels)
                neighbours += (u != t && qAbs(u.x() - t.x()) <= 1 && qAbs(u.y() - t.y()) <= 1) ? 1 : 0;
            QVERIFY2(neighbours >= 1 && neighbours <= 2, "the line is one connected run");
        }
    }

    void leftDragPaints()
    {
        SkinCanvas canvas(nullptr);
        canvas.resize(448, 448);
        canvas.brushColor = kOpaque;
        QSignalSpy edited(&canvas, &SkinCanvas::edited);
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, centreOf(canvas, 1, 1));
        moveTo(canvas, centreOf(canvas, 5, 1), Qt::LeftButton);
        moveTo(canvas, centreOf(canvas, 5, 1), Qt::LeftButton);
        QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, centreOf(canvas, 5, 1));
        QCOMPARE(edited.count(), 3);
        QCOMPARE(opaqueTexels(canvas.image), (QList<QPoint>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
        QCOMPARE(canvas.image.pixelColor(3, 1), kOpaque);
        QVERIFY(!canvas.stroking);
        QCOMPARE(canvas.lastCell, QPoint(-1, -1));
        moveTo(canvas, centreOf(canvas, 9, 9), Qt::NoButton);
        QCOMPARE(edited.count(), 3);
    }

    void eraserToolErases()
    {
        SkinCanvas canvas(nullptr);
        canvas.resize(448, 448);
        canvas.image.fill(kOpaque);
        canvas.eraseMode = true;
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, centreOf(canvas, 0, 0));
        QCOMPARE(canvas.image.pixel(0, 0), 0u);
    }

    void rightDragErasesWithTheBrushOn()
    {
        SkinCanvas canvas(nullptr);
        canvas.resize(448, 448);
        canvas.image.fill(kOpaque);
        QTest::mousePress(&canvas, Qt::RightButton, Qt::NoModifier, centreOf(canvas, 2, 2));
        moveTo(canvas, centreOf(canvas, 2, 6), Qt::RightButton);
        QTest::mouseRelease(&canvas, Qt::RightButton, Qt::NoModifier, centreOf(canvas, 2, 6));
        for (int y = 2; y <= 6; ++y)
            QCOMPARE(canvas.image.pixel(2, y), 0u);
        QCOMPARE(opaqueTexels(canvas.image).size(), 64 * 64 - 5);
        QVERIFY(!canvas.eraseMode);
        // The next left stroke paints again.
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, centreOf(canvas, 2, 2));
        QCOMPARE(canvas.image.pixelColor(2, 2), canvas.brushColor);
    }

    void altLeftPicksOnlyOpaqueTexels()
    {
        SkinCanvas canvas(nullptr);
        canvas.resize(448, 448);
        const QColor before = canvas.brushColor;
        canvas.image.setPixelColor(4, 4, kOpaque);
        QSignalSpy picked(&canvas, &SkinCanvas::colorPicked);
        QSignalSpy edited(&canvas, &SkinCanvas::edited);
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::AltModifier, centreOf(canvas, 9, 9));
        QCOMPARE(picked.count(), 0);
        QCOMPARE(canvas.brushColor, before);
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::AltModifier, centreOf(canvas, 4, 4));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().value<QColor>(), kOpaque);
        QCOMPARE(canvas.brushColor, kOpaque);
        QCOMPARE(edited.count(), 0);
        QVERIFY(!canvas.stroking);
    }

    void pressesOutsideTheTexture()
    {
        SkinCanvas canvas(nullptr);
        canvas.resize(500, 330); // texture from (90, 5), 5 px cells
        canvas.brushColor = kOpaque;
        QSignalSpy edited(&canvas, &SkinCanvas::edited);
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(87, 20));
        QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(87, 20));
        QCOMPARE(opaqueTexels(canvas.image), QList<QPoint>{QPoint(0, 3)});
        QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
        QCOMPARE(edited.count(), 2);
        QCOMPARE(opaqueTexels(canvas.image).size(), 1);
    }

    void largeImagesAreReducedByNearestNeighbour()
    {
        QImage big(128, 128, QImage::Format_RGB32);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x)
                big.setPixel(x, y, qRgb((x / 2) * 4, (y / 2) * 4, 99));
        }
        SkinCanvas canvas(nullptr);
        canvas.setImage(big);
        QCOMPARE(canvas.image.size(), QSize(64, 64));
        QCOMPARE(canvas.image.format(), QImage::Format_ARGB32);
        for (int y = 0; y < 64; y += 7) {
            for (int x = 0; x < 64; x += 5)
                QCOMPARE(canvas.image.pixel(x, y), qRgb(x * 4, y * 4, 99));
        }
    }

    void oldSkinsAreConvertedNotStretched()
    {
        QImage old(64, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x)
                old.setPixel(x, y, qRgba(x * 4, y * 8, 7, 255));
        }
        SkinCanvas canvas(nullptr);
        canvas.setImage(old);
        const QImage& out = canvas.image;
        QCOMPARE(out.size(), QSize(64, 64));
        for (int y = 0; y < 32; y += 3) {
            for (int x = 0; x < 64; x += 5)
                QCOMPARE(out.pixel(x, y), old.pixel(x, y));
        }
        // Left leg from the right leg, mirrored face by face.
        QCOMPARE(out.pixel(23, 48), old.pixel(4, 16)); // top
        QCOMPARE(out.pixel(20, 48), old.pixel(7, 16));
        QCOMPARE(out.pixel(27, 50), old.pixel(8, 18)); // bottom
        QCOMPARE(out.pixel(23, 52), old.pixel(4, 20)); // front
        QCOMPARE(out.pixel(20, 63), old.pixel(7, 31));
        QCOMPARE(out.pixel(27, 52), old.pixel(0, 20)); // the sides swap places
        QCOMPARE(out.pixel(19, 52), old.pixel(8, 20));
        QCOMPARE(out.pixel(31, 60), old.pixel(12, 28)); // back
        // Left arm from the right arm.
        QCOMPARE(out.pixel(39, 48), old.pixel(44, 16));
        QCOMPARE(out.pixel(39, 52), old.pixel(44, 20));
        QCOMPARE(out.pixel(43, 52), old.pixel(40, 20));
        QCOMPARE(out.pixel(35, 52), old.pixel(48, 20));
        QCOMPARE(out.pixel(47, 52), old.pixel(52, 20));
        // The rest of the lower half stays empty.
        QCOMPARE(qAlpha(out.pixel(0, 48)), 0);
        QCOMPARE(qAlpha(out.pixel(60, 60)), 0);
    }
};

QTEST_MAIN(SkinCanvasTest)
#include "tst_skin_canvas.moc"
