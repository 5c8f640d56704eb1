/*
 * Checks how a service key resolves to a base URL from three sources: built-in values, a JSON file
 * named by DOSK_ENDPOINTS, and bases set in code. The table behind Endpoints is shared by the
 * whole process, so each test that changes the variable or a base calls reset() before it reads
 * the next state. cleanup() then brings the built-in values back, which keeps the tests
 * independent of their order.
 */
#include "app/Endpoints.h"

#include <QTemporaryDir>
#include <QTest>

class EndpointsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The variable goes first: a reset with it still set could bring the override file back
        // for the next test.
        qunsetenv("DOSK_ENDPOINTS");
        Endpoints::reset();
    }

    void builtInTableHasTheMainRoad()
    {
        const QStringList needed = {"gameMeta",  "gameAssets",  "gameLibraries", "gameNews", "bmclapi",
                                    "fabricMeta", "quiltMeta", "legacyFabricMeta", "forgeMaven", "neoforgeMaven",
                                    "liteloader", "modrinthApi", "msLogin", "xboxUserAuth", "xboxXsts",
                                    "mcServices", "adoptium", "zulu", "liberica", "corretto", "signalServer", "stun1",
                                    "stun2", "stun3", "stun4", "stun5", "upnpSsdp"};
        for (const QString& key : needed)
            QVERIFY2(!Endpoints::base(key).isEmpty(), qPrintable(key));
        // An unknown key yields an empty string, which is why the loop above can use emptiness as
        // its sign of a missing entry.
        QVERIFY(Endpoints::base("noSuchService").isEmpty());
    }

    void fileOverridesSubset()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("endpoints.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"gameMeta\": \"http://127.0.0.1:18080/\", \"modrinthApi\": 5}");
        file.close();
        // Read before the file is put in force, so the later comparison is against the built-in
        // value without repeating its text here.
        const QString modrinth = Endpoints::base("modrinthApi");

        qputenv("DOSK_ENDPOINTS", path.toLocal8Bit());
        Endpoints::reset();
        // The file's value ends in a slash and base() returns it without one, so url() can append
        // "/mc/x.json" without doubling the slash.
        QCOMPARE(Endpoints::base("gameMeta"), QString("http://127.0.0.1:18080"));
        QCOMPARE(Endpoints::url("gameMeta", "/mc/x.json"), QString("http://127.0.0.1:18080/mc/x.json"));
        QCOMPARE(Endpoints::base("modrinthApi"), modrinth); // not a string: ignored
    }

    void malformedFileIsIgnored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("endpoints.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        const QString original = Endpoints::base("gameMeta");
        qputenv("DOSK_ENDPOINTS", path.toLocal8Bit());
        // The base() call above has already used the table; without a reset the malformed file
        // might not be tried at all.
        Endpoints::reset();
        QCOMPARE(Endpoints::base("gameMeta"), original);
    }

    void setBaseInCode()
    {
        Endpoints::setBase("bmclapi", "http://127.0.0.1:1/");
        QCOMPARE(Endpoints::base("bmclapi"), QString("http://127.0.0.1:1"));
        Endpoints::reset();
        // Only the scheme is checked, so a change of the built-in host does not break this test.
        QVERIFY(Endpoints::base("bmclapi").startsWith("https://"));
    }

    void allBasesAtOnce()
    {
        Endpoints::setAllBases("http://127.0.0.1:1/");
        for (const QString& key : Endpoints::keys())
            QCOMPARE(Endpoints::base(key), QString("http://127.0.0.1:1"));
        Endpoints::reset();
        QVERIFY(Endpoints::base("gameMeta").startsWith("https://"));
    }
};

QTEST_GUILESS_MAIN(EndpointsTest)
#include "tst_endpoints.moc"
