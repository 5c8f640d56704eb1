#include "launch/Classpath.h"

#include "TempGameDir.h"

#include <QFile>
#include <QtTest>

namespace {

LibraryEntry library(const QString& path, bool native = false)
{
    LibraryEntry entry;
    entry.path = path;
    entry.native = native;
    return entry;
}

void setTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

class TestClasspath : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void buildPutsTheJarFirstWithoutNativesOrTwins();
    void storedListIsReadBack();
    void staleOrForeignCacheIsNotUsed_data();
    void staleOrForeignCacheIsNotUsed();
    void loopingChainEnds();

private:
    QScopedPointer<TempGameDir> m_game;
    QDateTime m_now;
};

void TestClasspath::init()
{
    m_game.reset(new TempGameDir);
    m_now = QDateTime::currentDateTime();
    m_game->writeFile("versions/fabric-1.20.4/fabric-1.20.4.json", "{\"inheritsFrom\": \"1.20.4\"}");
    m_game->writeFile("versions/1.20.4/1.20.4.json", "{\"id\": \"1.20.4\"}");
    setTime(m_game->filePath("versions/fabric-1.20.4/fabric-1.20.4.json"), m_now.addSecs(-100));
    setTime(m_game->filePath("versions/1.20.4/1.20.4.json"), m_now.addSecs(-100));
}

void TestClasspath::buildPutsTheJarFirstWithoutNativesOrTwins()
{
    const Classpath classpath(m_game->path(), "fabric-1.20.4");
    const QString gd = m_game->path();
    const QStringList entries = classpath.build(
        gd + "/versions/1.20.4/1.20.4.jar", {library("org/b/b.jar"), library("org/lwjgl/lwjgl-natives-linux.jar", true),
                                             library("org/a/a.jar"), library("org/b/b.jar"), library("org/B/b.jar")});
    QCOMPARE(entries, (QStringList{gd + "/versions/1.20.4/1.20.4.jar", gd + "/libraries/org/b/b.jar",
                                   gd + "/libraries/org/a/a.jar", gd + "/libraries/org/B/b.jar"}));
}

void TestClasspath::storedListIsReadBack()
{
    const Classpath classpath(m_game->path(), "fabric-1.20.4");
    const QStringList entries{m_game->path() + "/versions/1.20.4/1.20.4.jar", m_game->path() + "/libraries/a 1/ä.jar"};
    classpath.store(entries);
    QCOMPARE(m_game->readFile("versions/fabric-1.20.4/.classpath"), entries.join('\n').toUtf8());
    QCOMPARE(classpath.cached(), entries);

    // A cache exactly as old as the JSON still counts; blank lines are skipped.
    m_game->writeFile("versions/fabric-1.20.4/.classpath", "\n" + entries.join("\n\n").toUtf8() + "\n");
    setTime(classpath.cachePath(), m_now.addSecs(-100));
    QCOMPARE(classpath.cached(), entries);
}

void TestClasspath::staleOrForeignCacheIsNotUsed_data()
{
    QTest::addColumn<QString>("newerJson");
    QTest::addColumn<QString>("entry");
    QTest::newRow("own JSON newer") << "versions/fabric-1.20.4/fabric-1.20.4.json"
                                    << "libraries/a.jar";
    QTest::newRow("parent JSON newer") << "versions/1.20.4/1.20.4.json"
                                       << "libraries/a.jar";
    QTest::newRow("entry of another game directory") << QString() << "/elsewhere/.minecraft/libraries/a.jar";
    QTest::newRow("entry climbing out") << QString() << "libraries/../../a.jar";
    QTest::newRow("empty cache") << QString() << QString();
}

void TestClasspath::staleOrForeignCacheIsNotUsed()
{
    QFETCH(QString, newerJson);
    QFETCH(QString, entry);

    const Classpath classpath(m_game->path(), "fabric-1.20.4");
    const QString line = entry.startsWith('/') || entry.isEmpty() ? entry : m_game->path() + "/" + entry;
    classpath.store({m_game->path() + "/versions/1.20.4/1.20.4.jar", line});
    if (entry.isEmpty())
        classpath.store({});
    setTime(classpath.cachePath(), m_now.addSecs(-50));
    if (!newerJson.isEmpty())
        setTime(m_game->filePath(newerJson), m_now.addSecs(-10));
    QCOMPARE(classpath.cached(), QStringList());
}

void TestClasspath::loopingChainEnds()
{
    m_game->writeFile("versions/a/a.json", "{\"inheritsFrom\": \"b\"}");
    m_game->writeFile("versions/b/b.json", "{\"inheritsFrom\": \"a\"}");
    const Classpath classpath(m_game->path(), "a");
    classpath.store({m_game->path() + "/libraries/x.jar"});
    QCOMPARE(classpath.cached(), QStringList{m_game->path() + "/libraries/x.jar"});
}

QTEST_GUILESS_MAIN(TestClasspath)
#include "tst_classpath.moc"
