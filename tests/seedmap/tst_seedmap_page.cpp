#include "KeptRelease.h"
#include "app/Endpoints.h"
#include "kit/BusyRow.h"
#include "kit/ToolTable.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "seedmap/MapCanvas.h"
#include "seedmap/StructureFinderDialog.h"
#include "seedmap/ToolsPage.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kTileWidth = 320;
constexpr int kTileHeight = 300;
const QRgb kTileColour = 0xFF2E8B57;
const QRgb kStaleColour = 0xFFFF0000;

// Stands in for the renderer: 2 × 2 tiles from the tile under the centre, taken from the cache
// when it holds them, then the structures the test set. While `hold` is set a render stays
// running after its first tile until its stop flag is set.
struct FakeRenderer
{
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false}; // a held render is waiting
    std::atomic<bool> sawStop{false};
    std::atomic<int> calls{0};
    std::atomic<int> made{0};
    std::atomic<int> reused{0};

    QMutex mutex;
    QList<StructureHit> structures;
    SeedMap::RenderRequest last;
    SeedMap::TileCallback lastOnTile;

    MapResult render(const SeedMap::RenderRequest& r, const SeedMap::TileCallback& onTile,
                     const QHash<QString, QImage>* cache, const std::atomic<bool>* stop)
    {
        MapResult result;
        {
            QMutexLocker lock(&mutex);
            last = r;
            lastOnTile = onTile;
            result.structures = structures;
        }
        ++calls;
        result.seed = r.seed;
        result.mc = r.mc;
        result.dim = r.dim;
        result.centreX = r.centreX;
        result.centreZ = r.centreZ;
        result.scale = r.scale;
        result.width = r.width;
        result.height = r.height;
        result.key = r.key();
        result.image = QImage(r.width, r.height, QImage::Format_RGB32);
        result.image.fill(kTileColour);
        const qint64 column0 = qint64(std::floor(double(r.centreX) / (kTileWidth * r.scale)));
        const qint64 row0 = qint64(std::floor(double(r.centreZ) / (kTileHeight * r.scale)));
        int done = 0;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                const QString key =
                    SeedMap::tileKey(r.seed, r.mc, r.dim, r.scale, r.relief, column0 + column, row0 + row);
                const bool cached = cache && cache->contains(key);
                QImage tile(kTileWidth, kTileHeight, QImage::Format_RGB32);
                tile.fill(kTileColour);
                if (cached) {
                    ++reused;
                } else {
                    ++made;
                    result.newTiles.insert(key, tile);
                }
                onTile(column * kTileWidth, row * kTileHeight, kTileWidth, kTileHeight, tile, ++done, 4, cached);
                holding = hold.load();
                while (hold && !*stop)
                    QThread::msleep(2);
                holding = false;
                if (*stop) {
                    sawStop = true;
                    return result;
                }
            }
        }
        return result;
    }

    void setStructures(const QList<StructureHit>& hits)
    {
        QMutexLocker lock(&mutex);
        structures = hits;
    }

    SeedMap::RenderRequest lastRequest()
    {
        QMutexLocker lock(&mutex);
        return last;
    }
};

int versionIndex(const ToolsPage& page, const QString& label)
{
    return page.versionCombo->findText(label);
}

// A page over its own world-data service and a fake renderer, on version 1.16.5 (rules built in).
struct Fixture
{
    std::shared_ptr<FakeRenderer> fake = std::make_shared<FakeRenderer>();
    WorldgenData data;
    std::unique_ptr<ToolsPage> page = std::make_unique<ToolsPage>(data, nullptr);
    std::unique_ptr<QSignalSpy> finished;

    explicit Fixture(const QString& version = QStringLiteral("1.16.5"))
    {
        std::shared_ptr<FakeRenderer> renderer = fake;
        page->setRenderer([renderer](const SeedMap::RenderRequest& r, const SeedMap::TileCallback& onTile,
                                     const QHash<QString, QImage>* cache, const std::atomic<bool>* stop) {
            return renderer->render(r, onTile, cache, stop);
        });
        finished = std::make_unique<QSignalSpy>(page->watcher, &QFutureWatcherBase::finished);
        page->versionCombo->setCurrentIndex(versionIndex(*page, version));
    }

    // Every render asked for has ended and its result was read.
    bool settled() const
    {
        return !page->renderTimer->isActive() && !page->isRendering() && !page->renderPending &&
               finished->count() == fake->calls;
    }
};

#define SETTLE(f) QTRY_VERIFY_WITH_TIMEOUT((f).settled() && (f).fake->calls > 0, 30000)

// Runs trigger, then waits until the render it asked for has been read.
#define RENDER_AFTER(f, trigger)                                                                                       \
    do {                                                                                                               \
        const int before_ = (f).fake->calls;                                                                           \
        trigger;                                                                                                       \
        QTRY_VERIFY_WITH_TIMEOUT((f).fake->calls > before_, 30000);                                                    \
        SETTLE(f);                                                                                                     \
    } while (0)

