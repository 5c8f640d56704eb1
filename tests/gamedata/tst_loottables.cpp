#include "gamedata/LootTables.h"

#include <QTest>

class LootTablesTest : public QObject
{
    Q_OBJECT

private slots:
    void titlesFindTheirRow_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("chests");
        // The longer name wins although the shorter one occurs in the title too.
        QTest::newRow("nether fortress") << "下界要塞"
                                         << "下界要塞" << 12 << 4;
        QTest::newRow("stronghold") << "要塞"
                                    << "要塞" << 14 << 6;
        QTest::newRow("pillager outpost") << "掠夺者前哨站"
                                          << "前哨站" << 9 << 3;
        QTest::newRow("village") << "村庄"
                                 << "村庄" << 13 << 3;
        QTest::newRow("title around the name") << "大型村庄（平原）"
                                               << "村庄" << 13 << 3;
        QTest::newRow("ocean ruin") << "海底废墟" << QString() << 0 << 0;
        QTest::newRow("ruined portal") << "废弃传送门" << QString() << 0 << 0;
        QTest::newRow("amethyst geode") << "紫晶洞" << QString() << 0 << 0;
        QTest::newRow("end island") << "末地岛屿" << QString() << 0 << 0;
        QTest::newRow("empty") << QString() << QString() << 0 << 0;
    }

    void titlesFindTheirRow()
    {
        QFETCH(QString, title);
        QFETCH(QString, row);
        QFETCH(int, items);
        QFETCH(int, chests);
        const LootReport report = lootReport(title);
        QCOMPARE(report.lines.size(), items);
        if (row.isEmpty()) {
            QVERIFY(!report.structure);
            QCOMPARE(report.note, QStringLiteral("这个结构没有公开的箱子战利品表（或主要是刷怪 / 装饰结构），"
                                                 "可以看地图坐标和生物群系信息。"));
            return;
        }
        QVERIFY(report.structure);
        QCOMPARE(QString::fromUtf8(report.structure->name), row);
        QCOMPARE(report.structure->chestsPerStructure, chests);
        QCOMPARE(report.note,
                 QStringLiteral("数据整理自 Minecraft Wiki 的战利品表。概率是「单个箱子中出现至少一次」的机会；"
                                "「每结构期望」按该结构平均 %1 个箱子折算。实际掉落仍受种子与随机数影响。")
                     .arg(chests));
    }

    void lookupIsCaseSensitive()
    {
        QCOMPARE(QString::fromUtf8(findLootStructure(QStringLiteral("TNT 沉船"))->name), QStringLiteral("沉船"));
        QVERIFY(!findLootStructure(QStringLiteral("shipwreck")));
    }

    void villageLinesAreSortedAndFormatted()
    {
        const LootReport report = lootReport(QStringLiteral("村庄"));
        QStringList names;
        for (const LootLine& line : report.lines)
            names << line.item;
        // Ties keep their table order: 马铃薯 and 胡萝卜 at 1.2, 铁剑 and 铁头盔 at 0.08.
        QCOMPARE(names, QStringList({"面包", "小麦", "苹果", "橡木原木", "铁锭", "马铃薯", "胡萝卜", "煤炭", "金锭",
                                     "绿宝石", "铁镐", "铁剑", "铁头盔"}));
        const LootLine& bread = report.lines.first();
        QCOMPARE(bread.probability, QStringLiteral("66.0%"));
        QCOMPARE(bread.count, QStringLiteral("1 – 3"));
        QCOMPARE(bread.perChest, QStringLiteral("1.32"));
        QCOMPARE(bread.perStructure, QStringLiteral("3.96"));
        const LootLine& pickaxe = report.lines.at(10);
        QCOMPARE(pickaxe.item, QStringLiteral("铁镐"));
        QCOMPARE(pickaxe.probability, QStringLiteral("5.0%"));
        QCOMPARE(pickaxe.count, QStringLiteral("1"));
        QCOMPARE(pickaxe.perChest, QStringLiteral("0.05"));
        QCOMPARE(pickaxe.perStructure, QStringLiteral("0.15"));
    }

    void everyRowIsWellFormed()
    {
        const QVector<LootStructure>& tables = lootTables();
        QCOMPARE(tables.size(), 18);
        QCOMPARE(&tables, &lootTables());
        for (const LootStructure& row : tables) {
            QVERIFY2(!row.items.isEmpty() && row.items.size() <= 14, row.name);
            for (const LootItem& item : row.items) {
                QVERIFY2(item.probability > 0 && item.probability <= 1, item.name);
                QVERIFY2(item.minCount >= 1 && item.minCount <= item.maxCount, item.name);
            }
            // Every row is found by its own name.
            QCOMPARE(findLootStructure(QString::fromUtf8(row.name)), &row);
        }
    }
};

QTEST_GUILESS_MAIN(LootTablesTest)
#include "tst_loottables.moc"
