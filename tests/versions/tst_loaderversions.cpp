/*
 * Checks that loader version lists for Fabric, Quilt, Legacy Fabric, Forge, NeoForge, OptiFine and
 * LiteLoader are fetched from the right address, filtered, ordered and turned into label and value
 * pairs. The endpoint bases are pointed once at a local HTTP server, whose routes are filled again
 * with fixture answers before each test row. A test either reads these answers as they are or
 * first overrides a route with an error or a broken body, then compares the returned list. Request
 * counts, cleared before each row, show which service was really asked.
 */
#include "versions/LoaderVersions.h"

#include "app/Endpoints.h"

#include "TestHttpServer.h"
#include "VersionFixtures.h"

#include <QTest>

using Pairs = QList<QPair<QString, QString>>;

namespace {

// Takes a name below the loaders fixture folder, so "fabric-1.20.1.json" is read as
// "loaders/fabric-1.20.1.json".
QByteArray loaderFixture(const QString& name)
{
    return versionFixtureBytes(QStringLiteral("loaders/") + name);
}

// Builds the expected result for loaders whose label and value are the same text: {"0.26.3"}
// becomes {{"0.26.3", "0.26.3"}}. The order of the input is kept, because the comparisons check
// order too.
Pairs same(const QStringList& values)
{
    Pairs pairs;
    for (const QString& value : values)
        pairs.append({value, value});
    return pairs;
}

} // namespace

