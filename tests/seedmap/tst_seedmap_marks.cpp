/*
 * Drives the tools page of the seed map to check how map marks are added, listed, ticked off,
 * deleted and saved, and which teleport command is copied for them. A test fills
 * Config::instance().mapMarks where it needs marks, builds a Fixture, acts through widgets, page
 * methods or canvas signals, and compares the stored list, the rows, the canvas and the saved
 * file. The stored list mixes seeds and dimensions, while rows and canvas hold the current view's
 * marks, so the two number them differently. Config outlives a single test, so it is emptied
 * before each one.
 */
#include "BoxAnswers.h"
#include "PageFixture.h"
#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/VokButton.h"
#include "kit/VokCheck.h"
#include "seedmap/MapCanvas.h"
#include "seedmap/PointSamplers.h"
#include "seedmap/ToolsPage.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

constexpr quint64 kSeed = 114514; // the page's default seed

// The defaults describe an open mark in the overworld of the page's own seed, so a test spells out
// only what sets a mark apart, such as dimension -1 or another seed.
MapMark mark(const QString& name, int x, int z, int dim = 0, quint64 seed = kSeed, bool done = false)
{
    MapMark m;
    m.name = name;
    m.x = x;
    m.z = z;
    m.dim = dim;
    m.seed = seed;
    m.done = done;
    return m;
}

// The rows of "我的标记", top to bottom.
QList<QWidget*> markRows(const ToolsPage& page)
{
    QList<QWidget*> rows;
    for (int i = 0; i < page.marksList->count(); ++i) {
        QWidget* row = page.marksList->itemAt(i)->widget();
        // widget() is null for layout items such as a stretch, and a widget without a check box is
        // no mark row. Both are left out, so positions in the result match the indices that
        // toggleMark() and deleteMark() take.
        if (row && row->findChild<VokCheck*>())
            rows << row;
    }
    return rows;
}

QLabel* rowLabel(QWidget* row)
{
    return row->findChild<QLabel*>();
}

// Null when no button carries exactly this text. The tests click the result directly, so the text
// passed must be the button's full caption.
QPushButton* rowButton(QWidget* row, const QString& text)
{
    for (QPushButton* button : row->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QStringList rowTexts(const ToolsPage& page)
{
    QStringList texts;
    for (QWidget* row : markRows(page))
        texts << rowLabel(row)->text();
    return texts;
}

// The names in canvas order. Comparing them with rowTexts() shows that an index means the same
// mark on the map and in the list.
QStringList canvasNames(const ToolsPage& page)
{
    QStringList names;
    for (const MapMark& m : page.canvas->marks)
        names << m.name;
    return names;
}

// Unlike canvasNames(), this covers the marks of all seeds and dimensions, in the order they are
// stored.
QStringList storedNames()
{
    QStringList names;
    for (const MapMark& m : Config::instance().mapMarks)
        names << m.name;
    return names;
}

// The marks as "config.json" holds them now.
QJsonArray savedMarks()
{
    QFile file(configPath());
    // A file that does not exist gives the same empty array as a file without marks. Tests that
    // must prove nothing was written therefore ask QFile::exists() instead.
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray();
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("mapMarks")).toArray();
}

QStringList toastTexts(const QWidget& host)
{
    QStringList texts;
    for (const QWidget* card : host.findChildren<QWidget*>(QStringLiteral("toastCard"))) {
        for (const QLabel* label : card->findChildren<QLabel*>())
            texts << label->text();
    }
    return texts;
}

// Answers the name dialog with a fixed text and notes what it was asked.
struct NameAnswer
{
    explicit NameAnswer(const QString& answer, bool accepted = true) : text(answer), accept(accepted) {}

    QString text;
    bool accept = true;
    int asked = 0;
    QString title;
    QString prompt;
    QString initial;

    void useOn(ToolsPage& page)
    {
        // The callback keeps a pointer to this object, so the object has to stay alive for as long
        // as the page may ask for a name.
        page.setNameAsker([this](QWidget*, const QString& t, const QString& p, const QString& i, bool* ok) {
            ++asked;
            title = t;
            prompt = p;
            initial = i;
            *ok = accept;
            // A cancelled dialog yields a null string with ok false, as QInputDialog::getText()
            // does, so the page has to go by ok to tell it from an accepted empty text.
            return accept ? text : QString();
        });
    }
};

// A height source that answers one height, or fails.
ToolsPage::HeightSource fixedHeight(bool ok, float height)
{
    // Both values are captured by copy, since the source is called long after this function has
    // returned.
    return [ok, height](quint64, int, int, int, int, int n, QVector<float>* heights, QVector<int>* biomes) {
        if (!ok)
            return false;
        // fill() with a size also resizes, so the vectors end up with n * n entries whatever they
        // held before. A failing source leaves them untouched.
        heights->fill(height, n * n);
        biomes->fill(1, n * n);
        return true;
    };
}

} // namespace

class SeedMapMarksTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dataRoot;
    // Held by pointer so that each test can drop its folder and get a new one, while the data root
    // above serves the whole run.
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    void initTestCase()
    {
        Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
        worldgen::setDataRoot(m_dataRoot.path());
    }

    // Each test keeps its settings in a configuration folder of its own.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path()));
        // The singleton survives from test to test. Assigning a fresh Config drops the marks the
        // previous test left in memory, which a new folder alone would not do.
        Config::instance() = Config();
    }

    // Destroying the QTemporaryDir deletes the folder together with any config.json the test
    // wrote.
    void cleanup() { m_home.reset(); }

    void addingNamesTheMark_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("name"); // empty: nothing added
        // Marks "a" and "b" share the page's seed and dimension, so the next one is number 3,
        // although five marks are stored.
        QTest::newRow("blank: counted in this seed and dimension") << "   " << true << "标记 3";
        QTest::newRow("trimmed") << "  营地 " << true << "营地";
        // The answer holds a usable text on purpose: the refusal alone must keep the mark from
        // being added.
        QTest::newRow("cancelled") << "营地" << false << "";
    }

    void addingNamesTheMark()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accept);
        QFETCH(QString, name);
        // Two marks of this seed and dimension; others of the nether and of another seed do not count.
        Config::instance().mapMarks = {mark("a", 1, 1), mark("n", 2, 2, -1), mark("b", 3, 3), mark("o", 4, 4, 0, 7),
                                       mark("p", 5, 5, 0, 7)};
        Fixture f;
        SETTLE(f);
        NameAnswer ask(answer, accept);
        ask.useOn(*f.page);
        f.page->addMarkAt(-300, 45);
        QCOMPARE(ask.asked, 1);
        QCOMPARE(ask.title, QStringLiteral("添加标记"));
        QCOMPARE(ask.prompt, QStringLiteral("给这个标记起个名字（位置 -300, 45）："));
        QCOMPARE(ask.initial, QStringLiteral("标记 3"));
        if (name.isEmpty()) {
            QCOMPARE(Config::instance().mapMarks.size(), 5);
            // The folder is new and the five marks were put into memory only, so a file here could
            // only come from a save.
            QVERIFY(!QFile::exists(configPath()));
            return;
        }
        const MapMark added = Config::instance().mapMarks.last();
        QCOMPARE(added.name, name);
        QCOMPARE(QPoint(added.x, added.z), QPoint(-300, 45));
        QCOMPARE(added.dim, 0);
        QCOMPARE(added.seed, kSeed);
        QVERIFY(!added.done && added.note.isEmpty());
        // Rows follow the stored order with foreign marks left out, so the new mark, appended to
        // the stored list, also comes last here.
        QCOMPARE(rowTexts(*f.page), (QStringList{"a  (1, 1)", "b  (3, 3)", name + "  (-300, 45)"}));
        QCOMPARE(canvasNames(*f.page), (QStringList{"a", "b", name}));
        QCOMPARE(f.page->hintLabel->text(), QStringLiteral("已记下「%1」，位置在 (-300, 45)").arg(name));
        const QJsonArray saved = savedMarks();
        // All six marks are saved, including the three that the current view does not show.
        QCOMPARE(saved.size(), 6);
        QCOMPARE(saved.last().toObject().value(QStringLiteral("name")).toString(), name);
    }

    void addButtonUsesTheLastHoveredPoint()
    {
        Fixture f;
        SETTLE(f);
        NameAnswer ask(QStringLiteral("点"));
        ask.useOn(*f.page);
        QVERIFY(f.page->addMarkButton->isEnabled());
        f.page->addMarkButton->click(); // nothing hovered or looked up yet: the origin
        emit f.page->canvas->hovered(50, -60);
        f.page->addMarkButton->click();
        // Two marks may share a name; nothing is merged or renumbered when the user types the same
        // text twice.
        QCOMPARE(rowTexts(*f.page), (QStringList{"点  (0, 0)", "点  (50, -60)"}));
    }

    void rightClickAddsAMarkThatOutlivesThePage()
    {
        Fixture f;
        SETTLE(f);
        f.page->resize(1000, 700);
        f.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
        // Showing the page can give the canvas another size, and worldAt() depends on that size.
        // The click position is therefore worked out after the page has settled again.
        SETTLE(f);
        // The real name dialog, answered by its "确定".
        BoxAnswers answers({QStringLiteral("确定")});
        const QPoint at(f.page->canvas->width() / 2 + 40, f.page->canvas->height() / 2);
        // Taken before the click, so that the row read back later can be checked against the place
        // that was under the pointer.
        const QPoint world = f.page->canvas->worldAt(at);
        QTest::mouseClick(f.page->canvas, Qt::RightButton, Qt::NoModifier, at);
        QCOMPARE(answers.unanswered, 0);
        // Confirming without typing accepts the suggested name, and the first mark of an empty
        // view is number 1.
        QCOMPARE(storedNames(), QStringList{"标记 1"});

        // The next start reads the file back and the page shows the mark again.
        f.page.reset();
        // Emptied before load(), so a mark found afterwards can only have come from the file.
        Config::instance() = Config();
        Config::instance().load();
        Fixture again;
        SETTLE(again);
        QCOMPARE(rowTexts(*again.page), QStringList{QStringLiteral("标记 1  (%1, %2)").arg(world.x()).arg(world.y())});
        QCOMPARE(again.page->canvas->marks.size(), 1);
    }

    void switchingTheDimensionSwapsTheMarks()
    {
        Config::instance().mapMarks = {mark("地面", 10, 10), mark("地狱", 20, 20, -1)};
        Fixture f;
        SETTLE(f);
        QCOMPARE(rowTexts(*f.page), QStringList{"地面  (10, 10)"});
        // isVisibleTo() tells whether the label would show if the page did, so it also works for a
        // page that was never put on screen, where isVisible() is false.
        QVERIFY(!f.page->marksEmptyLabel->isVisibleTo(f.page.get()));
        QCOMPARE(canvasNames(*f.page), QStringList{"地面"});
        // Button 1 stands for dimension -1, the nether, and button 2 for dimension 1, the end.
        RENDER_AFTER(f, f.page->dimButtons.at(1)->click());
        QCOMPARE(rowTexts(*f.page), QStringList{"地狱  (20, 20)"});
        QCOMPARE(canvasNames(*f.page), QStringList{"地狱"});
        RENDER_AFTER(f, f.page->dimButtons.at(2)->click());
        QVERIFY(markRows(*f.page).isEmpty());
        QVERIFY(f.page->canvas->marks.isEmpty());
        QVERIFY(!f.page->marksScroll->isVisibleTo(f.page.get()));
        QVERIFY(f.page->marksEmptyLabel->isVisibleTo(f.page.get()));
        QCOMPARE(f.page->marksEmptyLabel->text(), QStringLiteral("还没有标记 · 在地图上右键添加"));
    }

    void deletingTheFirstReindexesTheRest()
    {
        // In the view "one", "two" and "three" have the indices 0, 1 and 2, but they are stored at
        // 0, 2 and 3. Deleting by view index must skip the mark of the other seed.
        Config::instance().mapMarks = {mark("one", 1, 1), mark("other seed", 9, 9, 0, 7), mark("two", 2, 2),
                                       mark("three", 3, 3)};
        Fixture f;
        SETTLE(f);
        rowButton(markRows(*f.page).first(), QStringLiteral("×"))->click();
        QCOMPARE(rowTexts(*f.page), (QStringList{"two  (2, 2)", "three  (3, 3)"}));
        QCOMPARE(canvasNames(*f.page), (QStringList{"two", "three"}));
        QCOMPARE(storedNames(), (QStringList{"other seed", "two", "three"}));
        QCOMPARE(savedMarks().size(), 3);

        // Index 0 now names the former second mark, on the map as in the list.
        emit f.page->canvas->markClicked(0);
        QVERIFY(Config::instance().mapMarks.at(1).done);
        // A stale or negative index does nothing.
        f.page->deleteMark(2);
        f.page->deleteMark(-1);
        f.page->toggleMark(5);
        // The view has only the indices 0 and 1 left, yet 2 is still a valid position in the
        // stored list, where "three" sits. Mixing up the two numberings would have deleted it.
        QCOMPARE(storedNames(), (QStringList{"other seed", "two", "three"}));
        QVERIFY(!Config::instance().mapMarks.at(2).done);
    }

    void checkBoxAndFlagBothFlipDone()
    {
        Config::instance().mapMarks = {mark("矿洞", 7, 8)};
        Fixture f;
        SETTLE(f);
        QLabel* label = rowLabel(markRows(*f.page).first());
        QVERIFY(label->styleSheet().contains(QStringLiteral("#16202E")));
        QCOMPARE(label->toolTip(), QStringLiteral("待探索"));

        markRows(*f.page).first()->findChild<VokCheck*>()->click();
        QVERIFY(Config::instance().mapMarks.first().done);
        QVERIFY(savedMarks().first().toObject().value(QStringLiteral("done")).toBool());
        // The row is fetched anew after the click, and the label taken before it is not used
        // again, because updating the list may replace its widgets.
        QWidget* row = markRows(*f.page).first();
        QVERIFY(row->findChild<VokCheck*>()->isChecked());
        QVERIFY(rowLabel(row)->styleSheet().contains(QStringLiteral("#77849B")));
        QCOMPARE(rowLabel(row)->toolTip(), QStringLiteral("已完成"));
        QVERIFY(f.page->canvas->marks.first().done);

        // A click on the flag goes through the same index as the row and turns the mark back to
        // open, so list and map undo each other's change.
        emit f.page->canvas->markClicked(0);
        QVERIFY(!Config::instance().mapMarks.first().done);
        QCOMPARE(rowLabel(markRows(*f.page).first())->toolTip(), QStringLiteral("待探索"));
        QVERIFY(!markRows(*f.page).first()->findChild<VokCheck*>()->isChecked());
    }

    void namesAreNeverMarkup()
    {
        Fixture f;
        SETTLE(f);
        NameAnswer ask(QStringLiteral("<b>x</b>"));
        ask.useOn(*f.page);
        f.page->addMarkAt(1, 2);
        QLabel* label = rowLabel(markRows(*f.page).first());
        // text() returns the same string whether or not a label renders it as rich text, so the
        // format has to be checked as well. QLabel's default, AutoText, would show a bold x.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>x</b>  (1, 2)"));
        QCOMPARE(f.page->hintLabel->textFormat(), Qt::PlainText);
        QCOMPARE(f.page->hintLabel->text(), QStringLiteral("已记下「<b>x</b>」，位置在 (1, 2)"));
    }

    void teleportCommand_data()
    {
        QTest::addColumn<int>("dimension"); // index of the dimension button
        QTest::addColumn<bool>("measured");
        QTest::addColumn<float>("height");
        QTest::addColumn<QString>("command");
        // The height gains two blocks and loses its fraction: 71.9 leads to 73.
        QTest::newRow("overworld") << 0 << true << 71.9f << "/tp @s 30 73 -40";
        // 400 plus two would be 402, which is held at 318. The next row is held at the lower bound
        // in the same way, -60 instead of -98.
        QTest::newRow("overworld above the top") << 0 << true << 400.0f << "/tp @s 30 318 -40";
        QTest::newRow("overworld below the bottom") << 0 << true << -100.0f << "/tp @s 30 -60 -40";
        // When the source fails, its height is ignored and a fixed one per dimension is used: 80
        // here, 64 in the nether and 70 in the end.
        QTest::newRow("overworld without a height") << 0 << false << 0.0f << "/tp @s 30 80 -40";
        QTest::newRow("nether without a height")
            << 1 << false << 0.0f << "/execute in minecraft:the_nether run tp @s 30 64 -40";
        QTest::newRow("end above the top") << 2 << true << 200.0f << "/execute in minecraft:the_end run tp @s 30 126 -40";
        QTest::newRow("end without a height") << 2 << false << 0.0f << "/execute in minecraft:the_end run tp @s 30 70 -40";
    }

    void teleportCommand()
    {
        QFETCH(int, dimension);
        QFETCH(bool, measured);
        QFETCH(float, height);
        QFETCH(QString, command);
        // Translates the button's index into the dimension number a mark stores: 0, 1, 2 become 0,
        // -1, 1.
        const int dims[] = {0, -1, 1};
        Config::instance().mapMarks = {mark("here", 30, -40, dims[dimension])};
        Fixture f;
        SETTLE(f);
        if (dimension != 0)
            RENDER_AFTER(f, f.page->dimButtons.at(dimension)->click());
        f.page->setHeightSource(fixedHeight(measured, height));
        rowButton(markRows(*f.page).first(), QStringLiteral("tp"))->click();
        // The clipboard keeps its text from one data row to the next. No two rows expect the same
        // command, so a leftover cannot pass for a fresh copy.
        QCOMPARE(QGuiApplication::clipboard()->text(), command);
        QCOMPARE(f.page->hintLabel->text(), QStringLiteral("传送指令已复制：%1（粘到游戏里回车就能用）").arg(command));
    }

    void netherCommandStandsAboveTheNetherHeight()
    {
        // The layer's own nether height (32) for every point, two blocks added.
        Config::instance().mapMarks = {mark("堡垒", -120, 88, -1)};
        Fixture f;
        SETTLE(f);
        RENDER_AFTER(f, f.page->dimButtons.at(1)->click());
        f.page->copyMarkTp(0);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("/execute in minecraft:the_nether run tp @s -120 34 88"));
        f.page->copyMarkTp(1); // no such mark: nothing copied
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("/execute in minecraft:the_nether run tp @s -120 34 88"));
    }

    void sampleMarksJoinThePlayersMarks()
    {
        Config::instance().mapMarks = {mark("我的", 5, 5, 0, 7)};
        qputenv("DOSK_MARK_TEST", "");
        Fixture f;
        // The variable is set only while the page is built, so pages of later tests start without
        // the samples. An empty value is enough to switch them on.
        qunsetenv("DOSK_MARK_TEST");
        SETTLE(f);
        // The samples are appended behind the player's own mark. That one belongs to seed 7, so it
        // stays stored but is missing from the rows.
        QCOMPARE(storedNames(), (QStringList{"我的", "村庄补给", "要塞入口", "钻石矿点"}));
        QCOMPARE(rowTexts(*f.page),
                 (QStringList{"村庄补给  (160, -120)", "要塞入口  (-240, 90)", "钻石矿点  (320, 200)"}));
        QVERIFY(Config::instance().mapMarks.at(2).done);
        QVERIFY(!QFile::exists(configPath())); // saved with the next change only
    }

    void failedSaveIsSaidAndKeepsTheMark()
    {
        // The configuration file cannot be written (a folder stands in its place; the tests may run as root).
        QVERIFY(QDir().mkpath(configPath()));
        Fixture f;
        SETTLE(f);
        NameAnswer ask(QStringLiteral("营地"));
        ask.useOn(*f.page);
        // The success message must not appear after a failed save, so the hint is remembered here
        // and compared after the attempt.
        const QString hint = f.page->hintLabel->text();
        f.page->addMarkAt(3, 4);
        QVERIFY(toastTexts(*f.page).contains(QStringLiteral("标记没有保存：无法写入 config.json")));
        QCOMPARE(f.page->hintLabel->text(), hint);
        QCOMPARE(rowTexts(*f.page), QStringList{"营地  (3, 4)"});
        QCOMPARE(storedNames(), QStringList{"营地"});
    }
};

// Supplies main() with a QApplication, which the widgets and the clipboard need. The moc file
// follows because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(SeedMapMarksTest)
#include "tst_seedmap_marks.moc"
