// The structure finder dialog over a fake search: rows without a click, kind names, teleport
// commands by dimension, distances from the dialog's centre, the list's stretch, a close during a
// search, "居中", the loot tool by name, and the wait for a release's world data.

#include "kit/ToolTable.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "seedmap/StructureFinderDialog.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

constexpr int kVillage = 5;
constexpr int kGeode = 17;
constexpr int kFortress = 18;
constexpr int kEndCity = 20;
constexpr int kWaitMs = 20000;
// A version id whose rules are built in, so no release data is needed.
constexpr int kBuiltInVersion = 20;

// Stands in for SeedMap::findStructures: answers its hits and remembers what it was asked.
// Shared with the pool task, which may outlive the dialog.
struct FakeSearch
{
    struct Call
    {
        int mc, dim, type, radius, maxCount;
    };

    QList<StructureHit> hits;
    // Holds every search until its stop flag is set (or the release).
    std::atomic<bool> hold{false};
    std::atomic<bool> sawStop{false};
    QMutex mutex;
    QList<Call> calls;

    QList<Call> callsMade()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }
};

StructureFinderDialog::Services servicesOf(const std::shared_ptr<FakeSearch>& fake)
{
    StructureFinderDialog::Services services;
    services.search = [fake](quint64, int mc, int dim, int type, int, int, int radius, int maxCount,
                             const std::atomic<bool>* stop) {
        {
            QMutexLocker lock(&fake->mutex);
            fake->calls.append({mc, dim, type, radius, maxCount});
        }
        QDeadlineTimer deadline(kWaitMs);
        while (fake->hold && !stop->load() && !deadline.hasExpired())
            QThread::msleep(5);
        if (stop->load())
            fake->sawStop = true;
        return fake->hits;
    };
    return services;
}

std::shared_ptr<FakeSearch> fakeWith(const QList<StructureHit>& hits)
{
    auto fake = std::make_shared<FakeSearch>();
    fake->hits = hits;
    return fake;
}

// The widgets of the list before its stretch, in order.
QList<QWidget*> rows(const StructureFinderDialog& dialog)
{
    QList<QWidget*> widgets;
    for (int i = 0; i < dialog.listLayout()->count() - 1; ++i)
        widgets << dialog.listLayout()->itemAt(i)->widget();
    return widgets;
}

QString rowText(QWidget* row)
{
    for (QLabel* label : row->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            return label->text();
    }
    return QString();
}

template <typename T> T* button(QWidget* row, const char* name)
{
    return row->findChild<T*>(QLatin1String(name));
}

// Waits for the dialog's search to be listed: "查找" is enabled again once its result is shown.
bool waitForSearch(StructureFinderDialog& dialog)
{
    return QTest::qWaitFor([&dialog] { return dialog.findButton()->isEnabled(); }, kWaitMs);
}

bool lastIsStretch(const StructureFinderDialog& dialog)
{
    QVBoxLayout* list = dialog.listLayout();
    return list->count() > 0 && list->itemAt(list->count() - 1)->spacerItem() != nullptr;
}

} // namespace

class StructureFinderTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsAppearWithoutAClick()
    {
        auto fake = fakeWith({{kVillage, 120, -40}, {kFortress, -300, 500}});
        StructureFinderDialog dialog(123456789, kBuiltInVersion, 0, 0, 0, nullptr, servicesOf(fake));
        QVERIFY(waitForSearch(dialog));

        QCOMPARE(fake->callsMade().size(), 1);
        const FakeSearch::Call call = fake->callsMade().first();
        QCOMPARE(call.type, -1);
        QCOMPARE(call.radius, 1536);
        QCOMPARE(call.maxCount, 120);
        QCOMPARE(call.mc, kBuiltInVersion);

        QCOMPARE(dialog.typeBox()->currentText(), QStringLiteral("全部结构"));
        QCOMPARE(dialog.statusLabel()->text(),
                 QStringLiteral("在 1536 格范围内找到 2 个「全部结构」，按离中心远近排好了（最多 120 个）"));
        const QList<QWidget*> listed = rows(dialog);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(rowText(listed.at(0)), QStringLiteral("村庄  (120, -40)  ·  126 格"));
        QCOMPARE(rowText(listed.at(1)), QStringLiteral("下界要塞  (-300, 500)  ·  583 格"));
        QVERIFY(lastIsStretch(dialog));
        QVERIFY(dialog.findButton()->isEnabled());
        QCOMPARE(dialog.findButton()->text(), QStringLiteral("查找"));
    }

    void titleAndKindsFollowTheDimension_data()
    {
        QTest::addColumn<int>("dim");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("kinds");

        QTest::newRow("nether") << -1 << "结构定位 · 下界" << QStringList{"全部结构", "下界要塞", "堡垒遗迹", "下界传送门遗迹"};
        QTest::newRow("end") << 1 << "结构定位 · 末地"
                             << QStringList{"全部结构", "末地城", "末地折跃门（密集）", "末地岛屿（密集）"};
        QTest::newRow("an unknown code is the overworld") << 7 << "结构定位 · 主世界" << QStringList();
    }

    void titleAndKindsFollowTheDimension()
    {
        QFETCH(int, dim);
        QFETCH(QString, title);
        QFETCH(QStringList, kinds);
        StructureFinderDialog dialog(1, kBuiltInVersion, dim, 0, 0, nullptr, servicesOf(fakeWith({})));
        QVERIFY(waitForSearch(dialog));
        bool titled = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            titled = titled || label->text() == title;
        QVERIFY(titled);
        if (kinds.isEmpty())
            return;
        QStringList offered;
        for (int i = 0; i < dialog.typeBox()->count(); ++i)
            offered << dialog.typeBox()->itemText(i);
        QCOMPARE(offered, kinds);
    }

    void headerShowsTheCentreAndTheUnsignedSeed()
    {
        StructureFinderDialog dialog(0xFFFFFFFFFFFFFFFFULL, kBuiltInVersion, 0, -64, 320, nullptr,
                                     servicesOf(fakeWith({})));
        QVERIFY(waitForSearch(dialog));
        bool found = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            found = found || label->text() ==
                                 QStringLiteral("从地图中心 (-64, 320) 出发，找种子 18446744073709551615 周围的结构");
        QVERIFY(found);
        QCOMPARE(dialog.radiusBox()->minimum(), 256);
        QCOMPARE(dialog.radiusBox()->maximum(), 4000);
        QCOMPARE(dialog.radiusBox()->singleStep(), 256);
        QCOMPARE(dialog.radiusBox()->suffix(), QStringLiteral(" 格"));
    }

    void denseKindNamesTheSummary()
    {
        auto fake = fakeWith({{kGeode, 40, 30}});
        StructureFinderDialog dialog(123456789, kBuiltInVersion, 0, 0, 0, nullptr, servicesOf(fake));
        QVERIFY(waitForSearch(dialog));
        const int geode = dialog.typeBox()->findData(kGeode);
        QCOMPARE(dialog.typeBox()->itemText(geode), QStringLiteral("紫晶洞（密集）"));
        dialog.typeBox()->setCurrentIndex(geode);
        dialog.radiusBox()->setValue(512);
        QTest::mouseClick(dialog.findButton(), Qt::LeftButton);
        QVERIFY(waitForSearch(dialog));
        QCOMPARE(fake->callsMade().last().type, kGeode);
        QCOMPARE(fake->callsMade().last().radius, 512);
        QCOMPARE(dialog.statusLabel()->text(),
                 QStringLiteral("在 512 格范围内找到 1 个「紫晶洞（密集）」，按离中心远近排好了（最多 120 个）"));
    }

    void teleportCommandTakesTheDimensionsForm_data()
    {
        QTest::addColumn<int>("dim");
        QTest::addColumn<QString>("command");

        QTest::newRow("overworld") << 0 << "/tp @s 1234 100 -5678";
        QTest::newRow("nether") << -1 << "/execute in minecraft:the_nether run tp @s 1234 80 -5678";
        QTest::newRow("end") << 1 << "/execute in minecraft:the_end run tp @s 1234 70 -5678";
    }

    void teleportCommandTakesTheDimensionsForm()
    {
        QFETCH(int, dim);
        QFETCH(QString, command);
        auto fake = fakeWith({{kEndCity, 1234, -5678}});
        StructureFinderDialog dialog(1, kBuiltInVersion, dim, 0, 0, nullptr, servicesOf(fake));
        QVERIFY(waitForSearch(dialog));
        const QString summary = dialog.statusLabel()->text();
        auto* teleport = button<QPushButton>(rows(dialog).first(), "finderTeleport");
        QCOMPARE(teleport->text(), QStringLiteral("tp"));
        QCOMPARE(teleport->toolTip(), QStringLiteral("复制传送指令"));
        QTest::mouseClick(teleport, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), command);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("传送指令已复制：") + command);

        // The confirmation stays until the next search puts its summary back.
        QTest::mouseClick(dialog.findButton(), Qt::LeftButton);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("正在扫这颗种子的结构，稍等一下…"));
        QVERIFY(waitForSearch(dialog));
        QCOMPARE(dialog.statusLabel()->text(), summary);
    }

    void distanceIsTruncatedFromTheDialogsCentre()
    {
        // 70² + 71² = 9941: 99.7 blocks from (100, 100), 240 from the origin.
        auto fake = fakeWith({{kVillage, 170, 171}});
        StructureFinderDialog dialog(1, kBuiltInVersion, 0, 100, 100, nullptr, servicesOf(fake));
        QVERIFY(waitForSearch(dialog));
        QCOMPARE(rowText(rows(dialog).first()), QStringLiteral("村庄  (170, 171)  ·  99 格"));
    }

    void secondSearchReplacesTheRowsAboveTheStretch()
    {
        auto fake = fakeWith({{kVillage, 10, 10}, {kVillage, 20, 20}, {kVillage, 30, 30}});
        StructureFinderDialog dialog(1, kBuiltInVersion, 0, 0, 0, nullptr, servicesOf(fake));
        QVERIFY(waitForSearch(dialog));
        QPointer<QWidget> first = rows(dialog).first();
        QCOMPARE(rows(dialog).size(), 3);

        fake->hits = {{kFortress, 5, 5}};
        QTest::mouseClick(dialog.findButton(), Qt::LeftButton);
        QVERIFY(waitForSearch(dialog));
        QCOMPARE(rows(dialog).size(), 1);
        QCOMPARE(rowText(rows(dialog).first()), QStringLiteral("下界要塞  (5, 5)  ·  7 格"));
        QVERIFY(lastIsStretch(dialog));
        QTRY_VERIFY(first.isNull());

        // Nothing found: the summary says so and the list holds the placeholder.
        fake->hits.clear();
        QTest::mouseClick(dialog.findButton(), Qt::LeftButton);
        QVERIFY(waitForSearch(dialog));
        QCOMPARE(dialog.statusLabel()->text(),
                 QStringLiteral("在 1536 格范围内没找着「全部结构」，可以把半径调大或换个类型试试。"));
        QCOMPARE(rows(dialog).size(), 1);
        QCOMPARE(qobject_cast<QLabel*>(rows(dialog).first())->text(), QStringLiteral("没找到"));
        QVERIFY(lastIsStretch(dialog));
    }

    void clicksDuringASearchAreIgnored()
    {
        auto fake = fakeWith({{kVillage, 10, 10}});
        fake->hold = true;
        StructureFinderDialog dialog(1, kBuiltInVersion, 0, 0, 0, nullptr, servicesOf(fake));
        QVERIFY(!dialog.findButton()->isEnabled());
        QCOMPARE(dialog.findButton()->text(), QStringLiteral("查找中…"));
        dialog.doFind();
        dialog.doFind();
        fake->hold = false;
        QVERIFY(waitForSearch(dialog));
        QCOMPARE(fake->callsMade().size(), 1);
        QCOMPARE(rows(dialog).size(), 1);
    }

    void closingDuringASearchListsNothing()
    {
        auto fake = fakeWith({{kVillage, 10, 10}});
        fake->hold = true;
        {
            // Kept after the close: the search is told to stop and its result never becomes rows.
            StructureFinderDialog dialog(1, kBuiltInVersion, 0, 0, 0, nullptr, servicesOf(fake));
            dialog.show();
            QSignalSpy finished(dialog.watcher(), &QFutureWatcherBase::finished);
            dialog.close();
            QVERIFY(finished.wait(kWaitMs));
            QVERIFY(fake->sawStop);
            QCOMPARE(rows(dialog).size(), 0);
            QVERIFY(lastIsStretch(dialog));
        }
        fake->sawStop = false;
        {
            // Deleted on close while the task still runs: the task ends on its own.
            auto* dialog = new StructureFinderDialog(1, kBuiltInVersion, 0, 0, 0, nullptr, servicesOf(fake));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            QSignalSpy destroyed(dialog, &QObject::destroyed);
            dialog->close();
            QVERIFY(destroyed.wait(kWaitMs));
            QVERIFY(QThreadPool::globalInstance()->waitForDone(kWaitMs));
            QVERIFY(fake->sawStop);
        }
    }

    void centreAsksTheMapToMove()
    {
        auto fake = fakeWith({{kVillage, -480, 912}});
        StructureFinderDialog dialog(1, kBuiltInVersion, 0, 0, 0, nullptr, servicesOf(fake));
        QVERIFY(waitForSearch(dialog));
        QSignalSpy goTo(&dialog, &StructureFinderDialog::goTo);
        auto* centre = button<QPushButton>(rows(dialog).first(), "finderCentre");
        QCOMPARE(centre->toolTip(), QStringLiteral("在主地图居中到该结构"));
        QTest::mouseClick(centre, Qt::LeftButton);
        QCOMPARE(goTo.size(), 1);
        QCOMPARE(goTo.first(), QVariantList({-480, 912}));
    }

    // Runs before any "loot" tool is registered in this process.
    void lootIsDisabledWithoutTheTool()
    {
        QVERIFY(!toolTable::hasTool(QStringLiteral("loot")));
        StructureFinderDialog dialog(1, kBuiltInVersion, 0, 0, 0, nullptr, servicesOf(fakeWith({{kVillage, 1, 1}})));
        QVERIFY(waitForSearch(dialog));
        auto* loot = button<QPushButton>(rows(dialog).first(), "finderLoot");
        QVERIFY(!loot->isEnabled());
        QCOMPARE(loot->toolTip(), QStringLiteral("此版本尚未包含战利品计算器"));
    }

    void lootOpensTheToolForTheHitCentredOnTheFinder()
    {
        QVariantMap asked;
        QPointer<QDialog> opened;
        toolTable::registerTool(QStringLiteral("loot"), [&](QWidget* parent, const QVariantMap& args) {
            asked = args;
            opened = new QDialog(parent);
            opened->setMinimumSize(300, 200);
            return opened.data();
        });
        StructureFinderDialog dialog(1, kBuiltInVersion, 0, 0, 0, nullptr,
                                     servicesOf(fakeWith({{kVillage, 1, 1}, {kFortress, 9, 9}})));
        dialog.move(140, 90);
        dialog.show();
        QVERIFY(waitForSearch(dialog));
        auto* loot = button<QPushButton>(rows(dialog).first(), "finderLoot");
        QVERIFY(loot->isEnabled());
        QCOMPARE(loot->toolTip(), QStringLiteral("查看这个结构宝箱的物品概率与期望"));
        QTest::mouseClick(loot, Qt::LeftButton);

        QCOMPARE(asked, QVariantMap({{QStringLiteral("title"), QStringLiteral("村庄")}}));
        QVERIFY(opened);
        QCOMPARE(opened->parentWidget(), &dialog);
        QVERIFY(opened->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(opened->isVisible());
        QVERIFY(!opened->isModal());
        const QPoint centre = dialog.frameGeometry().center();
        QCOMPARE(opened->pos(), centre - QPoint(opened->width() / 2, opened->height() / 2));

        QTest::mouseClick(button<QPushButton>(rows(dialog).at(1), "finderLoot"), Qt::LeftButton);
        QCOMPARE(asked.value(QStringLiteral("title")).toString(), QStringLiteral("下界要塞"));
    }

    void missingDataWaitsForTheService()
    {
        QTemporaryDir empty;
        worldgen::setDataRoot(empty.path());
        WorldgenData service;
        QList<int> prepared;
        auto fake = fakeWith({{kVillage, 16, 16}});
        StructureFinderDialog::Services services = servicesOf(fake);
        services.data = &service;
        services.prepare = [&prepared](int mc) { prepared << mc; };
        StructureFinderDialog dialog(123456789, 1201, 0, 0, 0, nullptr, services);
        dialog.show();

        QVERIFY(dialog.dataPanel());
        QVERIFY(dialog.dataPanel()->isVisible());
        QCOMPARE(dialog.dataPanel()->release(), QStringLiteral("1.21.4"));
        QCOMPARE(prepared, QList<int>{1201});
        QVERIFY(!dialog.findButton()->isEnabled());
        QVERIFY(!dialog.watcher()->isRunning());

        // A failed build, or one of another release, leaves the panel up.
        WorldgenOutcome failed;
        failed.kind = WorldgenOutcome::NoServerFile;
        failed.release = QStringLiteral("1.21.4");
        emit service.finished(QStringLiteral("1.21.4"), failed);
        emit service.finished(QStringLiteral("1.20.6"), WorldgenOutcome());
        QVERIFY(dialog.dataPanel());
        QVERIFY(!dialog.watcher()->isRunning());
        QCOMPARE(fake->callsMade().size(), 0);

        // The release is there now: the first search runs, with the version id as it was given.
        worldgen::keepReleaseData(QStringLiteral("1.21.4"), std::make_shared<worldgen::ReleaseData>());
        emit service.finished(QStringLiteral("1.21.4"), WorldgenOutcome());
        QVERIFY(waitForSearch(dialog));
        QCOMPARE(fake->callsMade().size(), 1);
        QCOMPARE(fake->callsMade().first().mc, 1201);
        QVERIFY(!dialog.dataPanel());
        QCOMPARE(rows(dialog).size(), 1);
        worldgen::setDataRoot(QString());
    }
};

QTEST_MAIN(StructureFinderTest)
#include "tst_structurefinder.moc"
