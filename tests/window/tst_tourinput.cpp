// The tours' scripted input on a small page of named widgets: what each
// function does to its widget, the one line it prints, and its not-found line.
#include "StderrCapture.h"

#include "kit/ToggleSwitch.h"
#include "kit/VokSlider.h"
#include "window/TourInput.h"

#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using Act = std::function<void(QWidget*)>;
Q_DECLARE_METATYPE(Act)

namespace {

// A page as the tours meet them: a search box, a version combo, a button, a
// switch and a slider, and at the bottom of a tall "settingsScroll" area a
// far-away label.
struct SamplePage
{
    QWidget root;
    QLineEdit* search = new QLineEdit;
    QComboBox* combo = new QComboBox;
    QPushButton* button = new QPushButton(QStringLiteral("开始"));
    ToggleSwitch* toggle = new ToggleSwitch(nullptr);
    VokSlider* slider = new VokSlider(nullptr);
    QScrollArea* scroll = new QScrollArea;
    QWidget* farAway = new QWidget;

    SamplePage()
    {
        search->setObjectName(QStringLiteral("modSearch"));
        combo->setObjectName(QStringLiteral("verCombo"));
        combo->addItems({QStringLiteral("1.20.4"), QStringLiteral("1.21"), QStringLiteral("26.3")});
        button->setObjectName(QStringLiteral("playGame"));
        toggle->setObjectName(QStringLiteral("toggleSimple"));
        slider->setObjectName(QStringLiteral("memory"));
        slider->setRange(512, 16384);
        slider->setValue(4096);
        scroll->setObjectName(QStringLiteral("settingsScroll"));
        auto* content = new QWidget;
        auto* contentLayout = new QVBoxLayout(content);
        auto* spacer = new QWidget;
        spacer->setFixedHeight(2000);
        farAway->setObjectName(QStringLiteral("accent8A4FD8"));
        farAway->setFixedHeight(30);
        contentLayout->addWidget(spacer);
        contentLayout->addWidget(farAway);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(300);
        auto* layout = new QVBoxLayout(&root);
        for (QWidget* widget : std::initializer_list<QWidget*>{search, combo, button, toggle, slider, scroll})
            layout->addWidget(widget);
        root.resize(600, 700);
        root.show();
        if (!QTest::qWaitForWindowExposed(&root))
            qWarning("the test window was not exposed");
    }
};

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

class TourInputTest : public QObject
{
    Q_OBJECT

private slots:
    void typeText_data();
    void typeText();
    void selectItem_data();
    void selectItem();
    void click();
    void toggleAlreadySetIsLeftAlone();
    void toggleThatDiffersIsClicked();
    void dragSlider_data();
    void dragSlider();
    void scrollTo();
    void notFound_data();
    void notFound();
};

void TourInputTest::typeText_data()
{
    QTest::addColumn<bool>("submit");
    QTest::newRow("typed") << false;
    QTest::newRow("submitted") << true;
}

void TourInputTest::typeText()
{
    QFETCH(bool, submit);
    SamplePage page;
    QSignalSpy returned(page.search, &QLineEdit::returnPressed);
    StderrCapture log;
    tourTypeText(&page.root, QStringLiteral("modSearch"), QStringLiteral("sodium"), submit);
    QCOMPARE(log.text(), QStringLiteral("[tour] 输入 modSearch = sodium\n"));
    QCOMPARE(page.search->text(), QStringLiteral("sodium"));
    QCOMPARE(returned.count(), submit ? 1 : 0);
    QCOMPARE(QCursor::pos(), centreOf(page.search));
}

void TourInputTest::selectItem_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("selected");
    QTest::newRow("in the list") << "26.3" << 2;
    QTest::newRow("not in the list") << "1.20.1-fabric-0.16.9" << 0;
    QTest::newRow("case differs") << "26.3 " << 0;
}

void TourInputTest::selectItem()
{
    QFETCH(QString, value);
    QFETCH(int, selected);
    SamplePage page;
    StderrCapture log;
    tourSelectItem(&page.root, QStringLiteral("verCombo"), value);
    // The line is printed whether or not an item matched.
    QCOMPARE(log.text(), QStringLiteral("[tour] 选择 verCombo = %1\n").arg(value));
    QCOMPARE(page.combo->currentIndex(), selected);
}

void TourInputTest::click()
{
    SamplePage page;
    QSignalSpy clicked(page.button, &QAbstractButton::clicked);
    StderrCapture log;
    tourClick(&page.root, QStringLiteral("playGame"));
    QCOMPARE(log.text(), QStringLiteral("[tour] 点击 playGame (enabled=1 visible=1)\n"));
    QCOMPARE(QCursor::pos(), centreOf(page.button));
    QVERIFY(clicked.wait(2000));

    page.button->setEnabled(false);
    StderrCapture second;
    tourClick(&page.root, QStringLiteral("playGame"));
    QCOMPARE(second.text(), QStringLiteral("[tour] 点击 playGame (enabled=0 visible=1)\n"));
}

