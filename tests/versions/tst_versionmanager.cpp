#include "GameRig.h"
#include "ManagerSignals.h"
#include "TempGameDir.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "download/MirrorProbe.h"
#include "versions/VersionManager.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kCatalogueRoute = "/mc/game/version_manifest_v2.json";
const QByteArray kErrorPage = "<html><body>502 Bad Gateway</body></html>";

QStringList ids(const QList<VersionInfo>& versions)
{
    QStringList list;
    for (const VersionInfo& v : versions)
        list << v.id;
    return list;
}

// Full GETs of a route, not counting the speed probe's ranged requests.
int fullGets(const TestHttpServer& server, const QByteArray& path)
{
    int count = 0;
    for (const TestHttpServer::Request& request : server.requests())
        count += request.path == path && !request.headers.contains("range");
    return count;
}

} // namespace

class VersionManagerTest : public QObject
{
    Q_OBJECT

private:
    TempGameDir* m_dir = nullptr;
    GameRig* m_rig = nullptr;
    TestHttpServer* m_mirror = nullptr;

    QString cachePath() const { return m_dir->filePath("versions/version_manifest_v2.json"); }
    TestHttpServer& official() { return m_rig->server("gameMeta"); }

private slots:
    void initTestCase()
    {
        m_rig = new GameRig;
        QVERIFY2(m_rig->isReady(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { delete m_rig; }

    void init()
    {
        m_dir = new TempGameDir;
        Config::instance().gameDir = m_dir->path();
        m_mirror = new TestHttpServer;
        m_rig->applyEndpoints();
        Endpoints::setBase("bmclapi", m_mirror->baseUrl());
        official().setBody(kCatalogueRoute, m_rig->catalogueBytes());
        m_rig->clearRequests();
        probe::clearCache();
    }
    void cleanup()
    {
        delete m_mirror;
        delete m_dir;
        Endpoints::reset();
    }

    void installedVersionsSkipDamagedAndForeignFolders()
    {
        m_dir->writeFile("versions/1.20.4/1.20.4.json", m_rig->versionJsonBytes("1.20.4"));
        m_dir->writeFile("versions/1.20.4/1.20.4.jar", "jar");
        m_dir->writeFile("versions/My Pack/My Pack.json", m_rig->versionJsonBytes("1.12.2")); // "id" says 1.12.2
        m_dir->writeFile("versions/bare/bare.json", "{\"mainClass\": \"x.Main\"}");
        m_dir->writeFile("versions/broken/broken.json", "{\"id\": \"broken\", ");
        m_dir->writeFile("versions/array/array.json", "[]");
        m_dir->writeFile("versions/empty/readme.txt", "no version here");
        m_dir->writeFile("versions/wrongname/other.json", "{\"id\": \"other\"}");
        m_dir->writeFile("versions/back\\slash/back\\slash.json", "{\"id\": \"x\"}");
        m_dir->writeFile("versions/version_manifest_v2.json", m_rig->catalogueBytes());
        m_dir->writeFile("versions/loose.json", "{\"id\": \"loose\"}");

        const QList<VersionInfo> versions = VersionManager::instance().installedVersions();
        QCOMPARE(ids(versions), (QStringList{"1.20.4", "My Pack", "bare"}));
        QCOMPARE(versions.at(0).type, QString("release"));
        QCOMPARE(versions.at(0).releaseTime, QDateTime(QDate(2023, 12, 7), QTime(12, 56, 20), Qt::UTC));
        QCOMPARE(versions.at(2).type, QString("release"));
        QVERIFY(!versions.at(2).releaseTime.isValid());
        // Listed by folder, the version resolves through that folder.
        QCOMPARE(VersionManager::instance().resolvedJson("My Pack").value("_jar").toString(), QString("My Pack"));
    }

    void installedVersionsOfMissingFolder()
    {
        Config::instance().gameDir = m_dir->filePath("nowhere");
        QVERIFY(VersionManager::instance().installedVersions().isEmpty());
        QVERIFY(VersionManager::instance().cachedManifest().isEmpty());
    }

    void cachedManifestKeepsFileOrder()
    {
        m_dir->writeFile("versions/version_manifest_v2.json", m_rig->catalogueBytes());
        const QList<VersionInfo> versions = VersionManager::instance().cachedManifest();
        QCOMPARE(ids(versions), (QStringList{"24w14a", "1.20.4", "1.12.2", "1.20.6", "26.3", "26.4-snapshot-5"}));
        QCOMPARE(versions.at(0).type, QString("snapshot"));
        QVERIFY(versions.at(2).releaseTime.isValid());
    }

    // The mirror is the faster source but answers with an error page: the fetch goes on.
    void fetchFallsThroughAnErrorPage()
    {
        m_mirror->setBody(kCatalogueRoute, kErrorPage);
        TestHttpServer::Route slow;
        slow.body = m_rig->catalogueBytes();
        slow.bytesPerSecond = 4000;
        official().setRoute(kCatalogueRoute, slow);

        ManagerSignals relay(VersionManager::instance());
        QSignalSpy ready(&relay, &ManagerSignals::manifestReady);
        QSignalSpy failed(&relay, &ManagerSignals::manifestFailed);
        VersionManager::instance().fetchManifest();
        QVERIFY(ready.wait(30000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(ids(ready.first().first().value<QList<VersionInfo>>()),
                 (QStringList{"24w14a", "1.20.4", "1.12.2", "1.20.6", "26.3", "26.4-snapshot-5"}));
        QCOMPARE(fullGets(*m_mirror, kCatalogueRoute), 1);
        QCOMPARE(ids(VersionManager::instance().cachedManifest()),
                 (QStringList{"24w14a", "1.20.4", "1.12.2", "1.20.6", "26.3", "26.4-snapshot-5"}));
    }

    void fetchFailures_data()
    {
        QTest::addColumn<int>("mirrorStatus");
        QTest::addColumn<QByteArray>("mirrorBody");
        QTest::addColumn<int>("officialStatus");
        QTest::addColumn<QByteArray>("officialBody");
        QTest::addColumn<QString>("error");
        QTest::newRow("quoted versions but not JSON")
            << 200 << QByteArray("<html>\"versions\" are down</html>") << 200
            << QByteArray("<html>\"versions\"</html>") << "版本清单解析失败";
        QTest::newRow("JSON without versions") << 200 << QByteArray("{\"latest\": {}}") << 200
                                               << QByteArray("{\"latest\": {}, \"note\": \"\\\"versions\\\"\"}")
                                               << "版本清单解析失败";
        QTest::newRow("both refuse") << 404 << QByteArray("gone") << 404 << QByteArray("gone") << "HTTP 404";
    }
    void fetchFailures()
    {
        QFETCH(int, mirrorStatus);
        QFETCH(QByteArray, mirrorBody);
        QFETCH(int, officialStatus);
        QFETCH(QByteArray, officialBody);
        QFETCH(QString, error);
        m_mirror->setBody(kCatalogueRoute, mirrorBody, mirrorStatus);
        official().setBody(kCatalogueRoute, officialBody, officialStatus);
        const QByteArray oldCache = "{\n    \"versions\": []\n}\n";
        m_dir->writeFile("versions/version_manifest_v2.json", oldCache);

        ManagerSignals relay(VersionManager::instance());
        QSignalSpy ready(&relay, &ManagerSignals::manifestReady);
        QSignalSpy failed(&relay, &ManagerSignals::manifestFailed);
        VersionManager::instance().fetchManifest();
        QVERIFY(failed.wait(60000));
        QCOMPARE(failed.first().first().toString(), error);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(m_dir->readFile("versions/version_manifest_v2.json"), oldCache);
    }

    void secondRefreshWhileFetchingIsIgnored()
    {
        m_mirror->setBody(kCatalogueRoute, kErrorPage, 503);
        TestHttpServer::Route stalled;
        stalled.body = m_rig->catalogueBytes();
        stalled.stallMs = 1500;
        official().setRoute(kCatalogueRoute, stalled);

        ManagerSignals relay(VersionManager::instance());
        QSignalSpy ready(&relay, &ManagerSignals::manifestReady);
        VersionManager::instance().fetchManifest();
        VersionManager::instance().fetchManifest();
        QVERIFY(ready.wait(30000));
        // A refresh after the end runs again; had the second call started a fetch,
        // its result would arrive before this one's.
        VersionManager::instance().fetchManifest();
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, 30000);
        QCOMPARE(fullGets(official(), kCatalogueRoute), 2);
    }
};

QTEST_GUILESS_MAIN(VersionManagerTest)
#include "tst_versionmanager.moc"
