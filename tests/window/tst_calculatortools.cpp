#include "app/Config.h"
#include "app/Endpoints.h"
#include "gamedata/DamageDialog.h"
#include "gamedata/LootDialog.h"
#include "gamedata/OreVoxelDialog.h"
#include "kit/ToolTable.h"
#include "seedmap/StructureFinderDialog.h"
#include "window/MainWindow.h"

#include <QLabel>
#include <QQuickWindow>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The game-data and seed-map tools the main window opens by name: "loot" (with the structure title
// as its argument, the village without one), "damage", "dye", "craft", the ore fly-through "voxel"
// (with the seed map's place as its arguments, a default place without them) and the structure
// finder "structure".
class CalculatorToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
        Config::instance().gameDir = m_gameDir.path();
        Config::instance().animations = false;
        // The home page's news stays off: no test reaches the internet.
        Config::instance().showNews = false;
    }

    void lootOpensTheVillageOrTheTitleGiven()
    {
        // The developer hook opens the village table shortly after the first show.
        qputenv("DOSK_OPEN_DIALOG", "loot");
        MainWindow window;
        window.show();
        qunsetenv("DOSK_OPEN_DIALOG");
        QTRY_COMPARE(window.findChildren<LootDialog*>().size(), 1);
        LootDialog* village = window.findChild<LootDialog*>();
        QVERIFY(village->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(village->table()->rowCount(), 13);
        QCOMPARE(village->table()->item(0, 0)->text(), QStringLiteral("面包"));

        // The structure finder's form: the hit's structure name as the "title" argument.
        std::unique_ptr<QWidget> tool(toolTable::createTool(
            QStringLiteral("loot"), &window, {{QStringLiteral("title"), QStringLiteral("下界要塞")}}));
        auto* fortress = qobject_cast<LootDialog*>(tool.get());
        QVERIFY(fortress);
        QCOMPARE(fortress->parentWidget(), &window);
        QCOMPARE(fortress->table()->rowCount(), 12);
        QCOMPARE(fortress->table()->item(0, 0)->text(), QStringLiteral("下界石英"));
        QVERIFY(fortress->note()->text().contains(QStringLiteral("平均 4 个箱子")));
    }

    void damageOpensWithItsDefaults()
    {
        MainWindow window;
        window.show();
        window.openTool(QStringLiteral("damage"));
        window.openTool(QStringLiteral("damage"));
        QCOMPARE(window.findChildren<DamageDialog*>().size(), 2);
        DamageDialog* dialog = window.findChild<DamageDialog*>();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->resultLabel()->text(), QStringLiteral("20.00"));
        QSignalSpy destroyed(dialog, &QObject::destroyed);
        dialog->close();
        QVERIFY(destroyed.wait(2000));
    }

    void gameDataToolsOpenOverTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dialogClass");
        QTest::newRow("dye") << "dye"
                             << "DyeDialog";
        QTest::newRow("craft") << "craft"
                               << "CraftDialog";
        QTest::newRow("voxel") << "voxel"
                               << "OreVoxelDialog";
        QTest::newRow("structure") << "structure"
                                   << "StructureFinderDialog";
    }

    void gameDataToolsOpenOverTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, dialogClass);
        MainWindow window;
        window.show();
        window.openTool(name);
        QWidget* dialog = nullptr;
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (child->inherits(qPrintable(dialogClass)))
                dialog = child;
        }
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QSignalSpy destroyed(dialog, &QObject::destroyed);
        dialog->close();
        QVERIFY(destroyed.wait(2000));
    }

    void voxelOpensAtThePlaceGiven()
    {
        MainWindow window;
        const QVariantMap place{{QStringLiteral("seed"), qulonglong(0xFFFFFFFFFFFFFFFFULL)},
                                {QStringLiteral("version"), 1201},
                                {QStringLiteral("dimension"), -1},
                                {QStringLiteral("x"), 100},
                                {QStringLiteral("z"), -200}};
        std::unique_ptr<QWidget> tool(toolTable::createTool(QStringLiteral("voxel"), &window, place));
        auto* nether = qobject_cast<OreVoxelDialog*>(tool.get());
        QVERIFY(nether);
        QCOMPARE(nether->parentWidget(), &window);
        QVERIFY(nether->titleLabel()->text().contains(QStringLiteral("下界")));
        QVERIFY(nether->infoLabel()->text().startsWith(
            QStringLiteral("种子 18446744073709551615　·　中心 X 100 Z -200")));

        std::unique_ptr<QWidget> plain(toolTable::createTool(QStringLiteral("voxel"), &window));
        auto* overworld = qobject_cast<OreVoxelDialog*>(plain.get());
        QVERIFY(overworld);
        QVERIFY(overworld->titleLabel()->text().contains(QStringLiteral("主世界")));
        QVERIFY(overworld->infoLabel()->text().startsWith(QStringLiteral("种子 123456789　·　中心 X 0 Z 0")));
    }

    void structureOpensTheFinderAtItsFixedPlace()
    {
        MainWindow window;
        std::unique_ptr<QWidget> tool(toolTable::createTool(QStringLiteral("structure"), &window));
        auto* finder = qobject_cast<StructureFinderDialog*>(tool.get());
        QVERIFY(finder);
        QStringList texts;
        for (const QLabel* label : finder->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("结构定位 · 主世界")));
        QVERIFY(texts.contains(QStringLiteral("从地图中心 (0, 0) 出发，找种子 123456789 周围的结构")));
    }

private:
    QTemporaryDir m_gameDir;
};

QTEST_MAIN(CalculatorToolsTest)
#include "tst_calculatortools.moc"
