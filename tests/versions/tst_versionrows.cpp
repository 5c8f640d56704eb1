// What the versions page lists for a search text, a kind filter and a row
// budget, the kind labels, and removing an installed version's folder.
#include "TempGameDir.h"

#include "versions/VersionRows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

VersionInfo version(const QString& id, const QString& type)
{
    return {id, type, QDateTime()};
}

// "1.20.4" (installed too), "24w14a", "1.20.1", r000…r099 releases, s000…s049 snapshots.
QList<VersionInfo> catalogue()
{
    QList<VersionInfo> list{version("1.20.4", "release"), version("24w14a", "snapshot"), version("1.20.1", "release")};
    for (int i = 0; i < 100; ++i)
        list << version(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), "release");
    for (int i = 0; i < 50; ++i)
        list << version(QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0')), "snapshot");
    return list;
}

// 70 installed: "1.20.4" and inst00…inst68.
QList<VersionInfo> installed()
{
    QList<VersionInfo> list{version("1.20.4", "release")};
    for (int i = 0; i < 69; ++i)
        list << version(QStringLiteral("inst%1").arg(i, 2, 10, QLatin1Char('0')), "release");
    return list;
}

} // namespace

class VersionRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("installedRows");
        QTest::addColumn<QStringList>("catalogueHead"); // the first catalogue rows
        QTest::addColumn<int>("catalogueRows");
        QTest::addColumn<int>("filteredCount");
        QTest::addColumn<bool>("loadMore");

        QTest::newRow("first page: installed only") << "" << 0 << 60 << 70 << QStringList{} << 0 << 153 << true;
        QTest::newRow("one more page") << "" << 0 << 120 << 70 << QStringList{"24w14a", "1.20.1", "r000"} << 50
                                       << 153 << true;
        QTest::newRow("everything") << "" << 0 << 240 << 70 << QStringList{"24w14a"} << 152 << 153 << false;
        QTest::newRow("search") << "1.20" << 0 << 60 << 1 << QStringList{"1.20.1"} << 1 << 2 << false;
        QTest::newRow("search, snapshots: installed releases stay")
            << "1.20" << 2 << 60 << 1 << QStringList{} << 0 << 0 << false;
        QTest::newRow("letter case ignored") << "INST0" << 1 << 60 << 10 << QStringList{} << 0 << 0 << false;
        QTest::newRow("snapshots") << "" << 2 << 60 << 70 << QStringList{} << 0 << 51 << false;
        QTest::newRow("snapshots, one more page")
            << "" << 2 << 120 << 70 << QStringList{"24w14a", "s000"} << 50 << 51 << false;
        QTest::newRow("releases, search") << "r01" << 1 << 60 << 0 << QStringList{"r010", "r011"} << 10 << 10 << false;
    }
    void plan()
    {
        QFETCH(QString, filter);
        QFETCH(int, kind);
        QFETCH(int, limit);
        QFETCH(int, installedRows);
        QFETCH(QStringList, catalogueHead);
        QFETCH(int, catalogueRows);
        QFETCH(int, filteredCount);
        QFETCH(bool, loadMore);
        const VersionRowPlan plan = planVersionRows(catalogue(), installed(), filter, kind, limit);
        QCOMPARE(plan.installed.size(), installedRows);
        QCOMPARE(plan.catalogue.size(), catalogueRows);
        for (int i = 0; i < catalogueHead.size(); ++i)
            QCOMPARE(plan.catalogue.at(i).id, catalogueHead.at(i));
        for (const VersionInfo& row : plan.catalogue)
            QVERIFY2(row.id != QLatin1String("1.20.4"), "an installed version is listed twice");
        QCOMPARE(plan.filteredCount, filteredCount);
        QCOMPARE(plan.installedCount, 70);
        QCOMPARE(plan.loadMore, loadMore);
    }

    // Which empty state the list shows: the table is the rule, the texts are the page's.
    void emptyState_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("haveCatalogue");
        QTest::addColumn<bool>("haveInstalled");
        QTest::addColumn<bool>("fetching");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("retry");
        const QString reason = QStringLiteral("找不到服务器，请检查网络连接（Host x not found）");
        QTest::newRow("rows shown") << "" << true << false << false << QString() << QString() << false << false;
        QTest::newRow("installed only, offline")
            << "" << false << true << false << reason << QString() << false << false;
        QTest::newRow("first fetch") << "" << false << false << true << QString() << "正在获取版本清单…" << true
                                     << false;
        QTest::newRow("retry while an old failure stands")
            << "" << false << false << true << reason << "正在获取版本清单…" << true << false;
        QTest::newRow("offline") << "" << false << false << false << reason << "版本清单获取失败" << false << true;
        QTest::newRow("never fetched") << "" << false << false << false << QString() << "还没有版本清单" << false
                                       << true;
        QTest::newRow("search finds nothing")
            << "zzz" << true << false << false << QString() << "没有匹配的版本" << false << false;
    }
    void emptyState()
    {
        QFETCH(QString, filter);
        QFETCH(bool, haveCatalogue);
        QFETCH(bool, haveInstalled);
        QFETCH(bool, fetching);
        QFETCH(QString, failure);
        QFETCH(QString, title);
        QFETCH(bool, busy);
        QFETCH(bool, retry);
        const QList<VersionInfo> manifest = haveCatalogue ? catalogue() : QList<VersionInfo>();
        const QList<VersionInfo> local = haveInstalled ? installed() : QList<VersionInfo>();
        const VersionRowPlan plan = planVersionRows(manifest, local, filter, AllKinds, 60);
        const VersionListEmpty empty = versionListEmpty(plan, manifest.isEmpty(), fetching, failure);
        QCOMPARE(empty.shown, !title.isEmpty());
        QCOMPARE(empty.title, title);
        QCOMPARE(empty.busy, busy);
        QCOMPARE(empty.retry, retry);
        if (retry && !failure.isEmpty())
            QCOMPARE(empty.detail, failure); // the reason itself, not a generic line
    }

    void labels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("release") << "release" << "正式版";
        QTest::newRow("snapshot") << "snapshot" << "快照";
        QTest::newRow("old_beta") << "old_beta" << "远古 Beta";
        QTest::newRow("old_alpha") << "old_alpha" << "远古 Alpha";
        QTest::newRow("legacyfabric") << "legacyfabric" << "Legacy Fabric";
        QTest::newRow("neoforge") << "neoforge" << "NeoForge";
        QTest::newRow("unknown") << "pending" << "pending";
    }
    void labels()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(versionKindLabel(type), label);
    }

    void subtitle()
    {
        QCOMPARE(versionSubtitle({"1.20.4", "release", QDateTime::fromString("2023-12-07T12:56:20+00:00", Qt::ISODate)}),
                 QStringLiteral("正式版　·　2023-12-07"));
        QCOMPARE(versionSubtitle({"x", "fabric", QDateTime()}), QStringLiteral("Fabric　·　未知日期"));
        QCOMPARE(loaderForVersion("1.20.4-fabric-0.15.11"), QStringLiteral("fabric"));
        QCOMPARE(loaderForVersion("1.20.4"), QString());
    }

    // A copied folder whose JSON names another version is deleted as itself.
    void removeCopiedFolder()
    {
        TempGameDir dir;
        dir.writeFile("versions/1.20.4/1.20.4.json", "{\"id\":\"1.20.4\"}");
        dir.writeFile("versions/1.20.4 copy/1.20.4 copy.json", "{\"id\":\"1.20.4\"}");
        dir.writeFile("versions/1.20.4 copy/1.20.4 copy.jar", "jar");
        QCOMPARE(removeVersionFolder(dir.filePath("versions"), "1.20.4 copy"), QStringList());
        QVERIFY(!dir.exists("versions/1.20.4 copy"));
        QVERIFY(dir.exists("versions/1.20.4/1.20.4.json"));
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("climbing") << "../saves";
        QTest::newRow("backslash") << "a\\b";
    }
    void refusedNames()
    {
        QFETCH(QString, id);
        TempGameDir dir;
        dir.writeFile("versions/1.20.4/1.20.4.json", "{}");
        dir.writeFile("saves/world/level.dat", "x");
        QVERIFY(!removeVersionFolder(dir.filePath("versions"), id).isEmpty());
        QVERIFY(dir.exists("versions/1.20.4/1.20.4.json"));
        QVERIFY(dir.exists("saves/world/level.dat"));
    }

    // A link in the versions folder is never followed out of it.
    void linkOutIsKept()
    {
        TempGameDir dir;
        dir.writeFile("saves/world/level.dat", "x");
        QVERIFY(QDir().mkpath(dir.filePath("versions")));
        QVERIFY(QFile::link(dir.filePath("saves"), dir.filePath("versions/evil")));
        QVERIFY(!removeVersionFolder(dir.filePath("versions"), "evil").isEmpty());
        QVERIFY(dir.exists("saves/world/level.dat"));
        // Inside a real version folder a link is removed as a link.
        dir.writeFile("versions/1.20.4/1.20.4.json", "{}");
        QVERIFY(QFile::link(dir.filePath("saves"), dir.filePath("versions/1.20.4/saves-link")));
        QCOMPARE(removeVersionFolder(dir.filePath("versions"), "1.20.4"), QStringList());
        QVERIFY(dir.exists("saves/world/level.dat"));
    }

    // What cannot be removed is named. An immutable file (chattr) resists even root.
    void leftOverIsNamed()
    {
        TempGameDir dir;
        dir.writeFile("versions/old/old.json", "{}");
        const QString locked = dir.writeFile("versions/old/natives/locked.so", "x");
        if (QProcess::execute("chattr", {"+i", locked}) != 0)
            QSKIP("chattr cannot make a file immutable here");
        const QStringList left = removeVersionFolder(dir.filePath("versions"), "old");
        QProcess::execute("chattr", {"-i", locked});
        QCOMPARE(left, QStringList{locked});
        QVERIFY(!dir.exists("versions/old/old.json"));
    }
};

QTEST_GUILESS_MAIN(VersionRowsTest)
#include "tst_versionrows.moc"
