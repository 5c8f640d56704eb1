/*
 * Checks how ModManager lists, renames and deletes mod and shader pack files on disk, with no
 * network involved. Before each test or data row, init() makes a fresh temporary game folder and
 * points the shared Config at it, and cleanup() deletes it. A test writes its files first, then
 * builds its own manager, acts on it, and reads the outcome back through the listing, the signal
 * count and the disk. An enabled mod ends in .jar, and switching it off adds .disabled to the
 * name.
 */
#include "TempGameDir.h"

#include "app/Config.h"
#include "mods/ModManager.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Flattens each entry to "file on" or "file off", so one comparison covers order, names and state
// together.
QStringList names(const QList<LocalMod>& list)
{
    QStringList result;
    for (const LocalMod& mod : list)
        result << mod.fileName + (mod.enabled ? QStringLiteral(" on") : QStringLiteral(" off"));
    return result;
}

} // namespace

class ModsLocalTest : public QObject
{
    Q_OBJECT

private:
    TempGameDir* m_dir = nullptr;

private slots:
    void initTestCase() { registerModMetaTypes(); }

    void init()
    {
        // Qt Test runs init() and cleanup() around every data row as well, so files left by one
        // row never reach the next.
        m_dir = new TempGameDir;
        Config::instance().gameDir = m_dir->path();
    }
    void cleanup() { delete m_dir; }

    void noFolder()
    {
        ModManager manager;
        QVERIFY(manager.localMods().isEmpty());
        QVERIFY(manager.localPacks().isEmpty());
    }

    void listing()
    {
        m_dir->writeFile("mods/a.jar", "aaaa");
        m_dir->writeFile("mods/B.JAR", "b");
        m_dir->writeFile("mods/c.jar.disabled", "cc");
        m_dir->writeFile("mods/.hidden.jar", "h");
        m_dir->writeFile("mods/notes.txt", "n");
        m_dir->writeFile("mods/folder.jar/inside.jar", "f");
        m_dir->writeFile("shaderpacks/x.zip", "x");
        m_dir->writeFile("shaderpacks/y.zip.disabled", "y");
        m_dir->writeFile("shaderpacks/z.txt", "z");
        ModManager manager;
        const QList<LocalMod> mods = manager.localMods();
        // The hidden file, the text file and the directory named folder.jar are left out. B.JAR
        // comes first because upper-case letters sort before lower-case ones, and it counts as off
        // although its name has no .disabled.
        QCOMPARE(names(mods), QStringList({"B.JAR off", "a.jar on", "c.jar.disabled off"}));
        // Index 1 is a.jar, whose four bytes "aaaa" give the size.
        QCOMPARE(mods.at(1).size, qint64(4));
        QCOMPARE(names(manager.localPacks()), QStringList({"x.zip on", "y.zip.disabled off"}));
        QCOMPARE(manager.modsDir(), m_dir->path() + "/mods");
        QCOMPARE(manager.shaderpacksDir(), m_dir->path() + "/shaderpacks");
    }

    void switching_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("off") << QStringList{"a.jar"} << "a.jar" << false << true << 1 << QStringList{"a.jar.disabled off"};
        QTest::newRow("on") << QStringList{"a.jar.disabled"} << "a.jar.disabled" << true << true << 1
                            << QStringList{"a.jar on"};
        QTest::newRow("on when already on") << QStringList{"a.jar"} << "a.jar" << true << true << 0
                                            << QStringList{"a.jar on"};
        // Asking for on succeeds without a rename or a signal, yet the listing still reports off.
        QTest::newRow("upper-case jar stays") << QStringList{"B.JAR"} << "B.JAR" << true << true << 0
                                              << QStringList{"B.JAR off"};
        // The rename must not overwrite an existing a.jar.disabled, so the call fails and both
        // files remain.
        QTest::newRow("off when the disabled name exists")
            << QStringList{"a.jar", "a.jar.disabled"} << "a.jar" << false << false << 0
            << QStringList{"a.jar on", "a.jar.disabled off"};
        QTest::newRow("name with a parent part") << QStringList{"a.jar"} << "../x.jar" << false << false << 0
                                                 << QStringList{"a.jar on"};
        // Two dots within a file name are legal; only a path that leaves the folder is refused.
        QTest::newRow("dots inside a name") << QStringList{"a..b.jar"} << "a..b.jar" << false << true << 1
                                            << QStringList{"a..b.jar.disabled off"};
    }
    void switching()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(bool, result);
        QFETCH(int, signalCount);
        QFETCH(QStringList, after);
        for (const QString& file : files)
            m_dir->writeFile("mods/" + file, file.toUtf8());
        // This is the file that "../x.jar" would reach from mods, so a rename escaping the folder
        // would show in the last two checks.
        m_dir->writeFile("x.jar", "outside the mods folder");
        ModManager manager;
        QSignalSpy changed(&manager, &ModManager::localModsChanged);
        QCOMPARE(manager.setModEnabled(name, enabled), result);
        QCOMPARE(changed.count(), signalCount);
        QCOMPARE(names(manager.localMods()), after);
        QVERIFY(m_dir->exists("x.jar"));
        QVERIFY(!m_dir->exists("x.jar.disabled"));
    }

    void switchAll()
    {
        m_dir->writeFile("mods/a.jar", "a");
        m_dir->writeFile("mods/b.jar.disabled", "b");
        ModManager manager;
        QSignalSpy changed(&manager, &ModManager::localModsChanged);
        manager.setAllModsEnabled(false);
        QCOMPARE(names(manager.localMods()), QStringList({"a.jar.disabled off", "b.jar.disabled off"}));
        // Only a lower bound is fixed, leaving open whether a batch signals once or once per file.
        QVERIFY(changed.count() >= 1);
        manager.setAllModsEnabled(true);
        QCOMPARE(names(manager.localMods()), QStringList({"a.jar on", "b.jar on"}));
    }

    void deleting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::newRow("a mod") << "a.jar" << true;
        QTest::newRow("missing") << "gone.jar" << false;
        QTest::newRow("outside the folder") << "../keep.jar" << false;
        // The name "." resolves to mods itself, which must survive the call.
        QTest::newRow("the folder itself") << "." << false;
    }
    void deleting()
    {
        QFETCH(QString, name);
        QFETCH(bool, result);
        m_dir->writeFile("mods/a.jar", "a");
        m_dir->writeFile("keep.jar", "k");
        ModManager manager;
        QSignalSpy changed(&manager, &ModManager::localModsChanged);
        QString error;
        QCOMPARE(manager.deleteMod(name, &error), result);
        QCOMPARE(changed.count(), result ? 1 : 0);
        // On success the error text stays empty; on failure it is the fixed prefix followed by the
        // name as it was passed in.
        QCOMPARE(error, result ? QString() : QStringLiteral("无法删除 ") + name);
        QCOMPARE(m_dir->exists("mods/a.jar"), !result);
        QVERIFY(m_dir->exists("keep.jar"));
        QVERIFY(QDir(m_dir->filePath("mods")).exists());
        QVERIFY(!manager.deleteMod("gone.jar", nullptr)); // the error text is optional
    }
};

QTEST_MAIN(ModsLocalTest)
#include "tst_modslocal.moc"
