#include "TempGameDir.h"
#include "VersionFixtures.h"

#include "versions/GameDirLayout.h"
#include "versions/VersionJson.h"
#include "versions/VersionLibraries.h"
#include "versions/VersionResolver.h"

#include <QFile>
#include <QJsonArray>
#include <QtConcurrent>
#include <QTest>

namespace {

const char* const kVanilla = "1.20.1";
const char* const kFabric = "fabric-loader-0.14.21-1.20.1";

QStringList libraryNames(const QJsonObject& json)
{
    QStringList names;
    for (const QJsonValue& library : json.value("libraries").toArray())
        names << library.toObject().value("name").toString();
    return names;
}

QStringList strings(const QJsonArray& array)
{
    QStringList list;
    for (const QJsonValue& value : array)
        list << (value.isString() ? value.toString() : QStringLiteral("<rule>"));
    return list;
}

} // namespace

class VersionResolverTest : public QObject
{
    Q_OBJECT

private:
    TempGameDir* m_dir = nullptr;
    VersionResolver* m_resolver = nullptr;

    void install(const QString& id, const QJsonObject& json)
    {
        QVERIFY(writeJson(GameDirLayout(m_dir->path()).versionJsonPath(id), json));
    }
    void installFixture(const QString& id) { install(id, versionFixture(id + ".json")); }
    void installJar(const QString& id)
    {
        m_dir->writeFile("versions/" + id + "/" + id + ".jar", "jar");
    }
    QJsonObject child(const QString& id, const QString& parent, const QJsonObject& extra = {})
    {
        QJsonObject json = extra;
        json.insert("id", id);
        json.insert("inheritsFrom", parent);
        return json;
    }

private slots:
    void init()
    {
        m_dir = new TempGameDir;
        const QString gameDir = m_dir->path();
        m_resolver = new VersionResolver([gameDir] { return gameDir; });
    }
    void cleanup()
    {
        delete m_resolver;
        delete m_dir;
    }

    void loaderOnVanilla()
    {
        installFixture(kVanilla);
        installFixture(kFabric);
        const QJsonObject vanilla = versionFixture("1.20.1.json");
        const QJsonObject json = m_resolver->resolvedJson(kFabric);

        QCOMPARE(json.value("_jar").toString(), QString(kVanilla));
        QCOMPARE(json.value("id").toString(), QString(kFabric));
        QCOMPARE(json.value("mainClass").toString(), QString("net.fabricmc.loader.impl.launch.knot.KnotClient"));
        QCOMPARE(json.value("assetIndex"), vanilla.value("assetIndex"));
        const QStringList names = libraryNames(json);
        QCOMPARE(names.mid(0, 7), libraryNames(vanilla));
        QCOMPARE(names.mid(7), libraryNames(versionFixture("fabric-loader-0.14.21-1.20.1.json")));

        const QJsonObject arguments = json.value("arguments").toObject();
        const QJsonObject parentArguments = vanilla.value("arguments").toObject();
        QCOMPARE(arguments.value("game"), parentArguments.value("game"));
        const QStringList jvm = strings(arguments.value("jvm").toArray());
        QCOMPARE(jvm.mid(0, jvm.size() - 1), strings(parentArguments.value("jvm").toArray()));
        QCOMPARE(jvm.last(), QString("-DFabricMcEmu= net.minecraft.client.main.Main "));
    }

    void vanillaStandsAlone()
    {
        installFixture("1.8.9");
        QJsonObject expected = versionFixture("1.8.9.json");
        expected.insert("_jar", "1.8.9");
        QCOMPARE(m_resolver->resolvedJson("1.8.9"), expected);
        // The file itself is not changed.
        QVERIFY(!readJson(GameDirLayout(m_dir->path()).versionJsonPath("1.8.9")).contains("_jar"));
    }