// Every service lives on one local server under a path of its own, so a request
// that goes to the wrong service finds no route.
class LoaderVersionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any data function or test. The server must already be able to give its URL
    // here, since the bases are set once and stay in force for the whole run.
    void initTestCase()
    {
        Endpoints::setBase("fabricMeta", m_server.url("/fabric"));
        Endpoints::setBase("quiltMeta", m_server.url("/quilt"));
        Endpoints::setBase("legacyFabricMeta", m_server.url("/legacyfabric"));
        Endpoints::setBase("forgeMaven", m_server.url("/forge"));
        Endpoints::setBase("neoforgeMaven", m_server.url("/neoforge"));
        Endpoints::setBase("bmclapi", m_server.url("/bmclapi"));
        Endpoints::setBase("liteloader", m_server.url("/liteloader"));
    }

    // Runs before every data row, not just once per test function. Setting all routes again undoes
    // the error bodies that the failure tests put in place, so no row depends on the one before
    // it.
    void init()
    {
        m_server.setBody("/fabric/v2/versions/loader/1.20.1", loaderFixture("fabric-1.20.1.json"));
        // The route is registered in its encoded form, so a request for "1.14 Pre-Release 5"
        // matches only if its spaces are sent as %20. The body is borrowed from the Legacy Fabric
        // fixture, hence the same expected versions, 0.15.7 and 0.14.24.
        m_server.setBody("/fabric/v2/versions/loader/1.14%20Pre-Release%205", loaderFixture("legacyfabric-1.8.9.json"));
        m_server.setBody("/fabric/v2/versions/loader/24w14a", "[]");
        // Valid JSON with a success status but an object where the loader list is an array, so
        // neither a status check nor a parse check alone would catch it.
        m_server.setBody("/fabric/v2/versions/loader/1.99", "{\"error\": \"unknown game version\"}");
        m_server.setBody("/quilt/v3/versions/loader/1.20.1", loaderFixture("quilt-1.20.1.json"));
        m_server.setBody("/legacyfabric/v2/versions/loader/1.8.9", loaderFixture("legacyfabric-1.8.9.json"));
        m_server.setBody("/forge/net/minecraftforge/forge/maven-metadata.xml", loaderFixture("forge-maven-metadata.xml"));
        m_server.setBody(kNeoForgePath, loaderFixture("neoforge-maven-metadata.xml"));
        m_server.setBody(kNeoForgeMirrorPath, loaderFixture("neoforge-mirror-metadata.xml"));
        m_server.setBody("/bmclapi/optifine/1.20.1", loaderFixture("optifine-1.20.1.json"));
        m_server.setBody("/bmclapi/optifine/1.19", "[]");
        m_server.setBody(kLiteLoaderPath, loaderFixture("liteloader-versions.json"));
        // Comes last so that the counts in each test begin at zero.
        m_server.clearRequests();
    }

    void metaBaseFollowsTheKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fabric") << "fabric" << "/fabric/v2";
        QTest::newRow("quilt") << "quilt" << "/quilt/v3";
        QTest::newRow("legacy fabric") << "legacyfabric" << "/legacyfabric/v2";
        // A kind that is not recognised gets the Fabric address instead of an empty one. The next
        // row shows that the match is exact: "Quilt" counts as unknown too.
        QTest::newRow("unknown kind") << "babric" << "/fabric/v2";
        QTest::newRow("case matters") << "Quilt" << "/fabric/v2";
    }
    void metaBaseFollowsTheKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QCOMPARE(LoaderVersions::loaderMetaBase(kind), m_server.url(expected));
    }

    // Each row names a kind, a game version and the full list expected for it. An empty list is a
    // normal result here: it stands for no loaders, an unknown game version or an answer of the
    // wrong shape.
    void listsOfEachKind_data()
    {
        // LiteLoader uses two bases: its version list comes from the liteloader one, while the jar
        // addresses it offers are built below bmclapi.
        const QString liteloaderMaven = m_server.url("/bmclapi/maven/com/mumfrey/liteloader/");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<Pairs>("expected");

        QTest::newRow("fabric keeps the service's order, skips empty")
            << "fabric" << "1.20.1" << same({"0.16.0", "0.15.11", "0.14.21"});
        QTest::newRow("unknown kind asks fabric") << "babric" << "1.20.1" << same({"0.16.0", "0.15.11", "0.14.21"});
        QTest::newRow("quilt") << "quilt" << "1.20.1" << same({"0.26.4-beta.1", "0.26.3"});
        QTest::newRow("legacy fabric") << "legacyfabric" << "1.8.9" << same({"0.15.7", "0.14.24"});
        QTest::newRow("game version with a space") << "fabric" << "1.14 Pre-Release 5" << same({"0.15.7", "0.14.24"});
        QTest::newRow("fabric without loaders") << "fabric" << "24w14a" << Pairs();
        QTest::newRow("fabric answers an object") << "fabric" << "1.99" << Pairs();
        // 1.2.5 has no route in init, so the request itself fails, unlike 24w14a, which is
        // answered with an empty array.
        QTest::newRow("fabric 404") << "fabric" << "1.2.5" << Pairs();

        // Plain prefix matching would let "1.20.1" pick up builds for 1.20.10 as well. The next
        // row guards the same limit one part earlier, where 1.20 must not take 1.20.1 builds.
        QTest::newRow("forge 1.20.1 without 1.20.10")
            << "forge" << "1.20.1" << same({"1.20.1-47.2.0", "1.20.1-47.1.0", "1.20.1-47.0.35"});
        QTest::newRow("forge 1.20 without 1.20.x") << "forge" << "1.20" << same({"1.20-46.0.14", "1.20-46.0.1"});
        QTest::newRow("forge with a long version") << "forge" << "1.7.10" << same({"1.7.10-10.13.4.1614-1.7.10"});
        QTest::newRow("forge unknown game version") << "forge" << "1.5" << Pairs();

        // The numbers are compared as numbers, so 21.1.10 comes before 21.1.9, and a preview
        // follows every stable build: 21.1.2-beta stands after 21.1.1 although its number is
        // higher.
        QTest::newRow("neoforge 1.21.1 newest first, previews last")
            << "neoforge" << "1.21.1" << same({"21.1.10", "21.1.9", "21.1.1", "21.1.2-beta", "21.1.0-beta"});
        // NeoForge versions drop the leading "1." of the game version and fill a missing patch
        // with 0: 1.21 gives 21.0, 1.20.4 gives 20.4 and 1.21.10 gives 21.10, which must not be
        // mixed up with 21.1.
        QTest::newRow("neoforge 1.21 is 21.0") << "neoforge" << "1.21" << same({"21.0.167", "21.0.0-beta"});
        QTest::newRow("neoforge 1.20.4") << "neoforge" << "1.20.4" << same({"20.4.237", "20.4.9", "20.4.80-beta"});
        QTest::newRow("neoforge 1.21.10 is not 1.21.1") << "neoforge" << "1.21.10" << same({"21.10.5"});
        QTest::newRow("neoforge none for 1.20.1") << "neoforge" << "1.20.1" << Pairs();
        QTest::newRow("neoforge none for a snapshot") << "neoforge" << "24w14a" << Pairs();

        // Here label and value differ. The label joins type and patch with a space and marks
        // previews, while the value joins them with a slash and carries no mark, as in "HD_U
        // I5（预览）" against "HD_U/I5".
        QTest::newRow("optifine with previews in any case, no empty patch")
            << "optifine" << "1.20.1"
            << Pairs{{"HD_U I6", "HD_U/I6"}, {"HD_U I7_pre1（预览）", "HD_U/I7_pre1"}, {"HD_U I5（预览）", "HD_U/I5"}};
        QTest::newRow("optifine none") << "optifine" << "1.19" << Pairs();

        QTest::newRow("liteloader offers latest only")
            << "liteloader" << "1.12.2"
            << Pairs{{"1.12.2-SNAPSHOT", liteloaderMaven + "1.12.2-SNAPSHOT/liteloader-1.12.2-SNAPSHOT.jar"}};
        // With no latest entry the choice must not depend on chance, so the first key decides. The
        // file name then comes from the build, ending in "-a.jar", and not from the version text.
        QTest::newRow("liteloader without latest takes the first build by key")
            << "liteloader" << "1.11.2"
            << Pairs{{"1.11.2-SNAPSHOT", liteloaderMaven + "1.11.2-SNAPSHOT/liteloader-1.11.2-a.jar"}};
        QTest::newRow("liteloader skips builds with unsafe names")
            << "liteloader" << "1.9.4"
            << Pairs{{"1.9.4-SNAPSHOT", liteloaderMaven + "1.9.4-SNAPSHOT/liteloader-1.9.4-SNAPSHOT.jar"}};
        QTest::newRow("liteloader no usable build") << "liteloader" << "1.8" << Pairs();
        QTest::newRow("liteloader without snapshots") << "liteloader" << "1.10" << Pairs();
        QTest::newRow("liteloader unknown game version") << "liteloader" << "1.20.1" << Pairs();
    }
    // Compares whole lists, so a missing entry, an extra one or a changed order fails the row.
    void listsOfEachKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, gameVersion);
        QFETCH(Pairs, expected);
        QCOMPARE(LoaderVersions::availableLoaderVersions(gameVersion, kind), expected);
    }

    // The functions for single loaders return plain strings. Where label and value differ, both
    // travel in one string with a tab between them, which availableLoaderVersions hands out as a
    // pair.
    void listFunctionsKeepTheirEntries()
    {
        QCOMPARE(LoaderVersions::fabricVersions("1.20.1"), QStringList({"0.16.0", "0.15.11", "0.14.21"}));
        // value(0) yields an empty string for an empty list, so a failed fetch shows up as a
        // mismatch instead of an out-of-range access.
        QCOMPARE(LoaderVersions::optifineVersions("1.20.1").value(0), QString("HD_U I6\tHD_U/I6"));
        QCOMPARE(LoaderVersions::liteloaderVersions("1.12.2"),
                 QStringList(QStringLiteral("1.12.2-SNAPSHOT\t")
                             + m_server.url("/bmclapi/maven/com/mumfrey/liteloader/1.12.2-SNAPSHOT/liteloader-1.12.2-SNAPSHOT.jar")));
    }

    // Covers the two ways a service can fail: an error status, and a success status with a body
    // that is cut off or has the wrong shape.
    void failingServiceGivesAnEmptyList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        const QByteArray forge = "/forge/net/minecraftforge/forge/maven-metadata.xml";
        QTest::newRow("fabric 500") << "fabric" << "1.20.1" << QByteArray("/fabric/v2/versions/loader/1.20.1") << 500
                                    << QByteArray();
        QTest::newRow("fabric truncated JSON") << "fabric" << "1.20.1" << QByteArray("/fabric/v2/versions/loader/1.20.1")
                                               << 200 << loaderFixture("fabric-1.20.1.json").left(300);
        QTest::newRow("quilt 503") << "quilt" << "1.20.1" << QByteArray("/quilt/v3/versions/loader/1.20.1") << 503
                                   << QByteArray();
        QTest::newRow("forge 404") << "forge" << "1.20.1" << forge << 404 << QByteArray();
        // A reader that goes through XML step by step can meet entries before it reaches the
        // break. The expected list is still empty, so a partial result must be dropped.
        QTest::newRow("forge truncated XML")
            << "forge" << "1.20.1" << forge << 200 << loaderFixture("forge-maven-metadata.xml").left(400);
        QTest::newRow("forge HTML page") << "forge" << "1.20.1" << forge << 200
                                         << QByteArray("<html><body>Service unavailable</body></html>");
        QTest::newRow("optifine 502") << "optifine" << "1.20.1" << QByteArray("/bmclapi/optifine/1.20.1") << 502
                                      << QByteArray();
        QTest::newRow("optifine object") << "optifine" << "1.20.1" << QByteArray("/bmclapi/optifine/1.20.1") << 200
                                         << QByteArray("{\"error\":\"not found\"}");
        QTest::newRow("liteloader 500") << "liteloader" << "1.12.2" << QByteArray(kLiteLoaderPath) << 500 << QByteArray();
        QTest::newRow("liteloader array") << "liteloader" << "1.12.2" << QByteArray(kLiteLoaderPath) << 200 << QByteArray("[]");
    }
    void failingServiceGivesAnEmptyList()
    {
        QFETCH(QString, kind);
        QFETCH(QString, gameVersion);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server.setBody(path, body, status);
        QCOMPARE(LoaderVersions::availableLoaderVersions(gameVersion, kind), Pairs());
        // An empty list alone would also come from asking a wrong address or none. The count
        // proves this path was tried, and "at least one" leaves room for repeated tries.
        QVERIFY(m_server.requestCount(path) >= 1);
    }

    // The last row is well-formed XML without versions: an empty list from the main source also
    // sends the lookup on to the mirror, not only a failed request or unreadable text.
    void neoforgeFallsBackToTheMirror_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("500") << 500 << QByteArray();
        QTest::newRow("HTML page") << 200 << QByteArray("<html><body>Maintenance</body></html>");
        QTest::newRow("truncated") << 200 << loaderFixture("neoforge-maven-metadata.xml").left(350);
        QTest::newRow("no versions") << 200 << QByteArray("<metadata><versioning><versions/></versioning></metadata>");
    }
    void neoforgeFallsBackToTheMirror()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server.setBody(kNeoForgePath, body, status);
        // The mirror fixture holds other versions than the main one, whose list for 1.21.1 begins
        // with 21.1.10, so the result shows which source answered.
        QCOMPARE(LoaderVersions::neoforgeVersions("1.21.1"), QStringList({"21.1.8", "21.1.7"}));
        QVERIFY(m_server.requestCount(kNeoForgePath) >= 1);
    }

    // The counterpart to the fallback test: a good main answer must leave the mirror without a
    // single request.
    void neoforgeAsksTheMirrorOnlyWhenNeeded()
    {
        QCOMPARE(LoaderVersions::neoforgeVersions("1.21.1").value(0), QString("21.1.10"));
        QCOMPARE(m_server.requestCount(kNeoForgeMirrorPath), 0);
    }

    void neoforgeWithBothSourcesDown()
    {
        m_server.setBody(kNeoForgePath, QByteArray(), 500);
        m_server.setBody(kNeoForgeMirrorPath, QByteArray(), 404);
        QCOMPARE(LoaderVersions::neoforgeVersions("1.21.1"), QStringList());
        QVERIFY(m_server.requestCount(kNeoForgeMirrorPath) >= 1);
    }

    // aFirst tells whether a belongs before b in a list sorted newest stable first. Some pairs
    // appear in both directions, so a comparison that ignores its argument order would fail.
    void compareOrdersNewestStableFirst_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("10 before 9") << "21.1.10" << "21.1.9" << true;
        QTest::newRow("9 after 10") << "21.1.9" << "21.1.10" << false;
        // The second number decides before the third is looked at: 1 beats 0, so 167 against 0 no
        // longer matters.
        QTest::newRow("minor counts before patch") << "21.1.0" << "21.0.167" << true;
        QTest::newRow("stable before newer beta") << "21.1.1" << "21.1.2-beta" << true;
        QTest::newRow("beta after older stable") << "21.1.2-beta" << "21.1.1" << false;
        QTest::newRow("rc is a preview") << "20.4.80-rc1" << "20.4.9" << false;
        QTest::newRow("betas by number") << "21.1.10-beta" << "21.1.9-beta" << true;
        // Sort algorithms need a strict order, in which equal items return false both ways.
        // Returning true here would break that contract.
        QTest::newRow("equal is not before") << "21.1.9" << "21.1.9" << false;
        QTest::newRow("an extra part is newer") << "21.1.9.1" << "21.1.9" << true;
    }
    void compareOrdersNewestStableFirst()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, aFirst);
        QCOMPARE(LoaderVersions::compareLoaderVersions(a, b), aFirst);
    }

private:
    // Routes and request counts use the same constants, because a count is looked up by the exact
    // path that was registered.
    static constexpr const char* kNeoForgePath = "/neoforge/releases/net/neoforged/neoforge/maven-metadata.xml";
    static constexpr const char* kNeoForgeMirrorPath = "/bmclapi/maven/net/neoforged/neoforge/maven-metadata.xml";
    static constexpr const char* kLiteLoaderPath = "/liteloader/versions/versions.json";

    TestHttpServer m_server;
};

// Gives the test an application object and event loop without a display. The class is declared in
// a source file with Q_OBJECT, so its generated moc code has to be included at the end.
QTEST_GUILESS_MAIN(LoaderVersionsTest)
#include "tst_loaderversions.moc"
