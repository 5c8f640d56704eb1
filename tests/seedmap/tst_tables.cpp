#include "seedmap/SeedMapTables.h"

#include <QtTest>

using namespace SeedMap;

// The seed map's vocabulary: the rows and fallbacks every screen relies on.
class TestTables : public QObject
{
    Q_OBJECT

private slots:
    void biomes_data();
    void biomes();
    void structures_data();
    void structures();
    void sharedMarkerColours();
    void dimensions_data();
    void dimensions();
    void versionRows();
    void versionNotes();
    void approximationNotes_data();
    void approximationNotes();
};

void TestTables::biomes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");

    QTest::newRow("listed") << 1 << "平原"
                            << "#8bc34a";
    QTest::newRow("listed variant id") << 131 << "裸岩山峰"
                                       << "#9c9c9c";
    QTest::newRow("same name, own colour") << 182 << "裸岩山峰"
                                           << "#9c9c84";
    QTest::newRow("last listed") << 186 << "苍白之园"
                                 << "#9c9c8c";
    QTest::newRow("void") << 127 << "虚空"
                          << "#202020";
    QTest::newRow("variant of desert") << 130 << "沙漠（变种）"
                                       << "#fbd26a";
    QTest::newRow("variant of ocean") << 128 << "海洋（变种）"
                                      << "#1a48c4";
    QTest::newRow("variant of the last base") << 167 << "恶地高原（变种）"
                                              << "#c8701f";
    QTest::newRow("past the variants") << 168 << "竹林"
                                       << "#3fa840";
    QTest::newRow("gap between listed ids") << 176 << "群系 #176"
                                            << "#9aaf8b";
    QTest::newRow("past the old ids") << 54 << "群系 #54"
                                      << "#9aaf8b";
    QTest::newRow("negative") << -1 << "群系 #-1"
                              << "#9aaf8b";
    QTest::newRow("above the table") << 187 << "群系 #187"
                                     << "#9aaf8b";
}

void TestTables::biomes()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, colour);
    QCOMPARE(biomeName(id), name);
    QCOMPARE(biomeColor(id).name(), colour);
}

void TestTables::structures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");

    QTest::newRow("first") << 1 << "沙漠神殿"
                           << "#ffb74d";
    QTest::newRow("village") << 5 << "村庄"
                             << "#ffd54f";
    QTest::newRow("last") << 24 << "试炼密室"
                          << "#ec407a";
    QTest::newRow("stronghold") << 1000 << "要塞"
                                << "#26a69a";
    QTest::newRow("zero") << 0 << "结构 #0"
                          << "#5a677d";
    QTest::newRow("25") << 25 << "结构 #25"
                        << "#5a677d";
    QTest::newRow("999") << 999 << "结构 #999"
                         << "#5a677d";
    QTest::newRow("above 1000") << 1001 << "结构 #1001"
                                << "#5a677d";
    QTest::newRow("negative") << -3 << "结构 #-3"
                              << "#5a677d";
}

void TestTables::structures()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, colour);
    QCOMPARE(structureName(type), name);
    QCOMPARE(structureColor(type).name(), colour);
}

void TestTables::sharedMarkerColours()
{
    QCOMPARE(structureColor(3).name(), QStringLiteral("#8d6e63"));
    QCOMPARE(structureColor(7), structureColor(3));
    QCOMPARE(structureColor(19), structureColor(3));
    QCOMPARE(structureColor(9).name(), QStringLiteral("#a1887f"));
    QCOMPARE(structureColor(15), structureColor(9));
}

