// The integrity scan over a game directory laid out from the rig's files: the
// archive check of mods and packs, the game-file problems, notes for versions
// that cannot be read, the Java path and the summary line.
#include "ArchiveBuilder.h"
#include "GameRig.h"
#include "TempGameDir.h"

#include "app/Config.h"
#include "versions/IntegrityScan.h"
#include "versions/VersionManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

const QString kId = QStringLiteral("1.20.4");
const QString kLibrary = QStringLiteral("libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar");

QByteArray soundZip()
{
    return ZipBuilder().deflated("pack.mcmeta", "{\"pack\":{}}").deflated("a/b.txt", QByteArray(300, 'x')).bytes();
}

QStringList problems(const IntegrityReport& report)
{
    QStringList list;
    for (const IntegrityIssue& issue : report.issues)
        list << issue.name + QStringLiteral(": ") + issue.problem;
    return list;
}

} // namespace

class IntegrityScanTest : public QObject
{
    Q_OBJECT

private:
    GameRig* m_rig = nullptr;

    // Lays a complete install of kId into dir from the rig's bytes.
    void layOut(const TempGameDir& dir) { QVERIFY(m_rig->layOutVersion(dir.path(), kId)); }

private slots:
    void initTestCase()
    {
        m_rig = new GameRig;
        QVERIFY2(m_rig->isReady(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { delete m_rig; }

    void contentFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem"); // empty: sound

        const QByteArray zip = soundZip();
        const QByteArray empty = ZipBuilder().bytes();
        QTest::newRow("zero bytes") << "a.jar" << QByteArray() << "空文件，下载未完成";
        QTest::newRow("21 bytes") << "a.jar" << QByteArray("PK\x03\x04", 4) + QByteArray(17, '\0')
                                  << "文件过小，不是完整压缩包";
        QTest::newRow("text named like a zip") << "a.zip" << QByteArray("this is not an archive at all, sorry")
                                               << "不是有效的 jar / zip 文件";
        QTest::newRow("cut before its end record")
            << "a.jar" << zip.left(zip.size() - 22) << "压缩包不完整（缺结尾目录，多为下载中断）";
        QTest::newRow("22-byte empty zip") << "a.zip" << empty << "";
        QTest::newRow("central header at the start")
            << "a.jar" << QByteArray("PK\x01\x02", 4) + QByteArray(40, '\0') << "压缩包头部损坏";
        QTest::newRow("sound jar") << "a.jar" << zip << "";
        QTest::newRow("longest comment")
            << "a.zip" << ZipBuilder().deflated("x", "y").comment(QByteArray(65535, 'c')).bytes() << "";
        QTest::newRow("comment one byte too long to be searched")
            << "a.zip" << ZipBuilder().deflated("x", "y").bytes() + QByteArray(65536, 'c')
            << "压缩包不完整（缺结尾目录，多为下载中断）";
        QTest::newRow("disabled mod") << "a.jar.disabled" << QByteArray() << "空文件，下载未完成";
        QTest::newRow("upper-case name") << "A.JAR" << QByteArray() << "空文件，下载未完成";
    }
    void contentFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        TempGameDir dir;
        const QString folder = fileName.contains(QLatin1String(".jar"), Qt::CaseInsensitive)
                                   ? QStringLiteral("mods")
                                   : QStringLiteral("resourcepacks");
        const QString path = dir.writeFile(folder + QLatin1Char('/') + fileName, content);
        IntegrityReport report;
        scanContentFolder(dir.filePath(folder), QStringLiteral("模组"),
                          {QStringLiteral("*.jar"), QStringLiteral("*.jar.disabled"), QStringLiteral("*.zip")}, report);
        QCOMPARE(report.packsChecked, 1);
        if (problem.isEmpty()) {
            QVERIFY2(report.issues.isEmpty(), qPrintable(problems(report).join('\n')));
            return;
        }
        QCOMPARE(report.issues.size(), 1);
        const IntegrityIssue issue = report.issues.first();
        QCOMPARE(issue.problem, problem);
        QCOMPARE(issue.category, QStringLiteral("模组"));
        QCOMPARE(issue.name, fileName);
        QCOMPARE(issue.path, path);
        QCOMPARE(issue.expectedSize, qint64(-1));
        QVERIFY(!issue.repairable);
        QVERIFY(issue.version.isEmpty());
    }

    // Only matching, visible, plain files count, in name order; a missing folder adds nothing.
    void contentFolderSelection()
    {
        TempGameDir dir;
        dir.writeFile("mods/b.jar", QByteArray());
        dir.writeFile("mods/a.jar", QByteArray());
        dir.writeFile("mods/.hidden.jar", QByteArray());
        dir.writeFile("mods/readme.txt", QByteArray());
        dir.writeFile("mods/folder.jar/inner.txt", "x");
        IntegrityReport report;
        const QStringList patterns{QStringLiteral("*.jar"), QStringLiteral("*.jar.disabled")};
        scanContentFolder(dir.filePath("mods"), QStringLiteral("模组"), patterns, report);
        scanContentFolder(dir.filePath("shaderpacks"), QStringLiteral("光影"), patterns, report);
        QCOMPARE(report.packsChecked, 2);
        QCOMPARE(problems(report), (QStringList{"a.jar: 空文件，下载未完成", "b.jar: 空文件，下载未完成"}));
    }

    void gameFiles_data()
    {
        QTest::addColumn<QString>("damage"); // "delete", "truncate", "flip"
        QTest::addColumn<QString>("problem");
        QTest::newRow("deleted") << "delete" << "文件缺失";
        QTest::newRow("truncated") << "truncate" << "大小不符，下载不完整";
        QTest::newRow("same size, other bytes") << "flip" << "校验失败，SHA1 不匹配";
    }
    void gameFiles()
    {
        QFETCH(QString, damage);
        QFETCH(QString, problem);
        TempGameDir dir;
        layOut(dir);
        const QByteArray good = m_rig->expectedContent(kLibrary);
        if (damage == QLatin1String("delete"))
            QVERIFY(QFile::remove(dir.filePath(kLibrary)));
        else if (damage == QLatin1String("truncate"))
            dir.writeFile(kLibrary, good.left(good.size() / 2));
        else
            dir.writeFile(kLibrary, QByteArray(good.size(), 'z'));

        const IntegrityReport report = scanIntegrity({kId}, dir.path(), QString());
        QCOMPARE(report.versionsChecked, 1);
        QVERIFY(report.notes.isEmpty());
        QCOMPARE(report.issues.size(), 1);
        const IntegrityIssue issue = report.issues.first();
        QCOMPARE(issue.category, QStringLiteral("游戏文件"));
        QCOMPARE(issue.version, kId);
        QCOMPARE(issue.name, QStringLiteral("org.lwjgl:lwjgl:3.3.3"));
        QCOMPARE(issue.path, dir.filePath(kLibrary));
        QCOMPARE(issue.problem, problem);
        QCOMPARE(issue.expectedSize, qint64(good.size()));
        QVERIFY(issue.repairable);

        // The repair's jobs are exactly the files the scan reported.
        Config::instance().gameDir = dir.path();
        const QList<DownloadJob> jobs = gameFilesFor(kId);
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().dest, issue.path);
    }