    void threeLevelChain()
    {
        installFixture(kVanilla);
        installFixture(kFabric);
        const QJsonObject pack{{"arguments", QJsonObject{{"game", QJsonArray{"--quickPlayMultiplayer", "x"}}}},
                               {"libraries", QJsonArray{QJsonObject{{"name", "org.pack:extra:1"}}}},
                               {"type", "modpack"}};
        install("my-pack", child("my-pack", kFabric, pack));

        const QJsonObject json = m_resolver->resolvedJson("my-pack");
        QCOMPARE(json.value("_jar").toString(), QString(kVanilla));
        QCOMPARE(json.value("type").toString(), QString("modpack"));
        QCOMPARE(json.value("mainClass").toString(), QString("net.fabricmc.loader.impl.launch.knot.KnotClient"));
        QCOMPARE(libraryNames(json).size(), 7 + 4 + 1);
        QCOMPARE(libraryNames(json).last(), QString("org.pack:extra:1"));
        const QJsonObject arguments = json.value("arguments").toObject();
        const QJsonObject fabric = m_resolver->resolvedJson(kFabric).value("arguments").toObject();
        // Only "game" in the child: "jvm" stays as the parent's, "game" gets the child's appended.
        QCOMPARE(arguments.value("jvm"), fabric.value("jvm"));
        QCOMPARE(strings(arguments.value("game").toArray()),
                 (strings(fabric.value("game").toArray()) + QStringList{"--quickPlayMultiplayer", "x"}));
    }

    void missingParentLeavesTheChildAlone()
    {
        installFixture(kFabric);
        const QJsonObject json = m_resolver->resolvedJson(kFabric);
        QCOMPARE(json.value("_jar").toString(), QString(kFabric));
        QCOMPARE(libraryNames(json), libraryNames(versionFixture("fabric-loader-0.14.21-1.20.1.json")));
        QVERIFY(!m_resolver->isInstalled(kFabric));

        // The cached stand-alone result is dropped once the parent appears.
        installFixture(kVanilla);
        QCOMPARE(m_resolver->resolvedJson(kFabric).value("_jar").toString(), QString(kVanilla));
    }