void TestTables::dimensions_data()
{
    QTest::addColumn<int>("dim");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("catalogue");
    QTest::addColumn<QList<int>>("dense");
    QTest::addColumn<QList<int>>("mapTypes");

    QTest::newRow("overworld") << 0 << "主世界"
                               << QList<int>{5, 1, 2, 3, 4, 8, 9, 10, 13, 23, 24, 7, 6, 11, 1000, 15, 14, 17, 16}
                               << QList<int>{15, 14, 17, 16}
                               << QList<int>{5, 1, 2, 3, 4, 8, 9, 10, 13, 23, 24, 7, 6, 11};
    QTest::newRow("nether") << -1 << "下界" << QList<int>{18, 19, 12} << QList<int>{} << QList<int>{18, 19, 12};
    QTest::newRow("end") << 1 << "末地" << QList<int>{20, 21, 22} << QList<int>{21, 22} << QList<int>{20};
    QTest::newRow("2 is the end") << 2 << "末地" << QList<int>{20, 21, 22} << QList<int>{21, 22} << QList<int>{20};
}

void TestTables::dimensions()
{
    QFETCH(int, dim);
    QFETCH(QString, name);
    QFETCH(QList<int>, catalogue);
    QFETCH(QList<int>, dense);
    QFETCH(QList<int>, mapTypes);

    QCOMPARE(dimensionName(dim), name);
    QList<int> types;
    QList<int> denseTypes;
    for (const CatalogueEntry& entry : structureCatalogue(dim)) {
        types.append(entry.type);
        if (entry.dense)
            denseTypes.append(entry.type);
        QCOMPARE(entry.name, structureName(entry.type));
    }
    QCOMPARE(types, catalogue);
    QCOMPARE(denseTypes, dense);
    QCOMPARE(structureTypes(dim), mapTypes);
}

void TestTables::versionRows()
{
    const QList<VersionEntry> rows = versions();
    QStringList labels;
    QList<int> ids;
    for (const VersionEntry& row : rows) {
        labels.append(row.label);
        ids.append(row.mc);
    }
    QCOMPARE(labels, QStringList({"26.4",   "26.3",   "26.2",   "26.1",   "25.4",   "25.3",   "25.2",   "25.1",
                                  "1.21.4", "1.21.3", "1.21.1", "1.21",   "1.20.6", "1.20",   "1.19.4", "1.19",
                                  "1.18.2", "1.17.1", "1.16.5", "1.15.2", "1.14.4", "1.13.2", "1.12.2"}));
    QCOMPARE(ids,
             QList<int>({28, 28, 28, 28, 28, 28, 28, 28, 28, 27, 26, 28, 25, 25, 24, 24, 22, 21, 20, 18, 17, 16, 15}));
    QCOMPARE(rows.at(labels.indexOf("1.21")).mc, 28);
}

void TestTables::versionNotes()
{
    QVERIFY(versionNote(27).isEmpty());
    QVERIFY(versionNote(15).isEmpty());
    QCOMPARE(versionNote(28), QStringLiteral("26.x / 1.21.4 使用最新群系与结构生成规则"));
    QCOMPARE(versionNote(1201), versionNote(28));
}

void TestTables::approximationNotes_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("dim");
    QTest::addColumn<QString>("note");
    const QString before118 = QStringLiteral("1.18 之前的版本，生物群系为近似");
    const QString noiseDetails = QStringLiteral("少数未公开的噪声细节为推定，个别地点的群系可能与游戏不同");
    const QString end = QStringLiteral("末地外围的群系为近似");
    QTest::newRow("1.12.2 overworld") << 15 << 0 << before118;
    QTest::newRow("1.17.1 nether") << 21 << -1 << before118;
    QTest::newRow("1.16.5 nether") << 20 << -1 << before118;
    QTest::newRow("1.15.2 nether") << 18 << -1 << QString();
    QTest::newRow("1.18.2 overworld") << 22 << 0 << noiseDetails;
    QTest::newRow("1.21.4 nether") << 28 << -1 << noiseDetails;
    QTest::newRow("1.21.4 end") << 28 << 1 << end;
    QTest::newRow("1.12.2 end") << 15 << 1 << end;
    QTest::newRow("code 2 is the end") << 22 << 2 << end;
    QTest::newRow("finder's 1201") << 1201 << 0 << noiseDetails;
}

void TestTables::approximationNotes()
{
    QFETCH(int, mc);
    QFETCH(int, dim);
    QFETCH(QString, note);
    QCOMPARE(approximationNote(mc, dim), note);
}

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