    void cleanInstall()
    {
        TempGameDir dir;
        layOut(dir);
        dir.writeFile("mods/good.jar", soundZip());
        const IntegrityReport report = scanIntegrity({kId}, dir.path(), QString());
        QVERIFY2(report.issues.isEmpty(), qPrintable(problems(report).join('\n')));
        QVERIFY(report.notes.isEmpty());
        QCOMPARE(report.packsChecked, 1);
        QCOMPARE(integritySummary(report), QStringLiteral("已核对 1 个游戏版本 · 1 个本地资源包，发现 0 项问题，资源完整"));
    }

    void unreadableVersions_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("json"); // null: no file
        QTest::newRow("damaged JSON") << kId << QByteArray("{\"id\": \"1.20.4\", ");
        QTest::newRow("no JSON") << "9.9" << QByteArray();
        QTest::newRow("climbing id") << "../1.20.4" << QByteArray();
    }
    void unreadableVersions()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, json);
        TempGameDir dir;
        layOut(dir);
        if (!json.isNull())
            dir.writeFile("versions/" + id + "/" + id + ".json", json);
        const IntegrityReport report = scanIntegrity({id}, dir.path(), QString());
        QCOMPARE(report.versionsChecked, 1);
        QVERIFY(report.issues.isEmpty());
        QCOMPARE(report.notes, QStringList{QStringLiteral("版本 %1 的描述文件缺失或损坏，无法核对它的文件清单").arg(id)});
        // A note is a problem: the summary never calls such a report complete.
        QCOMPARE(integritySummary(report),
                 QStringLiteral("已核对 1 个游戏版本 · 0 个本地资源包，发现 1 项问题（其中 0 项可自动补全）"));
    }

    // A library path that would leave the libraries folder is named in a note, never checked as a path.
    void unsafeLibraryPath()
    {
        TempGameDir dir;
        layOut(dir);
        QJsonObject json = m_rig->versionJson(kId);
        QJsonArray libraries = json.value("libraries").toArray();
        QJsonObject evil{{"name", "evil:evil:1"},
                         {"downloads",
                          QJsonObject{{"artifact", QJsonObject{{"path", "../../outside.jar"},
                                                              {"url", "http://127.0.0.1:9/outside.jar"},
                                                              {"sha1", QString(40, 'a')},
                                                              {"size", 10}}}}}};
        libraries.append(evil);
        json.insert("libraries", libraries);
        dir.writeFile("versions/1.20.4/1.20.4.json", QJsonDocument(json).toJson());
        const IntegrityReport report = scanIntegrity({kId}, dir.path(), QString());
        QVERIFY2(report.issues.isEmpty(), qPrintable(problems(report).join('\n')));
        QCOMPARE(report.notes.size(), 1);
        QVERIFY2(report.notes.first().contains(QLatin1String("../../outside.jar")), qPrintable(report.notes.first()));
    }

    void javaPath_data()
    {
        QTest::addColumn<QString>("setting"); // "<dir>" stands for the game directory
        QTest::addColumn<bool>("reported");
        QTest::newRow("automatic") << "" << false;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("a folder") << "<dir>" << true;
        QTest::newRow("missing file") << "<dir>/no/java" << true;
        QTest::newRow("existing file") << "<dir>/bin/java" << false;
    }
    void javaPath()
    {
        QFETCH(QString, setting);
        QFETCH(bool, reported);
        TempGameDir dir;
        dir.writeFile("bin/java", "#!/bin/sh\n");
        setting.replace(QLatin1String("<dir>"), dir.path());
        const IntegrityReport report = scanIntegrity({}, dir.path(), setting);
        QCOMPARE(report.versionsChecked, 0);
        if (!reported) {
            QVERIFY(report.issues.isEmpty());
            return;
        }
        QCOMPARE(report.issues.size(), 1);
        const IntegrityIssue issue = report.issues.first();
        QCOMPARE(issue.category, QStringLiteral("运行环境"));
        QCOMPARE(issue.name, QStringLiteral("Java 可执行文件"));
        QCOMPARE(issue.path, setting);
        QCOMPARE(issue.problem, QStringLiteral("路径不存在，启动时无法使用"));
        QVERIFY(!issue.repairable);
    }

    // Game files first, then mods, shader packs, resource packs, then Java.
    void reportOrder()
    {
        TempGameDir dir;
        layOut(dir);
        QVERIFY(QFile::remove(dir.filePath(kLibrary)));
        dir.writeFile("resourcepacks/r.zip", QByteArray());
        dir.writeFile("shaderpacks/s.zip", QByteArray());
        dir.writeFile("mods/m.jar", QByteArray());
        const IntegrityReport report = scanIntegrity({kId}, dir.path(), dir.filePath("nojava"));
        QStringList categories;
        for (const IntegrityIssue& issue : report.issues)
            categories << issue.category;
        QCOMPARE(categories, (QStringList{"游戏文件", "模组", "光影", "资源包", "运行环境"}));
        QCOMPARE(report.packsChecked, 3);
        QCOMPARE(integritySummary(report),
                 QStringLiteral("已核对 1 个游戏版本 · 3 个本地资源包，发现 5 项问题（其中 1 项可自动补全）"));
    }
};

QTEST_GUILESS_MAIN(IntegrityScanTest)
#include "tst_integrityscan.moc"