    void missingOrBrokenVersionIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{ \"id\": ");
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("empty file") << QByteArray();
    }
    void missingOrBrokenVersionIsEmpty()
    {
        QFETCH(QByteArray, content);
        QVERIFY(m_resolver->resolvedJson("absent").isEmpty());
        m_dir->writeFile("versions/broken/broken.json", content);
        QVERIFY(m_resolver->resolvedJson("broken").isEmpty());
        QVERIFY(readJson(m_dir->filePath("versions/broken/broken.json")).isEmpty());
    }

    void loopsResolveToNothing_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("parents");
        QTest::newRow("self") << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("a-b-a") << QStringList{"a", "b"} << QStringList{"b", "a"};
        QTest::newRow("c into a-b loop") << QStringList{"a", "b", "c"} << QStringList{"b", "a", "a"};
    }
    void loopsResolveToNothing()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, parents);
        for (int i = 0; i < ids.size(); ++i) {
            install(ids.at(i), child(ids.at(i), parents.at(i)));
            installJar(ids.at(i));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("loops back"));
        for (const QString& id : ids) {
            QVERIFY2(m_resolver->resolvedJson(id).isEmpty(), qPrintable(id));
            QVERIFY2(!m_resolver->isInstalled(id), qPrintable(id));
        }
    }

    void isInstalledFollowsTheChain()
    {
        QVERIFY(!m_resolver->isInstalled(kVanilla));
        installFixture(kVanilla);
        QVERIFY(!m_resolver->isInstalled(kVanilla));
        installFixture(kFabric);
        QVERIFY(!m_resolver->isInstalled(kFabric));
        installJar(kVanilla);
        QVERIFY(m_resolver->isInstalled(kVanilla));
        QVERIFY(m_resolver->isInstalled(kFabric));
    }

    void hostileIds()
    {
        // A version JSON outside the versions folder must not be reachable.
        m_dir->writeFile("outside/outside.json", "{\"id\":\"outside\",\"libraries\":[{\"name\":\"evil:lib:1\"}]}");
        m_dir->writeFile("outside/outside.jar", "jar");
        const QStringList hostile = {"../outside", "..", ".", "", "a/b", "a\\b", "/etc/passwd"};
        for (const QString& id : hostile) {
            QVERIFY2(m_resolver->resolvedJson(id).isEmpty(), qPrintable(id));
            QVERIFY2(!m_resolver->isInstalled(id), qPrintable(id));
        }
        install("child", child("child", "../../outside/outside"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsafe id"));
        const QJsonObject json = m_resolver->resolvedJson("child");
        QCOMPARE(json.value("_jar").toString(), QString("child"));
        QVERIFY(libraryNames(json).isEmpty());
        QVERIFY(!m_resolver->isInstalled("child"));
    }

    void folderNameWinsOverJsonId()
    {
        QJsonObject json = versionFixture("1.16.5.json");
        install("My 1.16.5", json); // "id" still says 1.16.5
        installJar("My 1.16.5");
        QCOMPARE(m_resolver->resolvedJson("My 1.16.5").value("_jar").toString(), QString("My 1.16.5"));
        QVERIFY(m_resolver->isInstalled("My 1.16.5"));
        QVERIFY(m_resolver->resolvedJson("1.16.5").isEmpty());
    }

    void editedFilesRefreshTheCache()
    {
        installFixture(kVanilla);
        installFixture(kFabric);
        QCOMPARE(m_resolver->resolvedJson(kFabric).value("assets").toString(), QString("5"));

        // The parent changes on disk: its children see it.
        QJsonObject vanilla = versionFixture("1.20.1.json");
        vanilla.insert("assets", "5-edited-with-a-longer-name");
        install(kVanilla, vanilla);
        QCOMPARE(m_resolver->resolvedJson(kFabric).value("assets").toString(), QString("5-edited-with-a-longer-name"));

        // The child changes on disk.
        QJsonObject fabric = versionFixture("fabric-loader-0.14.21-1.20.1.json");
        fabric.insert("mainClass", "edited.Main");
        install(kFabric, fabric);
        QCOMPARE(m_resolver->resolvedJson(kFabric).value("mainClass").toString(), QString("edited.Main"));

        // The parent is deleted: the child stands alone.
        QVERIFY(QFile::remove(GameDirLayout(m_dir->path()).versionJsonPath(kVanilla)));
        QCOMPARE(m_resolver->resolvedJson(kFabric).value("_jar").toString(), QString(kFabric));
        QVERIFY(m_resolver->resolvedJson(kVanilla).isEmpty());
    }

    void forgetDropsEveryChainThroughTheId()
    {
        installFixture(kVanilla);
        installFixture(kFabric);
        QCOMPARE(m_resolver->resolvedJson(kFabric).value("_jar").toString(), QString(kVanilla));

        // Rewrite the parent with the same size and time stamp: only forget() can tell.
        const QString path = GameDirLayout(m_dir->path()).versionJsonPath(kVanilla);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime stamp = file.fileTime(QFileDevice::FileModificationTime);
        QByteArray bytes = file.readAll();
        bytes.replace("net.minecraft.client.main.Main", "net.minecraft.client.main.Xain");
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();

        m_resolver->forget(kVanilla);
        QCOMPARE(m_resolver->resolvedJson(kVanilla).value("mainClass").toString(),
                 QString("net.minecraft.client.main.Xain"));
    }

    void gameDirIsReadAtEachCall()
    {
        TempGameDir other;
        QString gameDir = m_dir->path();
        VersionResolver resolver([&gameDir] { return gameDir; });
        installFixture(kVanilla);
        QVERIFY(!resolver.resolvedJson(kVanilla).isEmpty());
        gameDir = other.path();
        QVERIFY(resolver.resolvedJson(kVanilla).isEmpty());
    }

    void concurrentResolutionAgrees()
    {
        installFixture(kVanilla);
        installFixture(kFabric);
        const QJsonObject expected = m_resolver->resolvedJson(kFabric);
        m_resolver->forget(kVanilla);
        VersionResolver* resolver = m_resolver;
        QList<QFuture<bool>> rounds;
        for (int i = 0; i < 64; ++i) {
            rounds << QtConcurrent::run([resolver, expected, i] {
                if (i % 8 == 0)
                    resolver->forget(kVanilla);
                return resolver->resolvedJson(kFabric) == expected;
            });
        }
        QList<bool> same;
        for (QFuture<bool>& round : rounds)
            same << round.result();
        QVERIFY(!same.contains(false));
    }

    void writeJsonIsAtomicAndIndented()
    {
        const QString path = m_dir->filePath("deep/er/file.json");
        QVERIFY(writeJson(path, QJsonObject{{"a", 1}}));
        QVERIFY(m_dir->readFile("deep/er/file.json").contains("\n    \"a\": 1"));
        QCOMPARE(readJson(path), (QJsonObject{{"a", 1}}));

        m_dir->writeFile("blocker", "a plain file where a folder should be");
        QString error;
        QVERIFY(!writeJson(m_dir->filePath("blocker/x.json"), QJsonObject{{"a", 1}}, &error));
        QVERIFY(error.contains("blocker/x.json"));
        QCOMPARE(m_dir->readFile("blocker"), QByteArray("a plain file where a folder should be"));
    }
};

QTEST_GUILESS_MAIN(VersionResolverTest)
#include "tst_versionresolver.moc"
