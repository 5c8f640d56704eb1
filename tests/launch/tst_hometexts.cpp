/*
 * Checks the text helpers behind the home page directly, without building the page. Most are
 * functions from plain values to finished Chinese texts and are compared word for word, so a
 * changed wording has to be changed here too. The run log and the mod count are checked for their
 * limits and for what they leave out, the latter on real files in a temporary folder.
 */
#include "launch/HomeTexts.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class HomeTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void statusWithoutVersion_data()
    {
        QTest::addColumn<bool>("installing");
        QTest::addColumn<QString>("status");
        QTest::newRow("idle") << false << "在版本页安装一个版本后即可启动";
        QTest::newRow("an install runs") << true << "正在安装游戏版本，装好后即可启动";
    }

    void statusWithoutVersion()
    {
        QFETCH(bool, installing);
        QFETCH(QString, status);
        QCOMPARE(home::statusWithoutVersion(installing), status);
    }

    // The loader is read from the id alone, by a case-sensitive search for "-fabric-".
    // "fabric-loader-0.15.11-1.20.1" has no hyphen in front of the word and "1.20.1-FABRIC-0.15"
    // differs in case, so both count as VANILLA. Likewise only the word "snapshot" gives the
    // snapshot badge; "24w14a" gets the release one.
    void hero_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("loaderColor");
        QTest::addColumn<QString>("badge");

        QTest::newRow("fabric") << "fabric-loader-0.15.11-1.20.1" << "VANILLA" << "#1D5BD6" << "正式版";
        QTest::newRow("fabric profile") << "1.20.1-fabric-0.15.11" << "FABRIC" << "#7B3FC4" << "Minecraft 1.20.1";
        QTest::newRow("snapshot word") << "1.21-snapshot-3" << "VANILLA" << "#1D5BD6" << "快照";
        QTest::newRow("weekly snapshot id") << "24w14a" << "VANILLA" << "#1D5BD6" << "正式版";
        QTest::newRow("release") << "1.20.4" << "VANILLA" << "#1D5BD6" << "正式版";
        QTest::newRow("upper-case fabric") << "1.20.1-FABRIC-0.15" << "VANILLA" << "#1D5BD6" << "正式版";
    }

    void hero()
    {
        QFETCH(QString, id);
        QFETCH(QString, loader);
        QFETCH(QString, loaderColor);
        QFETCH(QString, badge);
        const home::HeroTexts hero = home::heroFor(id);
        QCOMPARE(hero.title, id);
        QCOMPARE(hero.loader, loader);
        QCOMPARE(hero.loaderColor, loaderColor);
        QCOMPARE(hero.typeBadge, badge);
        // Colour and visibility of the badge are the same for each kind of version, so they are no
        // data columns.
        QCOMPARE(hero.typeColor, QStringLiteral("#47546B"));
        QVERIFY(hero.typeBadgeVisible);
    }

    void memoryReport_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("kind");

        const qint64 mb = 1024 * 1024;
        // Freed is 1048575 bytes, one short of a mebibyte, which still counts as nothing freed.
        // The remaining 199 MB and 1 byte is shown as 199 MB.
        QTest::newRow("just below a mebibyte")
            << 200 * mb << 200 * mb - (mb - 1) << "已是最省状态（已用 199 MB）"
            << "[内存] 优化完成，当前已很宽裕（199 MB），无需回收" << "内存已经很宽裕，无需优化" << 0;
        // The smallest amount that is reported as freed. 1 of 200 MB is 0.5%, which is shown as
        // 0%.
        QTest::newRow("exactly a mebibyte") << 200 * mb << 199 * mb << "已释放 1.0 MB（200 MB → 199 MB，0%）"
                                            << "[内存] 优化完成，释放 1.0 MB（200 MB → 199 MB，0%）"
                                            << "已释放 1.0 MB 内存" << 1;
        QTest::newRow("a quarter") << 400 * mb << 300 * mb << "已释放 100 MB（400 MB → 300 MB，25%）"
                                   << "[内存] 优化完成，释放 100 MB（400 MB → 300 MB，25%）" << "已释放 100 MB 内存"
                                   << 1;
        // The use rose by 20 MB. A negative difference is treated like no gain, so no negative
        // amount appears.
        QTest::newRow("grew meanwhile") << 100 * mb << 120 * mb << "已是最省状态（已用 120 MB）"
                                        << "[内存] 优化完成，当前已很宽裕（120 MB），无需回收"
                                        << "内存已经很宽裕，无需优化" << 0;
        // Zero readings take the same branch, which shows no percentage and so needs no division
        // by the first reading.
        QTest::newRow("unknown reading") << qint64(0) << qint64(0) << "已是最省状态（已用 0 B）"
                                         << "[内存] 优化完成，当前已很宽裕（0 B），无需回收"
                                         << "内存已经很宽裕，无需优化" << 0;
    }

    void memoryReport()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        QFETCH(QString, note);
        QFETCH(QString, log);
        QFETCH(QString, toast);
        QFETCH(int, kind);
        const home::MemoryReport report = home::memoryReport(before, after);
        QCOMPARE(report.note, note);
        QCOMPARE(report.logLine, log);
        QCOMPARE(report.toast, toast);
        QCOMPARE(report.toastKind, kind);
    }

    void installProgress()
    {
        // With byte counts of zero the size part is left out together with its separator.
        QCOMPARE(home::installProgress(3, 10, 0, 0), QStringLiteral("下载中 3 / 10"));
        QCOMPARE(home::installProgress(3, 10, 1536, 1024 * 1024),
                 QStringLiteral("下载中 3 / 10\u30001.5 KB / 1.0 MB"));
    }

    void runLogKeepsTheNewest400()
    {
        home::RunLog log;
        for (int i = 1; i <= 401; ++i)
            log.append(QStringLiteral("line %1").arg(i));
        QCOMPARE(log.lines().size(), 400);
        QVERIFY(log.lines().first().endsWith(QStringLiteral("] line 2")));
        QVERIFY(log.lines().last().endsWith(QStringLiteral("] line 401")));
        // Pins the whole line: a time as [hh:mm:ss], one space, then the text unchanged.
        QVERIFY(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] line 2$")).match(log.lines().first()).hasMatch());
    }

    void modFilesCountsEnabledAndDisabledJars()
    {
        QTemporaryDir dir;
        // A folder whose name ends in .jar must not be counted as a mod.
        QDir(dir.path()).mkpath(QStringLiteral("mods/folder.jar"));
        for (const char* name : {"a.jar", "b.jar", "c.jar.disabled", "notes.txt", "d.zip"}) {
            // The files stay empty, as only their names matter; each is closed when it goes out of
            // scope.
            QFile file(dir.filePath(QStringLiteral("mods/") + QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const home::ModFiles files = home::modFilesIn(dir.path());
        QCOMPARE(files.enabled, (QStringList{QStringLiteral("a.jar"), QStringLiteral("b.jar")}));
        QCOMPARE(files.disabled, 1);
        QCOMPARE(files.total(), 3);
        // A folder that does not exist gives a count of zero and no error.
        QCOMPARE(home::modFilesIn(dir.filePath(QStringLiteral("nowhere"))).total(), 0);
    }
};

QTEST_MAIN(HomeTextsTest)
#include "tst_hometexts.moc"
