/*
 * Checks the map view of the tools page: rendering, the tile cache, the structure list, seed
 * input, coordinate lookup, hover texts and the panel shown while world data is absent. The page
 * renders through a fake that counts calls, records the last request and can hold a render open,
 * so timing is controlled rather than guessed. An input changes the view, a timer bundles changes
 * into one render, and its tiles and structures then reach the canvas, list and hint line. Most
 * tests let the first render settle, note the counters and view serial, act, and compare the
 * difference.
 */
#include "KeptRelease.h"
#include "PageFixture.h"
#include "app/Endpoints.h"
#include "kit/BusyRow.h"
#include "kit/ToolTable.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "seedmap/MapCanvas.h"
#include "seedmap/PointSamplers.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/StructureFinderDialog.h"
#include "seedmap/ToolsPage.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Structure rows are the push buttons in the list. The cast yields null for a stretch, a note or
// the busy row, so those are passed over.
QList<QPushButton*> structureRows(const ToolsPage& page)
{
    QList<QPushButton*> rows;
    for (int i = 0; i < page.structList->count(); ++i) {
        if (auto* row = qobject_cast<QPushButton*>(page.structList->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}

// Notes are the plain labels in the same list: the text for an empty result and the one that
// counts what was left out.
QStringList structureNotes(const ToolsPage& page)
{
    QStringList notes;
    for (int i = 0; i < page.structList->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(page.structList->itemAt(i)->widget()))
            notes << label->text();
    }
    return notes;
}

// The name the layer gives the biome at (x, z) of the page's current view, set up afresh.
QString biomeThere(const ToolsPage& page, int x, int z)
{
    return SeedMap::biomeName(SeedMap::biomeAt(page.seed, page.mc, page.dim, x, z));
}

// Both fields are filled before the click, because the lookup reads them together.
void typeLookup(ToolsPage& page, const QString& x, const QString& z)
{
    page.xEdit->setText(x);
    page.zEdit->setText(z);
    page.locateButton->click();
}

QList<StructureHit> villages(int count)
{
    QList<StructureHit> hits;
    // Each village lies farther from the origin than the one before: the first at (16, 0), the
    // 200th at (3200, -1592). Sorted by distance, they keep the order of i.
    for (int i = 0; i < count; ++i)
        hits.append({5, 16 * (i + 1), -8 * i});
    return hits;
}

} // namespace

class SeedMapPageTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dataRoot;

private slots:
    void initTestCase()
    {
        // Nothing here reaches a real host, and no release data is found unless a test keeps some.
        Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
        worldgen::setDataRoot(m_dataRoot.path());
    }

    // The cases sit on either side of the limit: 200 hits fit without a note, and with 201 the
    // note reports the one left out.
    void structureListStopsAt200Rows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("none") << 0 << 0
                              << QStringList{"这一片暂时没扫到结构。拖地图换个位置、滚轮缩小看大范围，或者换个种子试试。"};
        QTest::newRow("200") << 200 << 200 << QStringList();
        QTest::newRow("201") << 201 << 200
                             << QStringList{"视野里还有 1 个结构没列出来，缩小地图或拖到别处再看。"};
    }

    void structureListStopsAt200Rows()
    {
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(QStringList, notes);
        Fixture f;
        // The nearest first: the list is handed over farthest first.
        QList<StructureHit> hits = villages(count);
        // Handing over the reverse order makes the page do the sorting. If it merely cut the list
        // at 200, the 201 case would lose the nearest village instead of the farthest.
        std::reverse(hits.begin(), hits.end());
        // The result is written straight into the canvas and the list filled by hand, so no render
        // is needed. The centre must be set too, since distances are measured from it.
        f.page->canvas->map.structures = hits;
        f.page->canvas->map.centreX = 0;
        f.page->canvas->map.centreZ = 0;
        f.page->populateStructures();
        const QList<QPushButton*> shown = structureRows(*f.page);
        QCOMPARE(shown.size(), rows);
        QCOMPARE(structureNotes(*f.page), notes);
        if (rows > 0) {
            QCOMPARE(shown.first()->text(), QStringLiteral("● 村庄  (16, 0)"));
            // The 200th nearest hit is the last row in both full cases, so with 201 hits it is the
            // village at (3216, -1600) that drops out.
            QCOMPARE(shown.last()->text(), QStringLiteral("● 村庄  (3200, -1592)"));
        }
        // The closing stretch stays last.
        QVERIFY(f.page->structList->itemAt(f.page->structList->count() - 1)->spacerItem());
    }

    void renderShowsTilesStructuresAndHint()
    {
        Fixture f;
        // Set before the page settles, so that the first render already delivers them. The farther
        // one comes first, while the list below must start with the nearer one.
        f.fake->setStructures({{5, 400, 0}, {1, 40, 40}});
        SETTLE(f);
        const SeedMap::RenderRequest r = f.fake->lastRequest();
        QCOMPARE(r.seed, quint64(114514));
        QCOMPARE(r.dim, 0);
        // The cache has to carry the key of the request that filled it, or later renders could not
        // tell whether its tiles still apply.
        QCOMPARE(r.key(), f.page->tileCache.key());
        QCOMPARE(f.page->tileCache.size(), 4);
        QCOMPARE(f.page->canvas->map.structures.size(), 2);
        QCOMPARE(f.page->canvas->image.pixel(0, 0), kTileColour);
        // 1.16.5's overworld is our own approximation, and the status line says so.
        QCOMPARE(f.page->hintLabel->text(), QStringLiteral("种子 114514（主世界），每像素 4 格，视野内 2 个结构"
                                                           "　·　1.18 之前的版本，生物群系为近似"));
        QCOMPARE(structureRows(*f.page).first()->text(), QStringLiteral("● 沙漠神殿  (40, 40)"));
        // The cast gives QCOMPARE the same pointer type on both sides.
        QCOMPARE(f.page->mapStack->currentWidget(), static_cast<QWidget*>(f.page->canvas));
    }

    void launchDuringARunStartsRightAfter()
    {
        Fixture f;
        SETTLE(f);
        // From here on the fake keeps its render running, which makes the overlap of two renders
        // repeatable.
        f.fake->hold = true;
        f.page->scheduleRegen();
        QTRY_VERIFY_WITH_TIMEOUT(f.fake->holding, 30000);
        const int callsBefore = f.fake->calls;
        // The busy row stands in the list while the render runs.
        QTRY_VERIFY_WITH_TIMEOUT(f.page->structLoadingShown, 30000);
        QVERIFY(qobject_cast<BusyRow*>(f.page->structList->itemAt(0)->widget()));

        f.page->jumpTo(6400, 6400);
        // The jump has started the timer. Left running, it would launch a render of its own next
        // to the direct call below.
        f.page->renderTimer->stop(); // launched at once instead
        f.page->launchRender();
        // A launch during a run does not start a second render beside it. It marks one as pending
        // and asks the running one to stop.
        QVERIFY(f.page->renderPending);
        // The stop request must be seen before the hold is lifted. Otherwise the first render
        // could end by itself, and the test would not show that it was told to.
        QTRY_VERIFY_WITH_TIMEOUT(f.fake->sawStop, 30000);
        f.fake->hold = false;
        QTRY_VERIFY_WITH_TIMEOUT(f.fake->calls > callsBefore, 30000);
        SETTLE(f);
        const SeedMap::RenderRequest r = f.fake->lastRequest();
        // The follow-up render uses the view as it is now, not the one in force when the held
        // render began.
        QCOMPARE(QPoint(r.centreX, r.centreZ), QPoint(6400, 6400));
        QCOMPARE(f.page->canvas->map.centreX, 6400);
        QVERIFY(f.page->hintLabel->text().startsWith(QStringLiteral("种子 114514")));
        QVERIFY(!f.page->structLoadingShown);
    }

    void dimensionRoundTripRendersEveryTileAgain()
    {
        Fixture f;
        SETTLE(f);
        // The counters are compared as differences, because the first render has already made its
        // tiles.
        const int made = f.fake->made;
        const int reused = f.fake->reused;
        // The same view again comes from the cache.
        RENDER_AFTER(f, f.page->scheduleRegen());
        // A view takes four tiles here, so repeating it makes none and reuses four.
        QCOMPARE(f.fake->made.load(), made);
        QCOMPARE(f.fake->reused.load(), reused + 4);
        RENDER_AFTER(f, f.page->dimButtons.at(1)->click());
        QCOMPARE(f.page->dim, -1);
        QCOMPARE(f.page->dimButtons.at(1)->kind(), int(VokButton::SegOn));
        QCOMPARE(f.page->dimButtons.at(0)->kind(), int(VokButton::Seg));
        QCOMPARE(f.fake->made.load(), made + 4);
        RENDER_AFTER(f, f.page->dimButtons.at(0)->click());
        // Four tiles were made for the nether and four more on the way back, while the reused
        // count stands still. The overworld tiles did not survive the switch of dimension.
        QCOMPARE(f.fake->made.load(), made + 8);
        QCOMPARE(f.fake->reused.load(), reused + 4);
        QVERIFY(f.page->dimButtons.at(0)->isChecked() && !f.page->dimButtons.at(1)->isChecked());
    }

    void selectionSurvivesARender()
    {
        Fixture f;
        const StructureHit temple{1, 40, 40};
        f.fake->setStructures({{5, 400, 0}, temple});
        SETTLE(f);
        f.page->selectStructure(temple, false);
        // The index counts in the canvas's own structure list, where the temple is second. In the
        // list beside the map it would come first, as the nearest.
        QCOMPARE(f.page->canvas->selectedIndex, 1);
        QCOMPARE(f.page->infoLabel->text(), QStringLiteral("选中：沙漠神殿\n坐标 40, 40　·　主世界"));
        // The next render lists it elsewhere; a render without it clears the selection.
        f.fake->setStructures({temple, {9, -300, 20}, {5, 400, 0}});
        RENDER_AFTER(f, f.page->scheduleRegen());
        // The selection follows the structure itself, not its number: the temple moved from 1 to 0
        // and stays selected.
        QCOMPARE(f.page->canvas->selectedIndex, 0);
        f.fake->setStructures({{9, -300, 20}});
        RENDER_AFTER(f, f.page->scheduleRegen());
        // -1 stands for no selection. Keeping index 0 would have silently selected the structure
        // that now holds that place.
        QCOMPARE(f.page->canvas->selectedIndex, -1);
    }

    void tileOfAnOldRenderNeverReachesTheCanvas()
    {
        Fixture f;
        SETTLE(f);
        // Kept from the first render and called again after the second has finished, as a slow
        // worker thread might do.
        const SeedMap::TileCallback stale = f.fake->lastOnTile;
        RENDER_AFTER(f, f.page->jumpTo(3200, 0));
        QImage red(kTileWidth, kTileHeight, QImage::Format_RGB32);
        // The colour differs from the fake's normal tiles, so a single pixel shows whether the
        // late tile was drawn.
        red.fill(kStaleColour);
        // A straggler of the first render, posted now from another thread.
        QThread* poster = QThread::create([stale, red] { stale(0, 0, kTileWidth, kTileHeight, red, 1, 4, false); });
        // The spy is connected before the thread starts. A thread this short could otherwise
        // finish before anyone listens, and the wait would time out.
        QSignalSpy posted(poster, &QThread::finished);
        poster->start();
        QVERIFY(posted.wait(30000));
        // A QThread object must not be destroyed while its thread runs, hence the wait for
        // finished() first.
        delete poster;
        // Delivers whatever the callback queued for this thread. Without it the pixel could be
        // read before a late tile had its chance to arrive.
        QCoreApplication::processEvents();
        QCOMPARE(f.page->canvas->image.pixel(0, 0), kTileColour);
    }

    void destroyingThePageStopsAHeldRender()
    {
        Fixture f;
        SETTLE(f);
        f.fake->hold = true;
        f.page->scheduleRegen();
        QTRY_VERIFY_WITH_TIMEOUT(f.fake->holding, 30000);
        // The two checks below follow without any waiting, so the page's destructor itself must
        // request the stop and return only once the render has let go.
        f.page.reset();
        QVERIFY(f.fake->sawStop);
        QVERIFY(!f.fake->holding);
    }

    void threeKeystrokesRegenerateOnce()
    {
        Fixture f;
        SETTLE(f);
        f.page->seedEdit->clear();
        f.page->seedTimer->stop(); // the cleared field is not one of the keystrokes
        // The serial rises with each new view, so a difference of one proves that the three key
        // presses were bundled.
        const qint64 serial = f.page->viewSerial;
        RENDER_AFTER(f, QTest::keyClicks(f.page->seedEdit, QStringLiteral("abc")));
        QCOMPARE(f.page->viewSerial, serial + 1);
        // Text that is no number is hashed character by character with factor 31: 97 * 961 + 98 *
        // 31 + 99 = 96354.
        QCOMPARE(f.page->seed, quint64(96354));
        QCOMPARE(f.page->seedEdit->toolTip(), QStringLiteral("abc"));
        QCOMPARE(f.fake->lastRequest().seed, quint64(96354));
    }

    void jumpMovesTheCentreAtTheScale()
    {
        Fixture f;
        SETTLE(f);
        f.page->scale = 100; // beyond the bound: renders at 32
        // The hint is compared inside the block, before the render ends, because the finished
        // render writes its own status line over it.
        RENDER_AFTER(f, {
            f.page->jumpTo(-50, 70);
            QCOMPARE(f.page->hintLabel->text(), QStringLiteral("地图中心已经挪到 (-50, 70)"));
        });
        const SeedMap::RenderRequest r = f.fake->lastRequest();
        QCOMPARE(r.scale, 32);
        // The centre snaps to a multiple of the scale used: at 32, -50 becomes -64 and 70 becomes
        // 64. The hint above still names the point that was asked for.
        QCOMPARE(QPoint(r.centreX, r.centreZ), QPoint(-64, 64));
        QCOMPARE(QPoint(f.page->centreX, f.page->centreZ), QPoint(-64, 64));
        // The bound applies to the request only; the page's own scale is left as it was set.
        QCOMPARE(f.page->scale, 100);
    }

    void flyThroughOpensThroughTheToolTableWithThePagesPlace()
    {
        Fixture f;
        SETTLE(f);
        RENDER_AFTER(f, f.page->dimButtons.at(1)->click());
        RENDER_AFTER(f, f.page->jumpTo(300, -200));
        // The value is 18446744073709551610, which would read as -6 if it passed through a signed
        // type on its way.
        f.page->seed = ~quint64(0) - 5; // the top bit set: passed on unsigned

        QVariantMap seen;
        QPointer<QDialog> opened;
        bool modal = false;
        // Takes the place of the real tool and records its arguments. The callback refers to
        // locals of this test, so the tool may be opened only while the test runs.
        toolTable::registerTool(QStringLiteral("voxel"), [&](QWidget* parent, const QVariantMap& args) -> QWidget* {
            seen = args;
            auto* dialog = new QDialog(parent);
            opened = dialog;
            // The timer fires inside the dialog's own event loop, when its modality can be read,
            // and then accepts it. Without that the click below would never return.
            QTimer::singleShot(0, dialog, [dialog, &modal] {
                modal = dialog->isModal();
                dialog->accept();
            });
            return dialog;
        });
        QVERIFY(f.page->flyButton->isEnabled());
        f.page->flyButton->click(); // returns when the modal dialog has ended
        QVERIFY(modal);
        // A QPointer turns null when its object is destroyed, so this shows the dialog is gone and
        // not merely hidden.
        QVERIFY(opened.isNull()); // deleted on close
        QCOMPARE(seen.value(QStringLiteral("seed")).toULongLong(), ~quint64(0) - 5);
        QCOMPARE(seen.value(QStringLiteral("version")).toInt(), 20);
        QCOMPARE(seen.value(QStringLiteral("dimension")).toInt(), -1);
        QCOMPARE(seen.value(QStringLiteral("x")).toInt(), 300);
        QCOMPARE(seen.value(QStringLiteral("z")).toInt(), -200);
    }

    void structureFinderOpensAroundTheViewAndItsJumpMovesTheMap()
    {
        Fixture f;
        SETTLE(f);
        // Both numbers are multiples of the starting scale 4, so the centre is not shifted by
        // snapping and the dialog can be checked for exactly these values.
        RENDER_AFTER(f, f.page->jumpTo(300, -200));
        QVERIFY(f.page->finderButton->isEnabled());
        f.page->finderButton->click();
        auto* finder = f.page->findChild<StructureFinderDialog*>();
        QVERIFY(finder);
        QVERIFY(finder->isVisible());
        // The dialog must not block the page, since its jumps are meant to move the map behind it
        // while it stays open.
        QVERIFY(!finder->isModal());
        QVERIFY(finder->testAttribute(Qt::WA_DeleteOnClose));
        bool headerNamesCentre = false;
        for (const QLabel* label : finder->findChildren<QLabel*>())
            headerNamesCentre = headerNamesCentre || label->text().contains(QStringLiteral("(300, -200)"));
        QVERIFY(headerNamesCentre);

        RENDER_AFTER(f, emit finder->goTo(1000, 2000)); // what "居中" on a row sends
        QCOMPARE(f.page->centreX, 1000);
        QCOMPARE(f.page->centreZ, 2000);
        QCOMPARE(f.fake->lastRequest().centreX, 1000);
        finder->close();
    }

    void seedTextsReachTheView_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blank") << "   " << quint64(0) << "0";
        // Blanks around a number and a leading plus are dropped, so both of these are read as the
        // number 42 and not hashed as text.
        QTest::newRow("blanks around") << " 42 " << quint64(42) << "42";
        QTest::newRow("plus sign") << "+42" << quint64(42) << "42";
        QTest::newRow("text") << "abc" << quint64(96354) << "96354";
        // A negative seed keeps its bits and is shown unsigned: -1 becomes 2^64 - 1.
        QTest::newRow("minus one, unsigned") << "-1" << ~quint64(0) << "18446744073709551615";
        // One more than the largest signed 64-bit value, so it is hashed like text. The hash is
        // the signed 32-bit number -1773151197, which widens to 2^64 - 1773151197.
        QTest::newRow("beyond 64 bits, hashed") << "9223372036854775808" << quint64(18446744071936400419ULL)
                                                << "18446744071936400419";
    }

    void seedTextsReachTheView()
    {
        QFETCH(QString, text);
        QFETCH(quint64, seed);
        QFETCH(QString, shown);
        Fixture f;
        SETTLE(f);
        // Filling the field starts the delay timer as typing does. It is stopped next so that only
        // the Return key can cause the render.
        f.page->seedEdit->setText(text);
        f.page->seedTimer->stop(); // Return regenerates at once
        RENDER_AFTER(f, QTest::keyClick(f.page->seedEdit, Qt::Key_Return));
        QCOMPARE(f.page->seed, seed);
        QCOMPARE(f.fake->lastRequest().seed, seed);
        QVERIFY2(f.page->hintLabel->text().startsWith(QStringLiteral("种子 %1（主世界）").arg(shown)),
                 qPrintable(f.page->hintLabel->text()));
    }

    void tileProgressHintThinsOut()
    {
        Fixture f;
        SETTLE(f);
        QList<int> written;
        for (int done = 1; done <= 10; ++done) {
            // Cleared before each signal, so any text found afterwards was written for this very
            // step.
            f.page->hintLabel->clear();
            emit f.page->canvas->tileProgress(done, 10);
            if (!f.page->hintLabel->text().isEmpty()) {
                QCOMPARE(f.page->hintLabel->text(), QStringLiteral("正在逐块生成地图，区块 %1 / 10").arg(done));
                written << done;
            }
        }
        // With ten tiles the hint is written for the first, for each third and for the last, so
        // the end is reported although 10 is no multiple of 3.
        QCOMPARE(written, (QList<int>{1, 3, 6, 9, 10}));
    }

    void lookupMovesTheViewAndNamesThePlace_data()
    {
        QTest::addColumn<int>("dimension"); // index of the dimension button
        QTest::addColumn<QString>("counterpart");
        // Overworld to nether divides by 8, and integer division gives -7 / 8 = 0 where rounding
        // down would give -1. The other way multiplies: -7 * 8 = -56. The end has no counterpart.
        QTest::newRow("overworld: truncated toward zero") << 0 << "　·　下界对应 (0, 0)";
        QTest::newRow("nether") << 1 << "　·　主世界对应 (-56, -56)";
        QTest::newRow("end") << 2 << "";
    }

    void lookupMovesTheViewAndNamesThePlace()
    {
        QFETCH(int, dimension);
        QFETCH(QString, counterpart);
        Fixture f;
        SETTLE(f);
        if (dimension != 0)
            RENDER_AFTER(f, f.page->dimButtons.at(dimension)->click());
        const qint64 serial = f.page->viewSerial;
        // The blank in front of the second number is deliberate: the lookup must accept it.
        RENDER_AFTER(f, typeLookup(*f.page, QStringLiteral("-7"), QStringLiteral(" -7")));
        QCOMPARE(f.page->viewSerial, serial + 1);
        // Asked only after the lookup, because the helper reads seed, release and dimension from
        // the page as it stands.
        const QString biome = biomeThere(*f.page, -7, -7);
        QVERIFY(!biome.isEmpty());
        QCOMPARE(f.page->infoLabel->text(), QStringLiteral("位置 -7, -7　·　%1\n群系：%2%3")
                                                .arg(SeedMap::dimensionName(f.page->dim), biome, counterpart));
        QCOMPARE(QPoint(f.page->cursorX, f.page->cursorZ), QPoint(-7, -7));
        // The pick marks the exact block that was typed, even though the centre of the map may
        // snap to the scale.
        QVERIFY(f.page->canvas->hasPick);
        QCOMPARE(QPoint(f.page->canvas->pickX, f.page->canvas->pickZ), QPoint(-7, -7));
        QCOMPARE(f.page->canvas->selectedIndex, -1);
        QCOMPARE(f.fake->lastRequest().dim, f.page->dim);
    }

    void lookupHintNamesBiomeAndCommand()
    {
        Fixture f;
        SETTLE(f);
        typeLookup(*f.page, QStringLiteral("120"), QStringLiteral("-340"));
        // Read right after the click, while the render is still to come, since its status line
        // replaces this text. The ~ in the command keeps the player's current height.
        QCOMPARE(f.page->hintLabel->text(), QStringLiteral("已定位到 (120, -340) · 群系 %1 · 传送 /tp @s 120 ~ -340")
                                                .arg(biomeThere(*f.page, 120, -340)));
        // Lets the render that the lookup started finish before the fixture is torn down.
        SETTLE(f);
    }

    void lookupRefusesWhatIsNoNumber_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("z");
        QTest::newRow("empty x") << "" << "5";
        QTest::newRow("empty z") << "5" << "";
        QTest::newRow("a lone sign") << "-" << "5";
    }

    void lookupRefusesWhatIsNoNumber()
    {
        QFETCH(QString, x);
        QFETCH(QString, z);
        Fixture f;
        SETTLE(f);
        // Both values are taken before the refused input. Equal values afterwards show that
        // nothing but the hint has changed.
        const QString info = f.page->infoLabel->text();
        const qint64 serial = f.page->viewSerial;
        typeLookup(*f.page, x, z);
        QCOMPARE(f.page->hintLabel->text(), QStringLiteral("请输入有效的 X / Z 坐标"));
        QCOMPARE(f.page->infoLabel->text(), info);
        QCOMPARE(f.page->viewSerial, serial);
        // An idle timer means no render is on its way either, which the unchanged serial alone
        // would not prove.
        QVERIFY(!f.page->renderTimer->isActive());
        QVERIFY(!f.page->canvas->hasPick);
    }

    void wheelZoomThenLookupRendersAtTheNewScale()
    {
        Fixture f;
        SETTLE(f);
        QCOMPARE(f.page->scale, 4);
        const QPoint at(f.page->canvas->width() / 2, f.page->canvas->height() / 2);
        // An angle of -120 is one notch of a usual wheel towards the user. It zooms out one step,
        // from 4 to 8 blocks per pixel.
        QWheelEvent wheel(at, f.page->canvas->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The lookup follows before the zoom has been rendered. The request must combine both
        // changes, the new scale and the new centre.
        RENDER_AFTER(f, {
            QApplication::sendEvent(f.page->canvas, &wheel);
            typeLookup(*f.page, QStringLiteral("800"), QStringLiteral("-1600"));
        });
        const SeedMap::RenderRequest r = f.fake->lastRequest();
        QCOMPARE(r.scale, 8);
        QCOMPARE(QPoint(r.centreX, r.centreZ), QPoint(800, -1600));
        QCOMPARE(f.page->canvas->map.scale, 8);
    }

    void showAllChangesLabelsOnlyReliefStartsAFreshView()
    {
        Fixture f;
        SETTLE(f);
        const qint64 serial = f.page->viewSerial;
        const int calls = f.fake->calls;
        f.page->showAllButton->click();
        QVERIFY(f.page->showAllLabels);
        QVERIFY(f.page->canvas->showAllLabels);
        QCOMPARE(f.page->showAllButton->kind(), int(VokButton::SegOn));
        // Labels are painted by the canvas over the finished image, so switching them must neither
        // schedule a render nor begin a new view.
        QVERIFY(!f.page->renderTimer->isActive());
        QCOMPARE(f.page->viewSerial, serial);
        QCOMPARE(f.fake->calls.load(), calls);

        RENDER_AFTER(f, f.page->reliefButton->click());
        QVERIFY(f.page->relief);
        QCOMPARE(f.page->reliefButton->kind(), int(VokButton::SegOn));
        QCOMPARE(f.page->viewSerial, serial + 1);
        // Relief is part of the request because it alters the tiles themselves, which is why this
        // switch does need a render.
        QVERIFY(f.fake->lastRequest().relief);
    }

    void hoverAddsTheBiomeOnceThePointerRests()
    {
        Fixture f;
        SETTLE(f);
        emit f.page->canvas->hovered(100, -50);
        QCOMPARE(f.page->hintLabel->text(),
                 QStringLiteral("坐标 100, -50　·　每像素 4 格（滚轮缩放、拖动平移，右键加标记）"));
        // The biome is looked up only when this timer runs out, so a moving pointer shows just the
        // coordinates and the scale.
        QVERIFY(f.page->hoverTimer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(f.page->hintLabel->text(),
                                  QStringLiteral("坐标 100, -50　·　%1　·　每像素 4 格").arg(biomeThere(*f.page, 100, -50)),
                                  30000);

        // Selects something by hand, so that the click on a plain position has a selection to
        // clear.
        f.page->canvas->selectedIndex = 0;
        emit f.page->canvas->posClicked(100, -50);
        QCOMPARE(f.page->infoLabel->text(),
                 QStringLiteral("位置 100, -50　·　主世界\n群系：%1").arg(biomeThere(*f.page, 100, -50)));
        QCOMPARE(f.page->canvas->selectedIndex, -1);
    }

    void withoutWorldDataNoBiomeIsNamed()
    {
        Fixture f(QStringLiteral("26.4"));
        // No render follows for this release, so the test waits for the view to be set up instead
        // of for a finished picture.
        QTRY_VERIFY_WITH_TIMEOUT(f.page->viewSerial > 0, 30000);
        QVERIFY(!f.page->sampler);

        emit f.page->canvas->hovered(30, 40);
        const QString plain = f.page->hintLabel->text();
        // The wait lets the timer run out first. Only then does an unchanged hint mean that no
        // biome was added.
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->hoverTimer->isActive(), 30000);
        QCOMPARE(f.page->hintLabel->text(), plain);

        emit f.page->canvas->posClicked(30, 40);
        QCOMPARE(f.page->infoLabel->text(), QStringLiteral("位置 30, 40　·　主世界"));
        // A lookup still works without a sampler: position, counterpart and command appear, and
        // just the biome is left out of both texts.
        typeLookup(*f.page, QStringLiteral("-7"), QStringLiteral("-7"));
        QCOMPARE(f.page->infoLabel->text(), QStringLiteral("位置 -7, -7　·　主世界　·　下界对应 (0, 0)"));
        QCOMPARE(f.page->hintLabel->text(), QStringLiteral("已定位到 (-7, -7) · 传送 /tp @s -7 ~ -7"));
        QCOMPARE(f.fake->calls.load(), 0);
    }

    void developerSwitchesTurnReliefAndLabelsOn()
    {
        qputenv("DOSK_RELIEF", "");
        qputenv("DOSK_SHOWALL", "0"); // only being set counts
        Fixture f;
        // The switches are read while the page is built, so they can be removed at once, before
        // another test builds its page.
        qunsetenv("DOSK_RELIEF");
        qunsetenv("DOSK_SHOWALL");
        QVERIFY(f.page->relief && f.page->reliefButton->isChecked());
        QCOMPARE(f.page->reliefButton->kind(), int(VokButton::SegOn));
        QVERIFY(f.page->showAllLabels && f.page->showAllButton->isChecked());
        QVERIFY(f.page->canvas->showAllLabels);
        SETTLE(f);
        // The very first request already carries the relief, so the switch takes effect before
        // rendering starts and not through a later change.
        QVERIFY(f.fake->lastRequest().relief);
    }

    void aLongHintNeverWidensTheMap()
    {
        Fixture f;
        f.page->resize(872, 720);
        f.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
        SETTLE(f);
        const int width = f.page->canvas->width();
        const int calls = f.fake->calls;
        // Hover texts change with every move; one longer than the map must not resize it (and so render).
        f.page->hintLabel->setText(QString(400, QChar(0x5730)));
        // A changed label only posts a layout request. Sending it now makes any resize happen
        // before the widths are compared; otherwise the test would pass without having tested
        // anything.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(f.page->canvas->width(), width);
        QCOMPARE(f.page->width(), 872);
        QVERIFY(!f.page->renderTimer->isActive());
        QCOMPARE(f.fake->calls.load(), calls);
    }

    void releaseWithoutDataPreparesWhenShown()
    {
        Fixture f(QStringLiteral("26.4"));
        QCOMPARE(f.page->mc, 28);
        // Waits until the view exists and its timer has run out, which is the moment a render
        // would have started if the data were there.
        QTRY_VERIFY_WITH_TIMEOUT(f.page->viewSerial > 0 && !f.page->renderTimer->isActive(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(f.fake->calls.load(), 0);
        QVERIFY(f.page->mapStack->currentWidget()->isAncestorOf(f.page->dataPanel));
        // The panel names the release whose data is needed, 1.21.4, and not the name the page was
        // opened with.
        QCOMPARE(f.page->dataPanel->release(), QStringLiteral("1.21.4"));
        // Built but never shown: nothing is prepared.
        QCOMPARE(f.data.state(28), WorldgenData::Missing);
        f.page->show();
        QVERIFY(f.data.state(28) != WorldgenData::Missing);
        // Ends the preparation that showing the page began, and the next line waits for it to wind
        // down, so that it cannot interfere with the outcome announced by hand below.
        f.data.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(f.data.currentRelease().isEmpty(), 30000);

        // The data arrives: the page renders.
        KEPT_RELEASE_OR_SKIP(release, QStringLiteral("1.21.4"));
        // The data must be in place before finished() is emitted, because the page turns to it
        // when the signal arrives.
        worldgen::keepReleaseData(QStringLiteral("1.21.4"), release);
        WorldgenOutcome done;
        done.release = QStringLiteral("1.21.4");
        emit f.data.finished(done.release, done);
        SETTLE(f);
        QCOMPARE(f.fake->lastRequest().mc, 28);
        QCOMPARE(f.page->mapStack->currentWidget(), static_cast<QWidget*>(f.page->canvas));
        QVERIFY(f.page->hintLabel->text().endsWith(
            QStringLiteral("　·　少数未公开的噪声细节为推定，个别地点的群系可能与游戏不同")));
        worldgen::setDataRoot(m_dataRoot.path()); // forgets the kept release
    }
};

// Runs the private slots in the order they are declared. A slot whose name ends in _data fills the
// table for its namesake, which then runs once per row.
QTEST_MAIN(SeedMapPageTest)
#include "tst_seedmap_page.moc"