QList<QPushButton*> structureRows(const ToolsPage& page)
{
    QList<QPushButton*> rows;
    for (int i = 0; i < page.structList->count(); ++i) {
        if (auto* row = qobject_cast<QPushButton*>(page.structList->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}

QStringList structureNotes(const ToolsPage& page)
{
    QStringList notes;
    for (int i = 0; i < page.structList->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(page.structList->itemAt(i)->widget()))
            notes << label->text();
    }
    return notes;
}

QList<StructureHit> villages(int count)
{
    QList<StructureHit> hits;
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
        std::reverse(hits.begin(), hits.end());
        f.page->canvas->map.structures = hits;
        f.page->canvas->map.centreX = 0;
        f.page->canvas->map.centreZ = 0;
        f.page->populateStructures();
        const QList<QPushButton*> shown = structureRows(*f.page);
        QCOMPARE(shown.size(), rows);
        QCOMPARE(structureNotes(*f.page), notes);
        if (rows > 0) {
            QCOMPARE(shown.first()->text(), QStringLiteral("● 村庄  (16, 0)"));
            QCOMPARE(shown.last()->text(), QStringLiteral("● 村庄  (3200, -1592)"));
        }
        // The closing stretch stays last.
        QVERIFY(f.page->structList->itemAt(f.page->structList->count() - 1)->spacerItem());
    }

    void renderShowsTilesStructuresAndHint()
    {
        Fixture f;
        f.fake->setStructures({{5, 400, 0}, {1, 40, 40}});
        SETTLE(f);
        const SeedMap::RenderRequest r = f.fake->lastRequest();
        QCOMPARE(r.seed, quint64(114514));
        QCOMPARE(r.dim, 0);
        QCOMPARE(r.key(), f.page->tileCache.key());
        QCOMPARE(f.page->tileCache.size(), 4);
        QCOMPARE(f.page->canvas->map.structures.size(), 2);
        QCOMPARE(f.page->canvas->image.pixel(0, 0), kTileColour);
        // 1.16.5's overworld is our own approximation, and the status line says so.
        QCOMPARE(f.page->hintLabel->text(), QStringLiteral("种子 114514（主世界），每像素 4 格，视野内 2 个结构"
                                                           "　·　1.18 之前的版本，生物群系为近似"));
        QCOMPARE(structureRows(*f.page).first()->text(), QStringLiteral("● 沙漠神殿  (40, 40)"));
        QCOMPARE(f.page->mapStack->currentWidget(), static_cast<QWidget*>(f.page->canvas));
    }

    void launchDuringARunStartsRightAfter()
    {
        Fixture f;
        SETTLE(f);
        f.fake->hold = true;
        f.page->scheduleRegen();
        QTRY_VERIFY_WITH_TIMEOUT(f.fake->holding, 30000);
        const int callsBefore = f.fake->calls;
        // The busy row stands in the list while the render runs.
        QTRY_VERIFY_WITH_TIMEOUT(f.page->structLoadingShown, 30000);
        QVERIFY(qobject_cast<BusyRow*>(f.page->structList->itemAt(0)->widget()));

        f.page->jumpTo(6400, 6400);
        f.page->renderTimer->stop(); // launched at once instead
        f.page->launchRender();
        QVERIFY(f.page->renderPending);
        QTRY_VERIFY_WITH_TIMEOUT(f.fake->sawStop, 30000);
        f.fake->hold = false;
        QTRY_VERIFY_WITH_TIMEOUT(f.fake->calls > callsBefore, 30000);
        SETTLE(f);
        const SeedMap::RenderRequest r = f.fake->lastRequest();
        QCOMPARE(QPoint(r.centreX, r.centreZ), QPoint(6400, 6400));
        QCOMPARE(f.page->canvas->map.centreX, 6400);
        QVERIFY(f.page->hintLabel->text().startsWith(QStringLiteral("种子 114514")));
        QVERIFY(!f.page->structLoadingShown);
    }

    void dimensionRoundTripRendersEveryTileAgain()
    {
        Fixture f;
        SETTLE(f);
        const int made = f.fake->made;
        const int reused = f.fake->reused;
        // The same view again comes from the cache.
        RENDER_AFTER(f, f.page->scheduleRegen());
        QCOMPARE(f.fake->made.load(), made);
        QCOMPARE(f.fake->reused.load(), reused + 4);
        RENDER_AFTER(f, f.page->dimButtons.at(1)->click());
        QCOMPARE(f.page->dim, -1);
        QCOMPARE(f.page->dimButtons.at(1)->kind(), int(VokButton::SegOn));
        QCOMPARE(f.page->dimButtons.at(0)->kind(), int(VokButton::Seg));
        QCOMPARE(f.fake->made.load(), made + 4);
        RENDER_AFTER(f, f.page->dimButtons.at(0)->click());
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
        QCOMPARE(f.page->canvas->selectedIndex, 1);
        QCOMPARE(f.page->infoLabel->text(), QStringLiteral("选中：沙漠神殿\n坐标 40, 40　·　主世界"));
        // The next render lists it elsewhere; a render without it clears the selection.
        f.fake->setStructures({temple, {9, -300, 20}, {5, 400, 0}});
        RENDER_AFTER(f, f.page->scheduleRegen());
        QCOMPARE(f.page->canvas->selectedIndex, 0);
        f.fake->setStructures({{9, -300, 20}});
        RENDER_AFTER(f, f.page->scheduleRegen());
        QCOMPARE(f.page->canvas->selectedIndex, -1);
    }

    void tileOfAnOldRenderNeverReachesTheCanvas()
    {
        Fixture f;
        SETTLE(f);
        const SeedMap::TileCallback stale = f.fake->lastOnTile;
        RENDER_AFTER(f, f.page->jumpTo(3200, 0));
        QImage red(kTileWidth, kTileHeight, QImage::Format_RGB32);
        red.fill(kStaleColour);
        // A straggler of the first render, posted now from another thread.
        QThread* poster = QThread::create([stale, red] { stale(0, 0, kTileWidth, kTileHeight, red, 1, 4, false); });
        QSignalSpy posted(poster, &QThread::finished);
        poster->start();
        QVERIFY(posted.wait(30000));
        delete poster;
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
        const qint64 serial = f.page->viewSerial;
        RENDER_AFTER(f, QTest::keyClicks(f.page->seedEdit, QStringLiteral("abc")));
        QCOMPARE(f.page->viewSerial, serial + 1);
        QCOMPARE(f.page->seed, quint64(96354));
        QCOMPARE(f.page->seedEdit->toolTip(), QStringLiteral("abc"));
        QCOMPARE(f.fake->lastRequest().seed, quint64(96354));
    }

    void jumpMovesTheCentreAtTheScale()
    {
        Fixture f;
        SETTLE(f);
        f.page->scale = 100; // beyond the bound: renders at 32
        RENDER_AFTER(f, {
            f.page->jumpTo(-50, 70);
            QCOMPARE(f.page->hintLabel->text(), QStringLiteral("地图中心已经挪到 (-50, 70)"));
        });
        const SeedMap::RenderRequest r = f.fake->lastRequest();
        QCOMPARE(r.scale, 32);
        QCOMPARE(QPoint(r.centreX, r.centreZ), QPoint(-64, 64));
        QCOMPARE(QPoint(f.page->centreX, f.page->centreZ), QPoint(-64, 64));
        QCOMPARE(f.page->scale, 100);
    }

    void flyThroughOpensThroughTheToolTableWithThePagesPlace()
    {
        Fixture f;
        SETTLE(f);
        RENDER_AFTER(f, f.page->dimButtons.at(1)->click());
        RENDER_AFTER(f, f.page->jumpTo(300, -200));
        f.page->seed = ~quint64(0) - 5; // the top bit set: passed on unsigned

        QVariantMap seen;
        QPointer<QDialog> opened;
        bool modal = false;
        toolTable::registerTool(QStringLiteral("voxel"), [&](QWidget* parent, const QVariantMap& args) -> QWidget* {
            seen = args;
            auto* dialog = new QDialog(parent);
            opened = dialog;
            QTimer::singleShot(0, dialog, [dialog, &modal] {
                modal = dialog->isModal();
                dialog->accept();
            });
            return dialog;
        });
        QVERIFY(f.page->flyButton->isEnabled());
        f.page->flyButton->click(); // returns when the modal dialog has ended
        QVERIFY(modal);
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
        RENDER_AFTER(f, f.page->jumpTo(300, -200));
        QVERIFY(f.page->finderButton->isEnabled());
        f.page->finderButton->click();
        auto* finder = f.page->findChild<StructureFinderDialog*>();
        QVERIFY(finder);
        QVERIFY(finder->isVisible());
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

    void releaseWithoutDataPreparesWhenShown()
    {
        Fixture f(QStringLiteral("26.4"));
        QCOMPARE(f.page->mc, 28);
        QTRY_VERIFY_WITH_TIMEOUT(f.page->viewSerial > 0 && !f.page->renderTimer->isActive(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(f.fake->calls.load(), 0);
        QVERIFY(f.page->mapStack->currentWidget()->isAncestorOf(f.page->dataPanel));
        QCOMPARE(f.page->dataPanel->release(), QStringLiteral("1.21.4"));
        // Built but never shown: nothing is prepared.
        QCOMPARE(f.data.state(28), WorldgenData::Missing);
        f.page->show();
        QVERIFY(f.data.state(28) != WorldgenData::Missing);
        f.data.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(f.data.currentRelease().isEmpty(), 30000);

        // The data arrives: the page renders.
        KEPT_RELEASE_OR_SKIP(release, QStringLiteral("1.21.4"));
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

QTEST_MAIN(SeedMapPageTest)
#include "tst_seedmap_page.moc"
