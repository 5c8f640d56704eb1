#include "kit/ButtonSurface.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"

#include "KitTestHelpers.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// The colour in the middle of a freshly painted button without text.
QColor centreOf(QWidget& w)
{
    const QImage image = w.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class VokButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void mixColor_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("t");
        QTest::addColumn<QColor>("expected");
        const QColor a(10, 20, 30, 40);
        const QColor b(250, 120, 0, 255);
        QTest::newRow("t 0 is a") << a << b << 0.0 << a;
        QTest::newRow("t 1 is b") << a << b << 1.0 << b;
        QTest::newRow("halfway truncates") << QColor(0, 0, 0, 0) << QColor(255, 255, 255, 255) << 0.5
                                           << QColor(127, 127, 127, 127);
        QTest::newRow("downward truncates toward zero") << QColor(255, 255, 255) << QColor(0, 0, 0) << 0.5
                                                        << QColor(127, 127, 127);
        QTest::newRow("beyond 1 is invalid") << QColor(0, 0, 0) << QColor(200, 200, 200) << 2.0 << QColor();
    }

    void mixColor()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, t);
        QFETCH(QColor, expected);
        const QColor mixed = ::mixColor(a, b, t);
        QCOMPARE(mixed.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(mixed.rgba(), expected.rgba());
    }

    void palette_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("hoverFill");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("solid");
        const QColor accent(theme::defaultAccent);
        QTest::newRow("primary") << int(VokButton::Primary) << "#1d5bd6" << accent.lighter(115).name() << "#ffffff"
                                 << true;
        QTest::newRow("secondary") << int(VokButton::Secondary) << "#ffffff" << "#eaf0fb" << "#16202e" << false;
        QTest::newRow("unknown kind") << 42 << "#ffffff" << "#eaf0fb" << "#16202e" << false;
        QTest::newRow("ghost") << int(VokButton::Ghost) << "#000000" << "#eaf0fb" << "#47546b" << false;
        QTest::newRow("danger") << int(VokButton::Danger) << "#c5372c" << QColor("#C5372C").lighter(112).name()
                                << "#ffffff" << true;
        QTest::newRow("seg") << int(VokButton::Seg) << "#000000" << "#eaf0fb" << "#47546b" << true;
        QTest::newRow("segOn") << int(VokButton::SegOn) << "#dfe8f9" << "#d2def7" << accent.darker(165).name() << true;
        QTest::newRow("tabOn") << int(VokButton::TabOn) << "#dfe8f9" << "#d2def7" << accent.darker(165).name() << true;
    }

    void palette()
    {
        QFETCH(int, kind);
        QFETCH(QString, fill);
        QFETCH(QString, hoverFill);
        QFETCH(QString, text);
        QFETCH(bool, solid);
        const ButtonPalette p = buttonPalette(kind, true);
        QCOMPARE(p.fill.name(), fill);
        QCOMPARE(p.hoverFill.name(), hoverFill);
        QCOMPARE(p.text.name(), text);
        QCOMPARE(p.solid, solid);

        const ButtonPalette off = buttonPalette(kind, false);
        // A clear face stays clear, so an unusable entry does not look pressed; a filled one fades.
        const QRgb offFill = p.fill.alpha() == 0 ? p.fill.rgba() : ::mixColor(p.fill, QColor("#F2F6FD"), 0.72).rgba();
        QCOMPARE(off.fill.rgba(), offFill);
        QCOMPARE(off.hoverFill, off.fill);
        QCOMPARE(off.text.name(), QString("#97a3b8"));
        QCOMPARE(off.solid, solid);
    }

    void surfaceOutlinedAtRestFilledOnHover()
    {
        const auto paintSurface = [](bool solid, double hoverT, QRectF* painted) {
            QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            *painted = drawButtonSurface(&p, QRectF(0, 0, 40, 30), QColor("#336699"), 8, hoverT, 0, solid,
                                         QColor("#DCE5F4"));
            return image;
        };
        QRectF painted;
        const QImage outlinedRest = paintSurface(false, 0, &painted);
        QCOMPARE(painted, QRectF(0.5, 0.5, 39, 29));
        QCOMPARE(qAlpha(outlinedRest.pixel(20, 15)), 0);
        QVERIFY(qAlpha(outlinedRest.pixel(20, 0)) > 0);
        const QImage outlinedHover = paintSurface(false, 1, &painted);
        QCOMPARE(qAlpha(outlinedHover.pixel(20, 15)), 255);
        const QImage solidRest = paintSurface(true, 0, &painted);
        QCOMPARE(QColor(solidRest.pixel(20, 15)).name(), QString("#336699"));
    }

    void hoverAndPressReachTheirTargets()
    {
        VokButton button(QString(), VokButton::Primary, nullptr);
        button.resize(120, 36);
        button.show();
        sendPlainEvent(&button, QEvent::Enter);
        QTRY_COMPARE(button.hoverT(), 1.0);
        QTest::mousePress(&button, Qt::LeftButton);
        QTRY_COMPARE(button.pressT(), 1.0);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QTRY_COMPARE(button.pressT(), 0.0);
        sendPlainEvent(&button, QEvent::Leave);
        QTRY_COMPARE(button.hoverT(), 0.0);
    }

    void leaveEndsAPress()
    {
        VokButton button(QString(), VokButton::Secondary, nullptr);
        button.show();
        sendPlainEvent(&button, QEvent::Enter);
        QTest::mousePress(&button, Qt::LeftButton);
        QTRY_COMPARE(button.pressT(), 1.0);
        sendPlainEvent(&button, QEvent::Leave);
        QTRY_COMPARE(button.pressT(), 0.0);
        QTRY_COMPARE(button.hoverT(), 0.0);
    }

    void disabledStartsNothingButStillSettles()
    {
        VokButton button(QString(), VokButton::Primary, nullptr);
        button.show();
        button.setHoverT(0.7);
        button.setPressT(0.4);
        button.setEnabled(false);
        sendPlainEvent(&button, QEvent::Enter);
        QCOMPARE(button.hoverT(), 0.7); // no animation towards 1 was started
        sendPlainEvent(&button, QEvent::Leave);
        QTRY_COMPARE(button.hoverT(), 0.0);
        QTRY_COMPARE(button.pressT(), 0.0);
    }

    void clickStillWorks()
    {
        VokButton button("确定", VokButton::Primary, nullptr);
        button.show();
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void setKindToTheSameKindDoesNothing()
    {
        VokButton button(QString(), VokButton::Ghost, nullptr);
        button.setKind(VokButton::Ghost);
        QCOMPARE(button.kindT(), 1.0);
        button.setKind(VokButton::SegOn);
        QCOMPARE(button.kind(), int(VokButton::SegOn));
        QCOMPARE(button.kindT(), 0.0);
        QTRY_COMPARE(button.kindT(), 1.0);
    }

    // At kindT 0 the button shows the kind it fades from: white for Secondary,
    // the accent tint for SegOn.
    void kindFadeStartsFromTheVisibleKind()
    {
        VokButton early(QString(), VokButton::Secondary, nullptr);
        early.resize(100, 34);
        early.setKind(VokButton::SegOn);
        early.setKind(VokButton::Seg); // still in the first half of the fade
        QCOMPARE(early.kindT(), 0.0);
        QCOMPARE(centreOf(early).name(), QString("#ffffff"));

        VokButton late(QString(), VokButton::Secondary, nullptr);
        late.resize(100, 34);
        late.setKind(VokButton::SegOn);
        QTRY_VERIFY(late.kindT() > 0.5);
        late.setKind(VokButton::Seg);
        QCOMPARE(centreOf(late).name(), QString("#dfe8f9"));
    }

    void restingLooks()
    {
        VokButton primary(QString(), VokButton::Primary, nullptr);
        primary.resize(100, 34);
        QCOMPARE(centreOf(primary).name(), theme::accent().name());

        // An outlined button shows only its border at rest; the fill comes with the hover.
        VokButton secondary(QString(), VokButton::Secondary, nullptr);
        secondary.resize(100, 34);
        const QColor rest = centreOf(secondary);
        secondary.setHoverT(1);
        QVERIFY(centreOf(secondary) != rest);
        QCOMPARE(centreOf(secondary).name(), QColor("#EAF0FB").lighter(104).name());
    }

    void constructorSetsLookAndFeel()
    {
        VokButton button("开始", VokButton::Danger, nullptr);
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(button.testAttribute(Qt::WA_Hover));
        QCOMPARE(button.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(button.font().weight(), int(QFont::Bold));
        QCOMPARE(button.font().pointSize(), 14);
        QVERIFY(qAbs(button.font().letterSpacing() - 0.4) < 0.02); // stored in 1/64 px
    }
};

QTEST_MAIN(VokButtonTest)
#include "tst_vokbutton.moc"
