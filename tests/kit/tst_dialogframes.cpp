#include "kit/ToolDialog.h"
#include "kit/VokDialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void sendMouse(QWidget* w, QEvent::Type type, const QPointF& local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w->mapToGlobal(local.toPoint()), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses the left button at local, drags by delta and releases; returns how far the window moved.
QPoint drag(QWidget* w, const QPointF& local, const QPoint& delta)
{
    const QPoint before = w->pos();
    sendMouse(w, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    const QPoint global = w->mapToGlobal(local.toPoint()) + delta;
    QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    sendMouse(w, QEvent::MouseButtonRelease, w->mapFromGlobal(global), Qt::LeftButton, Qt::NoButton);
    return w->pos() - before;
}

// Waits until the entry motion of a freshly shown window has run out.
bool popInDone(QWidget* window)
{
    return QTest::qWaitFor([window] {
        return window->findChildren<QPropertyAnimation*>().isEmpty() && window->windowOpacity() == 1.0;
    });
}

// A card dialog as its subclasses build it.
class SampleDialog : public VokDialog
{
public:
    SampleDialog(int width, int height)
        : VokDialog(nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 18, 20, 18);
        layout->addWidget(new QLabel("账户"));
        if (width > 0)
            setContentSize(width, height);
    }
};

} // namespace

class DialogFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void contentSizeAddsTheShadowBand()
    {
        SampleDialog dialog(640, 500);
        QCOMPARE(dialog.size(), QSize(668, 528));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    }

    // The texts win: a designed size too small for its layout grows instead of squeezing
    // widgets over each other, also when content appears later; it stays fixed.
    void contentThatNeedsMoreRoomGrowsTheDialog()
    {
        SampleDialog dialog(300, 60);
        dialog.show();
        auto* tall = new QWidget(&dialog);
        tall->setMinimumSize(400, 200);
        dialog.layout()->addWidget(tall);
        QTRY_VERIFY(dialog.width() >= 400 + 2 * (20 + dialog.shadowMargin()));
        QTRY_VERIFY(tall->height() >= 200);
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const QLabel* label = dialog.findChild<QLabel*>();
        QVERIFY(label->geometry().bottom() < tall->geometry().top());
    }

    void layoutMarginsWidenOnce()
    {
        SampleDialog dialog(468, 236);
        dialog.show();
        QCOMPARE(dialog.layout()->contentsMargins(), QMargins(34, 32, 34, 32));
        dialog.hide();
        dialog.show();
        QCOMPARE(dialog.layout()->contentsMargins(), QMargins(34, 32, 34, 32));
    }

    void resizableLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("default content size") << 0 << 0 << QSize(560, 420);
        QTest::newRow("large content") << 1200 << 900 << QSize(600, 450);
        QTest::newRow("small content") << 468 << 236 << QSize(560, 420);
    }

    void resizableLimits()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, minimum);
        SampleDialog dialog(width, height);
        dialog.setResizable(true);
        QCOMPARE(dialog.minimumSize(), minimum);
        QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    void gripFollowsTheCorner()
    {
        SampleDialog dialog(1060, 720);
        dialog.setResizable(true);
        dialog.show();
        auto* grip = dialog.findChild<QSizeGrip*>();
        QVERIFY(grip && grip->isVisible());
        QCOMPARE(grip->toolTip(), QString("拖动这里调整窗口大小"));
        dialog.resize(900, 700);
        QCOMPARE(grip->pos(), QPoint(900 - 14 - 20, 700 - 14 - 20));
        dialog.setResizable(false);
        QVERIFY(!grip->isVisible());
        QCOMPARE(dialog.minimumSize(), QSize(560, 420)); // the limits set before stay
    }

    void cardAndShadowArePainted()
    {
        SampleDialog dialog(300, 200);
        const QImage image = dialog.grab().toImage();
        QCOMPARE(image.pixelColor(164, 114).name(), QString("#ffffff")); // inside the card
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);                     // outside the shadow
        const int below = image.pixelColor(164, 228 - 8).alpha();        // under the card
        const int above = image.pixelColor(164, 8).alpha();              // over it
        QVERIFY2(below > above, qPrintable(QString("%1 <= %2").arg(below).arg(above)));
    }

    void vokDialogDragsAnywhereOnTheCard()
    {
        SampleDialog dialog(400, 300);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(popInDone(&dialog));
        QCOMPARE(drag(&dialog, QPointF(200, 250), QPoint(30, 20)), QPoint(30, 20));
        QCOMPARE(drag(&dialog, QPointF(200, 250), QPoint(0, 0)), QPoint(0, 0));
    }

    void toolDialogBuildsItsCard()
    {
        ToolDialog dialog("皮肤库", nullptr);
        QCOMPARE(dialog.size(), QSize(900, 620));
        QCOMPARE(dialog.minimumSize(), QSize(780, 540));
        QVERIFY(!dialog.isModal());
        QVERIFY(dialog.body());
        QVERIFY(dialog.findChild<QFrame*>("toolCard"));
        auto* title = dialog.findChild<QLabel*>();
        QCOMPARE(title->text(), QString("皮肤库"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
    }

    void toolDialogDragsByItsTopBand_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("drags");
        QTest::newRow("59.4 rounds below 60") << 59.4 << true;
        QTest::newRow("59.6 rounds to 60") << 59.6 << false;
        QTest::newRow("body") << 300.0 << false;
    }

    void toolDialogDragsByItsTopBand()
    {
        QFETCH(double, y);
        QFETCH(bool, drags);
        ToolDialog dialog("工具", nullptr);
        dialog.show();
        QVERIFY(popInDone(&dialog));
        const QPoint moved = drag(&dialog, QPointF(400, y), QPoint(25, 15));
        QCOMPARE(moved, drags ? QPoint(25, 15) : QPoint(0, 0));
    }

    void closeButtonRejects()
    {
        ToolDialog dialog("运行日志", nullptr);
        QPushButton* close = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->text() == QString("✕"))
                close = b;
        }
        QVERIFY(close);
        QTimer::singleShot(0, close, &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    void placement_data()
    {
        QTest::addColumn<QSize>("parentSize");
        QTest::addColumn<bool>("onParent");
        QTest::newRow("parent only 20 px taller") << QSize(400, 320) << false;
        QTest::newRow("parent large enough") << QSize(500, 400) << true;
        QTest::newRow("parent narrower") << QSize(410, 500) << false;
    }

    void placement()
    {
        QFETCH(QSize, parentSize);
        QFETCH(bool, onParent);
        QWidget owner;
        owner.setGeometry(QRect(QPoint(40, 30), parentSize));
        owner.show();
        ToolDialog dialog("工具", &owner);
        dialog.setMinimumSize(300, 200); // small enough for the offscreen screen
        dialog.resize(400, 300);
        dialog.show();
        QVERIFY(popInDone(&dialog));
        const QRect area = dialog.screen()->availableGeometry();
        const QRect reference = onParent ? owner.frameGeometry() : area;
        const QRect frame = dialog.frameGeometry();
        QCOMPARE(frame.left(), (reference.left() + reference.right()) / 2 - frame.width() / 2);
        QCOMPARE(frame.top(), (reference.top() + reference.bottom()) / 2 - frame.height() / 2);

        // Shown again, it stays where it was left and does not pop in again.
        dialog.move(frame.topLeft() + QPoint(15, 5));
        dialog.hide();
        dialog.show();
        QCOMPARE(dialog.pos(), frame.topLeft() + QPoint(15, 5));
    }

    void placedDialogKeepsItsPlace()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        ToolDialog dialog("工具", nullptr);
        dialog.setMinimumSize(300, 200);
        dialog.resize(300, 200);
        // An opener's place is kept as long as it lies on the screen.
        dialog.move(area.topLeft() + QPoint(30, 20));
        dialog.show();
        QVERIFY(popInDone(&dialog));
        QCOMPARE(dialog.pos(), area.topLeft() + QPoint(30, 20));

        // Past the screen's edge it is brought back 8 px inside.
        ToolDialog outside("工具", nullptr);
        outside.setMinimumSize(300, 200);
        outside.resize(300, 200);
        outside.move(area.right() - 100, area.top() - 50);
        outside.show();
        QVERIFY(popInDone(&outside));
        QCOMPARE(outside.frameGeometry().topLeft(), QPoint(area.right() - 300 - 8, area.top() + 8));
    }

    void tallDialogSitsBelowTheTop()
    {
        ToolDialog dialog("工具", nullptr);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        dialog.resize(900, area.height() + 40);
        dialog.show();
        QVERIFY(popInDone(&dialog));
        QCOMPARE(dialog.frameGeometry().top(), area.top() + 8);
    }
};

QTEST_MAIN(DialogFramesTest)
#include "tst_dialogframes.moc"