void TourInputTest::toggleAlreadySetIsLeftAlone()
{
    SamplePage page;
    QVERIFY(!page.toggle->isChecked());
    const QPoint before(3, 4);
    QCursor::setPos(before);
    QSignalSpy toggled(page.toggle, &QAbstractButton::toggled);
    StderrCapture log;
    tourSetToggle(&page.root, QStringLiteral("toggleSimple"), false);
    QCOMPARE(log.text(), QStringLiteral("[tour] 开关 toggleSimple 已是 0\n"));
    QVERIFY(!toggled.wait(300));
    QCOMPARE(QCursor::pos(), before);
}

void TourInputTest::toggleThatDiffersIsClicked()
{
    SamplePage page;
    QSignalSpy toggled(page.toggle, &QAbstractButton::toggled);
    StderrCapture log;
    tourSetToggle(&page.root, QStringLiteral("toggleSimple"), true);
    QCOMPARE(log.text(), QStringLiteral("[tour] 开关 toggleSimple -> 1\n"));
    QCOMPARE(QCursor::pos(), centreOf(page.toggle));
    QVERIFY(toggled.wait(2000));
    QVERIFY(page.toggle->isChecked());
}

void TourInputTest::dragSlider_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("firstValues");
    QTest::addColumn<int>("last");
    QTest::newRow("up") << 8192 << QList<int>{4266, 4437, 4608} << 8192;
    QTest::newRow("down") << 1024 << QList<int>{3968, 3840, 3712} << 1024;
    // Beyond the range: each step is clamped by the slider.
    QTest::newRow("past the end") << 40960 << QList<int>{5632, 7168, 8704} << 16384;
}

void TourInputTest::dragSlider()
{
    QFETCH(int, target);
    QFETCH(QList<int>, firstValues);
    QFETCH(int, last);
    SamplePage page;
    QSignalSpy changed(page.slider, &VokSlider::valueChanged);
    StderrCapture log;
    tourDragSlider(&page.root, QStringLiteral("memory"), target, 0.05);
    QCOMPARE(log.text(), QStringLiteral("[tour] 滑块 memory 4096 -> %1\n").arg(target));
    QCOMPARE(QCursor::pos(), centreOf(page.slider));
    QTRY_COMPARE(page.slider->value(), last);
    QList<int> values;
    for (const QList<QVariant>& call : qAsConst(changed))
        values << call.first().toInt();
    QCOMPARE(values.mid(0, 3), firstValues);
    QCOMPARE(values.last(), last);
    // Integer steps of the whole way, so the 24th lands exactly on the target.
    if (target <= 16384) {
        QCOMPARE(values.size(), 24);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(values.at(i), 4096 + (target - 4096) * (i + 1) / 24);
    }
}

void TourInputTest::scrollTo()
{
    SamplePage page;
    QCOMPARE(page.scroll->verticalScrollBar()->value(), 0);
    StderrCapture log;
    tourScrollTo(&page.root, QStringLiteral("accent8A4FD8"));
    QCOMPARE(log.text(), QStringLiteral("[tour] 滚动到 accent8A4FD8\n"));
    QVERIFY(page.scroll->verticalScrollBar()->value() > 0);

    // Without the settings' scroll area nothing moves and nothing is printed.
    page.scroll->setObjectName(QStringLiteral("otherScroll"));
    page.scroll->verticalScrollBar()->setValue(0);
    StderrCapture quiet;
    tourScrollTo(&page.root, QStringLiteral("accent8A4FD8"));
    QVERIFY(quiet.text().isEmpty());
    QCOMPARE(page.scroll->verticalScrollBar()->value(), 0);
}

void TourInputTest::notFound_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("line");
    QTest::newRow("text") << Act([](QWidget* root) {
        tourTypeText(root, QStringLiteral("nope"), QStringLiteral("x"), true);
    }) << "[tour] 未找到输入框 nope\n";
    QTest::newRow("combo") << Act([](QWidget* root) {
        tourSelectItem(root, QStringLiteral("nope"), QStringLiteral("x"));
    }) << "";
    QTest::newRow("click") << Act([](QWidget* root) { tourClick(root, QStringLiteral("nope")); })
                           << "[tour] 未找到控件 nope\n";
    QTest::newRow("toggle") << Act([](QWidget* root) { tourSetToggle(root, QStringLiteral("nope"), true); })
                            << "[tour] 未找到开关 nope\n";
    QTest::newRow("slider") << Act([](QWidget* root) { tourDragSlider(root, QStringLiteral("nope"), 10); })
                            << "[tour] 未找到滑块 nope\n";
    QTest::newRow("scroll") << Act([](QWidget* root) { tourScrollTo(root, QStringLiteral("nope")); }) << "";
    // A widget of another kind under the name counts as missing.
    QTest::newRow("button named like the text box")
        << Act([](QWidget* root) { tourTypeText(root, QStringLiteral("playGame"), QStringLiteral("x"), false); })
        << "[tour] 未找到输入框 playGame\n";
}

void TourInputTest::notFound()
{
    QFETCH(Act, act);
    QFETCH(QString, line);
    SamplePage page;
    for (QWidget* root : {&page.root, static_cast<QWidget*>(nullptr)}) {
        StderrCapture log;
        act(root);
        QCOMPARE(log.text(), line);
    }
}

QTEST_MAIN(TourInputTest)
#include "tst_tourinput.moc"
