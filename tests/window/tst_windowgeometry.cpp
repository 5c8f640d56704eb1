#include "window/CardBackground.h"
#include "window/WindowGeometry.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace windowGeometry;

class TestWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void railPlacement_data();
    void railPlacement();
    void initialSizeIsCapped_data();
    void initialSizeIsCapped();
    void gripsLieOnTheCardEdge();
    void shadowRings();
    void splashDuration_data();
    void splashDuration();
    void backgroundRebuiltOnlyWhenItsKeyChanges();
    void backgroundCoversTheCardUnderAVeil();
    void unreadablePictureGivesThePlainCard();
};

void TestWindowGeometry::railPlacement_data()
{
    QTest::addColumn<QString>("tabPosition");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("left");

    QTest::newRow("top, wide") << "top" << 940 << false;
    QTest::newRow("top, narrow") << "top" << 939 << true;
    QTest::newRow("left, wide") << "left" << 1200 << true;
    QTest::newRow("Left is not left") << "Left" << 1200 << false;
    QTest::newRow("anything else, wide") << "bottom" << 1200 << false;
}

void TestWindowGeometry::railPlacement()
{
    QFETCH(QString, tabPosition);
    QFETCH(int, width);
    QFETCH(bool, left);
    QCOMPARE(railOnLeft(tabPosition, isNarrow(width)), left);
}

void TestWindowGeometry::initialSizeIsCapped_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("large screen") << QSize(2560, 1400) << QSize(1200, 780);
    QTest::newRow("small screen") << QSize(1280, 720) << QSize(1177, 662);
    QTest::newRow("no screen") << QSize(-1, -1) << QSize(1200, 780);
}

void TestWindowGeometry::initialSizeIsCapped()
{
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(initialSize(available), expected);
}

void TestWindowGeometry::gripsLieOnTheCardEdge()
{
    const QVector<Grip> normal = grips(QSize(1200, 780), shadowMargin(false));
    QCOMPARE(normal.size(), 8);
    QCOMPARE(normal.at(0).edges, 1);
    QCOMPARE(normal.at(0).rect, QRect(10, 10, 1180, 5));
    QCOMPARE(normal.at(1).rect, QRect(10, 765, 1180, 5));
    QCOMPARE(normal.at(3).rect, QRect(1185, 10, 5, 760));
    QCOMPARE(normal.at(7).edges, 10);
    QCOMPARE(normal.at(7).rect, QRect(1180, 760, 10, 10));

    const QVector<Grip> maximized = grips(QSize(1920, 1040), shadowMargin(true));
    QCOMPARE(maximized.at(0).rect, QRect(0, 0, 1920, 5));
    QCOMPARE(maximized.at(7).rect, QRect(1910, 1030, 10, 10));
    QCOMPARE(cornerRadius(true), 0);
    QCOMPARE(cornerRadius(false), 22);
}

void TestWindowGeometry::shadowRings()
{
    // Darkest next to the card, gone at the outside, nothing at strength 0.
    QCOMPARE(shadowRingAlpha(1, 1.0), 37);
    QCOMPARE(shadowRingAlpha(10, 1.0), 0);
    QCOMPARE(shadowRingAlpha(1, 0.0), 0);
    QVERIFY(shadowRingAlpha(2, 1.0) < shadowRingAlpha(1, 1.0));
}

void TestWindowGeometry::splashDuration_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("ms");

    QTest::newRow("unset") << QByteArray() << 1500;
    QTest::newRow("0") << QByteArray("0") << 1500;
    QTest::newRow("-5") << QByteArray("-5") << 1500;
    QTest::newRow("a word") << QByteArray("soon") << 1500;
    QTest::newRow("3000") << QByteArray("3000") << 3000;
    QTest::newRow("1") << QByteArray("1") << 1;
}

void TestWindowGeometry::splashDuration()
{
    QFETCH(QByteArray, value);
    QFETCH(int, ms);
    QCOMPARE(splashDurationMs(value), ms);
}

void TestWindowGeometry::backgroundRebuiltOnlyWhenItsKeyChanges()
{
    CardBackground background;
    CardBackground::Source source{QSize(400, 300), QString(), 55, QStringLiteral("#1d5bd6")};
    QVERIFY(background.rebuild(source, false));
    QCOMPARE(background.key(), QStringLiteral("400x300||55|1|#1d5bd6"));
    QVERIFY(!background.rebuild(source, false));
    QVERIFY(background.rebuild(source, true));
    source.dim = 60;
    QVERIFY(background.rebuild(source, false));
    source.cardSize = QSize(401, 300);
    QVERIFY(background.rebuild(source, false));
    // Without a picture the card is plain: nothing to hold.
    QVERIFY(background.image().isNull());
    QVERIFY(background.blurred().isNull());
}

void TestWindowGeometry::backgroundCoversTheCardUnderAVeil()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage picture(200, 50, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QVERIFY(picture.save(path));

    CardBackground background;
    QVERIFY(background.rebuild({QSize(100, 100), path, 0, QStringLiteral("#1d5bd6")}, false));
    QCOMPARE(background.image().size(), QSize(100, 100));
    QCOMPARE(background.blurred().size(), QSize(100, 100));
    // A black picture under a white veil of alpha 40 covers every corner of the card.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
        QCOMPARE(background.image().pixelColor(corner).red(), 40);
    QVERIFY(background.rebuild({QSize(100, 100), path, 100, QStringLiteral("#1d5bd6")}, false));
    QCOMPARE(background.image().pixelColor(50, 50).red(), 190);
}

void TestWindowGeometry::unreadablePictureGivesThePlainCard()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    CardBackground background;
    const CardBackground::Source source{QSize(120, 80), path, 55, QStringLiteral("#1d5bd6")};
    QVERIFY(background.rebuild(source, false));
    QVERIFY(background.image().isNull()); // the plain card
    // The key is taken all the same: the file is not read again until something changes.
    QVERIFY(!background.rebuild(source, false));
}

QTEST_GUILESS_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
