/*
 * Runs the version manager's install, repair and missing-file search against a rig of local
 * servers, with a temporary game directory for each test. The rig serves a small set of versions
 * and can break or slow single files; afterwards the tests compare the files on disk, the signals
 * and the request counts with what the rig served. Installs and repairs finish through the event
 * loop, so a test attaches its signal spies first, starts the work and then waits. The
 * configuration, endpoints, manager and download centre are shared by the whole process, which is
 * why the setup and cleanup around each test must restore them.
 */
#include "GameRig.h"
#include "ManagerSignals.h"
#include "TempGameDir.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "download/DownloadCenter.h"
#include "versions/VersionManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

const char* const kId = "1.20.4";
// An upper limit in milliseconds, not a delay: the waits return as soon as their signal or
// condition arrives.
const int kWaitMs = 60000;
// Relative to the game directory, and also the name under which the rig breaks and restores this
// file.
const char* const kCatalogue = "versions/version_manifest_v2.json";

// Collects the first argument of each recorded signal in the order of arrival, so a whole sequence
// of stage texts can be compared at once.
QStringList texts(const QSignalSpy& spy)
{
    QStringList list;
    for (const QList<QVariant>& args : spy)
        list << args.first().toString();
    return list;
}

} // namespace

class VanillaInstallTest : public QObject
{
    Q_OBJECT

private:
    // One rig serves all tests, so any file a test breaks or slows must be restored in cleanup.
    GameRig* m_rig = nullptr;
    // Replaced for every data row. Data functions run before init, so they may use m_rig but must
    // not touch this pointer.
    TempGameDir* m_dir = nullptr;

    QString lwjglJar() const { return "libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar"; }
    QString rigutilJar() const { return "libraries/com/mojang/rigutil/1.0/rigutil-1.0.jar"; }
    // Asset objects are stored by hash, in a folder named after its first two characters: a hash
    // starting with "ab12" lies at assets/objects/ab/ab12….
    QString firstObject() const
    {
        const QString hash = m_rig->assetHashes().first();
        return "assets/objects/" + hash.left(2) + "/" + hash;
    }
    // The asset index's name of the first object, as the download page shows it.
    QString firstObjectName() const
    {
        const QJsonObject objects = QJsonDocument::fromJson(m_rig->expectedContent("assets/indexes/rig-12.json"))
                                        .object()
                                        .value("objects")
                                        .toObject();
        // Looks the name up backwards, from hash to key, because the index is keyed by name.
        // Returns an empty string if no entry has the hash.
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            if (it.value().toObject().value("hash").toString() == m_rig->assetHashes().first())
                return it.key();
        }
        return QString();
    }
    // Serves json as version id on the game maker's host and lists it (with
    // its SHA-1) in the cached catalogue.
    void serveVersion(const QString& id, const QJsonObject& json)
    {
        // The same bytes are served and hashed. The checksum therefore matches, and a test version
        // gets past that check to the part the test is about.
        const QByteArray bytes = QJsonDocument(json).toJson();
        const QByteArray path = "/hostile/" + id.toUtf8() + ".json";
        m_rig->server("gameMeta").setBody(path, bytes);
        QJsonObject catalogue = QJsonDocument::fromJson(m_rig->catalogueBytes()).object();
        QJsonArray versions = catalogue.value("versions").toArray();
        versions.append(QJsonObject{{"id", id},
                                    {"type", "release"},
                                    {"url", m_rig->server("gameMeta").url(QString::fromUtf8(path))},
                                    {"sha1", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())}});
        // toArray returned a copy, so the extended list has to be put back before the catalogue is
        // written.
        catalogue.insert("versions", versions);
        m_dir->writeFile("versions/version_manifest_v2.json", QJsonDocument(catalogue).toJson());
    }
    // The marker is the sign of a completed install: tests expect it after success and its absence
    // after failure or cancelling.
    QString markerPath(const QString& id) const { return "versions/" + id + "/vok_installed.json"; }

    // Installs kId and checks that it went through.
    void installVersion()
    {
        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        VersionManager::instance().installVanilla(kId);
        QVERIFY(finished.wait(kWaitMs));
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(2).toString()));
    }

    // Files of the version that are not on disk with the served bytes.
    QStringList wrongFiles(const QString& id) const
    {
        QStringList wrong;
        for (const QString& file : m_rig->installedFiles(id)) {
            // A version JSON is compared as a parsed object, so different spacing on disk is
            // accepted. Both conditions are needed: the asset index also ends in .json but lies
            // below assets, and has to match byte for byte.
            if (file.endsWith(".json") && file.startsWith("versions/")) {
                if (QJsonDocument::fromJson(m_dir->readFile(file)).object() != m_rig->versionJson(id))
                    wrong << file;
            } else if (m_dir->readFile(file) != m_rig->expectedContent(file)) {
                wrong << file;
            }
        }
        return wrong;
    }

    // Installed files the server was asked for since the last clearRequests.
    QStringList requestedFiles(const QString& id) const
    {
        QStringList requested;
        for (const QString& file : m_rig->installedFiles(id)) {
            if (m_rig->requestCount(file) > 0)
                requested << file;
        }
        return requested;
    }

    // Turns the destinations of the download jobs into paths relative to the game directory, which
    // differs from test to test. The order of the jobs is kept.
    QStringList missingDestinations(const QString& id)
    {
        QStringList list;
        for (const DownloadJob& job : VersionManager::instance().missingFiles(id, m_dir->path()))
            list << QDir(m_dir->path()).relativeFilePath(job.dest);
        return list;
    }

private slots:
    // If the rig can't start, the failure here keeps the tests from running without servers.
    void initTestCase()
    {
        m_rig = new GameRig;
        QVERIFY2(m_rig->isReady(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { delete m_rig; }

    // Every setting the installer depends on is set again for each row, since tests change the
    // mirror switch and the game directory. The thread count of 8 also appears in the expected
    // stage texts.
    void init()
    {
        m_dir = new TempGameDir;
        Config& config = Config::instance();
        config.gameDir = m_dir->path();
        config.useBmclapi = true;
        config.threads = 8;
        m_rig->applyEndpoints();
        m_rig->clearRequests();
        // Puts a catalogue in place beforehand, so most installs can look a version up without
        // fetching one. Tests of a new directory delete this file first.
        m_dir->writeFile("versions/version_manifest_v2.json", m_rig->catalogueBytes());
    }
    // Order matters: slowed and broken files are restored first, then the manager must become
    // idle, and only then does the game directory go. Deleting it earlier would take the folder
    // away from an install still writing there.
    void cleanup()
    {
        m_rig->restoreFile(kCatalogue);
        for (const QString& id : m_rig->versionIds()) {
            for (const QString& file : m_rig->installedFiles(id))
                m_rig->restoreFile(file);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!VersionManager::instance().isBusy(), kWaitMs);
        delete m_dir;
        Endpoints::reset();
    }

    void installDownloadsEveryFileAndWritesTheMarker()
    {
        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        QSignalSpy stages(&relay, &ManagerSignals::stageChanged);
        QSignalSpy progress(&relay, &ManagerSignals::installProgress);
        // Records the text at each change, because the status line is empty again by the end and
        // its passing values could not be checked then.
        QStringList statusLine;
        DownloadCenter& center = DownloadCenter::instance();
        // The connection's context is the test object, which outlives this function, while the
        // lambda refers to local variables. It therefore has to be disconnected before they go out
        // of scope.
        const QMetaObject::Connection watch =
            connect(&center, &DownloadCenter::changed, this, [&] { statusLine << center.statusText(); });

        VersionManager::instance().installVanilla(kId);
        QVERIFY(finished.wait(kWaitMs));
        // The arguments are success, version id and message.
        QCOMPARE(finished.first(), (QList<QVariant>{true, QString(kId), QString("安装完成")}));
        // The six tasks are the client jar, two libraries, the natives jar, the asset index and
        // the logging file. The asset objects form a second batch, because their names are known
        // only once the index has been downloaded.
        QCOMPARE(texts(stages), (QStringList{"正在获取版本信息…", "正在解析依赖…", "正在下载核心文件（6 个任务 / 8 线程）",
                                             "正在校验资源文件…", "正在多线程下载资源（5 个文件）"}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(wrongFiles(kId), QStringList());
        QVERIFY(VersionManager::instance().isInstalled(kId));

        const QJsonObject marker = QJsonDocument::fromJson(m_dir->readFile(markerPath(kId))).object();
        QCOMPARE(marker.value("version").toString(), QString(kId));
        QCOMPARE(marker.value("launcher").toString(), QString("VarnLauncher"));
        QVERIFY(QDateTime::fromString(marker.value("time").toString(), Qt::ISODate).isValid());

        // The stages were the download page's status line, cleared at the end.
        QVERIFY(statusLine.contains("正在下载核心文件（6 个任务 / 8 线程）"));
        // Retries until the text is empty, so clearing it shortly after the finish signal is still
        // accepted.
        QTRY_COMPARE(center.statusText(), QString());
        disconnect(watch);

        // A second install of the same version fetches none of the files again.
        QFile::remove(m_dir->filePath(markerPath(kId)));
        m_rig->clearRequests();
        installVersion();
        QVERIFY(m_dir->exists(markerPath(kId)));
        // Only the version JSON is requested again; the jar, libraries and assets on disk are
        // recognised as complete.
        QCOMPARE(requestedFiles(kId), QStringList{"versions/1.20.4/1.20.4.json"});
    }

    // Uses the older layout, where natives are listed as classifiers of a library. Comparing all
    // installed files shows that these jars are picked up as well.
    void legacyVersionWithNativesClassifiers()
    {
        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        VersionManager::instance().installVanilla("1.12.2");
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(wrongFiles("1.12.2"), QStringList());
    }

    void repairBringsBackExactlyTheMissingFiles()
    {
        installVersion();
        QVERIFY(QFile::remove(m_dir->filePath(lwjglJar())));
        QVERIFY(QFile::remove(m_dir->filePath(firstObject())));
        // Libraries come before asset objects in the job list, and the comparison depends on that
        // order.
        QCOMPARE(missingDestinations(kId), (QStringList{lwjglJar(), firstObject()}));

        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::repairFinished);
        QSignalSpy stages(&relay, &ManagerSignals::repairStage);
        QSignalSpy progress(&relay, &ManagerSignals::repairProgress);
        m_rig->clearRequests();
        VersionManager::instance().repairVersion(kId);
        QVERIFY(finished.wait(kWaitMs));
        // The arguments are success, the number of files that were missing and an error text,
        // which is empty on success.
        QCOMPARE(finished.first(), (QList<QVariant>{true, 2, QString()}));
        QCOMPARE(texts(stages), QStringList{"正在补全 2 个缺失文件"});
        // The first report comes before anything is done: 0 of 2. The last two values are written
        // as qlonglong because a plain 0 would put an int into the variant.
        QCOMPARE(progress.first(), (QList<QVariant>{0, 2, qlonglong(0), qlonglong(0)}));
        QCOMPARE(requestedFiles(kId), (QStringList{lwjglJar(), firstObject()}));
        QCOMPARE(wrongFiles(kId), QStringList());

        // Nothing left to do.
        VersionManager::instance().repairVersion(kId);
        // wait only counts signals that arrive while it is running, so even a repair with nothing
        // to do has to report later through the event loop and not during the call. last() then
        // picks the second result.
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.last(), (QList<QVariant>{true, 0, QString()}));
    }

    void repairReplacesACorruptedLibrary()
    {
        installVersion();
        QByteArray bytes = m_rig->expectedContent(rigutilJar());
        // XOR with a value other than zero always changes the byte, and the length stays the same.
        // A test of existence or size would miss this damage; only the content gives it away.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
        m_dir->writeFile(rigutilJar(), bytes);
        // An asset object of the right size but wrong content passes the quick test.
        QByteArray object = m_rig->expectedContent(firstObject());
        object[0] = char(object[0] ^ 0x5a);
        m_dir->writeFile(firstObject(), object);
        // Only the library is listed, so libraries are checked by content while objects are not.
        // This keeps the search quick when there are many assets.
        QCOMPARE(missingDestinations(kId), QStringList{rigutilJar()});

        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::repairFinished);
        VersionManager::instance().repairVersion(kId);
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first(), (QList<QVariant>{true, 1, QString()}));
        QCOMPARE(m_dir->readFile(rigutilJar()), m_rig->expectedContent(rigutilJar()));
    }

    void repairReportsFailedFiles()
    {
        installVersion();
        QVERIFY(QFile::remove(m_dir->filePath(lwjglJar())));
        m_rig->breakFile(lwjglJar(), 404);
        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::repairFinished);
        VersionManager::instance().repairVersion(kId);
        QVERIFY(finished.wait(kWaitMs));
        // The count stays 1, the number of files that were missing, although none was repaired.
        // The message names the library by its coordinates and gives the reason.
        QCOMPARE(finished.first(), (QList<QVariant>{false, 1, QString("1 个文件补全失败（org.lwjgl:lwjgl:3.3.3：HTTP 404）")}));
    }

    // A loader version takes its jar from the parent's folder; a missing index lists none of its objects.
    void missingFilesFollowTheChain()
    {
        // Only the two version JSONs are written, so everything else they call for has to be
        // reported as missing.
        m_dir->writeFile("versions/1.20.4/1.20.4.json", m_rig->versionJsonBytes(kId));
        m_dir->writeFile("versions/loader-1.20.4/loader-1.20.4.json",
                         "{\"id\": \"loader-1.20.4\", \"inheritsFrom\": \"1.20.4\", \"mainClass\": \"x.Knot\"}");
        // The loader JSON lists no files of its own, so all of these come from its parent. The jar
        // is expected under 1.20.4 and not under loader-1.20.4.
        const QStringList core = {"versions/1.20.4/1.20.4.jar",
                                  rigutilJar(),
                                  lwjglJar(),
                                  "libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-linux.jar",
                                  "assets/indexes/rig-12.json",
                                  "assets/log_configs/client-1.12.xml"};
        QCOMPARE(missingDestinations("loader-1.20.4"), core);
        m_dir->writeFile("assets/indexes/rig-12.json", m_rig->expectedContent("assets/indexes/rig-12.json"));
        const QStringList withObjects = missingDestinations("loader-1.20.4");
        // The index is now present and drops out, while its objects become known: with five
        // objects that is 6 - 1 + 5 = 10 entries.
        QCOMPARE(withObjects.size(), core.size() - 1 + m_rig->assetHashes().size());
        QVERIFY(withObjects.contains(firstObject()));
        // An unknown version gives an empty list too, so an empty result alone does not prove that
        // a version is installed.
        QVERIFY(missingDestinations("not-installed").isEmpty());
    }

    // The version is read below the folder asked about, whatever the setting
    // says meanwhile: a repair must not find "nothing missing" elsewhere.
    void missingFilesReadTheFolderAskedAbout()
    {
        m_dir->writeFile("versions/1.20.4/1.20.4.json", m_rig->versionJsonBytes(kId));
        TempGameDir elsewhere;
        // The setting now points to an empty folder, while missingDestinations still passes
        // m_dir's path. Reading the version through the setting would find no JSON and return
        // nothing. init sets the folder again for the next test.
        Config::instance().gameDir = elsewhere.path();
        const QStringList missing = missingDestinations(kId);
        QVERIFY(missing.contains("versions/1.20.4/1.20.4.jar"));
        QVERIFY(missing.contains(lwjglJar()));
    }

    // Each row gives the version to install, the file to answer with 404 (empty for none), the
    // mirror switch and the exact message. The %OBJECT% mark stands for a name taken from the
    // rig's asset index.
    void installFailures_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("brokenFile");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QString>("message");
        // The cached catalogue does not list it: the fetched one does not either.
        QTest::newRow("not in the catalogue, mirror on")
            << "9.9.9" << "" << true << "版本清单里没有 9.9.9，请确认版本号";
        QTest::newRow("not in the catalogue, mirror off")
            << "9.9.9" << "" << false << "版本清单里没有 9.9.9，请确认版本号";
        // With the mirror off there is no second source for the version JSON, so one broken file
        // is enough to stop the install.
        QTest::newRow("catalogue address down, mirror off")
            << kId << "versions/1.20.4/1.20.4.json" << false << "无法获取 1.20.4 的版本信息，请检查网络";
        // The failure names the first failed file and why.
        QTest::newRow("404 on a library") << kId << lwjglJar() << true
                                          << "1 个文件下载失败（org.lwjgl:lwjgl:3.3.3：HTTP 404）";
        QTest::newRow("404 on an asset object") << kId << firstObject() << true
                                                << "1 个文件下载失败（%OBJECT%：HTTP 404）";
        // Joined to the versions folder, this id would lead to "evil" directly in the game
        // directory. The test checks that nothing was created there.
        QTest::newRow("climbing id") << "../evil" << "" << true << "版本名称不合法：../evil";
    }
    void installFailures()
    {
        QFETCH(QString, id);
        QFETCH(QString, brokenFile);
        QFETCH(bool, mirror);
        QFETCH(QString, message);
        // Rows without the mark are left unchanged.
        message.replace("%OBJECT%", firstObjectName());
        Config::instance().useBmclapi = mirror;
        if (!brokenFile.isEmpty())
            m_rig->breakFile(brokenFile, 404);

        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        VersionManager::instance().installVanilla(id);
        // Refused ids and unlisted versions must also report through the event loop, since a
        // signal sent during installVanilla would come before this wait and let it time out.
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first(), (QList<QVariant>{false, id, message}));
        QVERIFY(!m_dir->exists(markerPath(id)));
        QVERIFY(!QFileInfo::exists(m_dir->filePath("evil")));
        // A failed install must clear the status line as well, or the download page would go on
        // showing a stage that has ended.
        QTRY_COMPARE(DownloadCenter::instance().statusText(), QString());
    }

    // A new game directory has no cached catalogue: the install fetches it
    // first and takes the version's address and SHA-1 from it, with the
    // mirror on or off.
    void freshDirectoryFetchesTheCatalogue_data()
    {
        QTest::addColumn<bool>("mirror");
        QTest::newRow("mirror off") << false;
        QTest::newRow("mirror on") << true;
    }
    void freshDirectoryFetchesTheCatalogue()
    {
        QFETCH(bool, mirror);
        Config::instance().useBmclapi = mirror;
        QVERIFY(QFile::remove(m_dir->filePath("versions/version_manifest_v2.json")));
        // A mirror copy that does not match the fetched catalogue is not taken.
        QJsonObject tampered = m_rig->versionJson(kId);
        tampered.insert("mainClass", "evil.Main");
        // The mirror's copy is valid JSON and differs only in mainClass, so nothing but the SHA-1
        // from the catalogue can tell it apart. With the mirror off this copy plays no part.
        m_rig->server("bmclapi").setBody("/version/1.20.4/json", QJsonDocument(tampered).toJson());

        installVersion();
        QCOMPARE(wrongFiles(kId), QStringList());
        QVERIFY(m_dir->exists(markerPath(kId)));
        // The fetched catalogue has to be saved for later use. It is compared as parsed JSON, so
        // its formatting may differ.
        QCOMPARE(QJsonDocument::fromJson(m_dir->readFile("versions/version_manifest_v2.json")).object(),
                 QJsonDocument::fromJson(m_rig->catalogueBytes()).object());
    }

    // When there is neither a cached nor a fetched catalogue, the install must stop before it
    // creates a catalogue file or a version folder, so no half-made version is left behind.
    void catalogueThatCannotBeHad()
    {
        QVERIFY(QFile::remove(m_dir->filePath("versions/version_manifest_v2.json")));
        m_rig->breakFile(kCatalogue, 503);
        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        VersionManager::instance().installVanilla(kId);
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first(),
                 (QList<QVariant>{false, QString(kId), QString("无法获取 1.20.4 的版本信息，请检查网络")}));
        QVERIFY(!m_dir->exists("versions/version_manifest_v2.json"));
        QVERIFY(!m_dir->exists("versions/1.20.4"));
    }

    // A name in the version JSON or its asset index that would leave its
    // folder is left out, and the install says so instead of "安装完成".
    void unsafeNamesFailTheInstall_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("name");
        QTest::newRow("library path") << "library" << "../../escaped.jar";
        QTest::newRow("asset index id") << "index" << "../rig-12";
        QTest::newRow("logging id") << "logging" << "../../log.xml";
        QTest::newRow("asset hash") << "object" << "../../escaped";
    }
    void unsafeNamesFailTheInstall()
    {
        QFETCH(QString, what);
        QFETCH(QString, name);
        // serveVersion offers the version on the gameMeta server alone, so the mirror is left out
        // of this test.
        Config::instance().useBmclapi = false;
        const QString id = "hostile-" + what;
        QJsonObject json = m_rig->versionJson(kId);
        // The id inside the JSON has to follow the new name, leaving the spoiled field as the one
        // thing wrong with the version.
        json.insert("id", id);
        if (what == "library") {
            // Qt's JSON values are copies. After the innermost change each level has to be put
            // back into the one above it, or the served JSON would keep the original path.
            QJsonArray libraries = json.value("libraries").toArray();
            QJsonObject library = libraries.first().toObject();
            QJsonObject downloads = library.value("downloads").toObject();
            QJsonObject artifact = downloads.value("artifact").toObject();
            artifact.insert("path", name);
            downloads.insert("artifact", artifact);
            library.insert("downloads", downloads);
            libraries.replace(0, library);
            json.insert("libraries", libraries);
        } else if (what == "index" || what == "object") {
            QJsonObject index = json.value("assetIndex").toObject();
            if (what == "index") {
                index.insert("id", name);
            } else {
                // The bad hash sits in the index and not in the version JSON, so a separate index
                // is served. Its SHA-1 and size are set to match, otherwise the install would fail
                // on the download and never reach the hash.
                const QByteArray hostile = QJsonDocument(QJsonObject{
                    {"objects", QJsonObject{{"minecraft/x", QJsonObject{{"hash", name}, {"size", 1}}}}}}).toJson();
                m_rig->server("gameMeta").setBody("/hostile/index.json", hostile);
                index.insert("id", "hostile");
                index.insert("url", m_rig->server("gameMeta").url("/hostile/index.json"));
                index.insert("sha1", QString(QCryptographicHash::hash(hostile, QCryptographicHash::Sha1).toHex()));
                index.insert("size", hostile.size());
            }
            json.insert("assetIndex", index);
        } else {
            // The remaining case is the logging file, whose id doubles as its file name on disk.
            QJsonObject logging = json.value("logging").toObject();
            QJsonObject client = logging.value("client").toObject();
            QJsonObject file = client.value("file").toObject();
            file.insert("id", name);
            client.insert("file", file);
            logging.insert("client", client);
            json.insert("logging", logging);
        }
        serveVersion(id, json);

        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        VersionManager::instance().installVanilla(id);
        QVERIFY(finished.wait(kWaitMs));
        // Passing both values to one arg call fills them in a single pass, so a percent sign in
        // the id or name would not be taken for a placeholder.
        QCOMPARE(finished.first(),
                 (QList<QVariant>{false, id, QString("%1 的版本文件里有不安全的路径：%2").arg(id, name)}));
        QVERIFY(!m_dir->exists(markerPath(id)));
        // From the libraries folder, "../../escaped.jar" climbs two levels and would land next to
        // the game directory, which is the place checked here.
        QVERIFY(!QFileInfo::exists(QDir(m_dir->path()).absoluteFilePath("../escaped.jar")));
    }

    // Goes through both outcomes of a mismatch: first only the mirror's copy is wrong and the
    // other source replaces it, then both are wrong and the install fails.
    void versionJsonIsCheckedAgainstTheCatalogue()
    {
        QJsonObject tampered = m_rig->versionJson(kId);
        tampered.insert("mainClass", "evil.Main");
        const QByteArray tamperedBytes = QJsonDocument(tampered).toJson();
        m_rig->server("bmclapi").setBody("/version/1.20.4/json", tamperedBytes);

        // The mirror's copy does not match: the original is used.
        installVersion();
        // mainClass is the one field that was changed, so its value tells which copy was stored.
        QCOMPARE(VersionManager::instance().resolvedJson(kId).value("mainClass").toString(),
                 QString("net.minecraft.client.main.Main"));

        // Neither copy matches: nothing is installed over it.
        QString officialPath;
        // The server registers bodies by path alone, so the path is cut out of the address that
        // the catalogue gives for this version.
        for (const QJsonValue& entry : QJsonDocument::fromJson(m_rig->catalogueBytes()).object().value("versions").toArray()) {
            if (entry.toObject().value("id").toString() == kId)
                officialPath = QUrl(entry.toObject().value("url").toString()).path();
        }
        m_rig->server("gameMeta").setBody(officialPath.toUtf8(), tamperedBytes);
        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        VersionManager::instance().installVanilla(kId);
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first(), (QList<QVariant>{false, QString(kId),
                                                    QString("1.20.4 的版本信息校验失败（SHA-1 与版本清单不符）")}));
        // The version JSON from the first install must survive the failed one, which means the
        // check comes before the file on disk is replaced.
        QCOMPARE(VersionManager::instance().resolvedJson(kId).value("mainClass").toString(),
                 QString("net.minecraft.client.main.Main"));
    }

    // An install downloads in two batches, and cancelling has to work in both. The stage texts are
    // given without their counts, so they are matched by their beginning.
    void cancel_data()
    {
        QTest::addColumn<QString>("slowFile");
        QTest::addColumn<QString>("stage");
        QTest::newRow("first batch") << "versions/1.20.4/1.20.4.jar" << "正在下载核心文件";
        QTest::newRow("second batch") << firstObject() << "正在多线程下载资源";
    }
    void cancel()
    {
        QFETCH(QString, slowFile);
        QFETCH(QString, stage);
        // Slows the file so that its download is still running when the cancel arrives.
        m_rig->throttleFile(slowFile, 64);
        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        QSignalSpy stages(&relay, &ManagerSignals::stageChanged);
        VersionManager::instance().installVanilla(kId);
        QTRY_VERIFY_WITH_TIMEOUT(!stages.isEmpty() && stages.last().first().toString().startsWith(stage), kWaitMs);
        // The stage text may appear before the transfer begins. Waiting for the request as well
        // makes sure the cancel meets a download that has really started.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->requestCount(slowFile) > 0, kWaitMs);
        DownloadCenter::instance().cancelAll();
        QVERIFY(finished.wait(kWaitMs));
        // Cancelling ends in the ordinary finish signal with success false and a message of its
        // own, so a listener needs no extra case to learn that the install is over.
        QCOMPARE(finished.first(), (QList<QVariant>{false, QString(kId), QString("已取消安装")}));
        QVERIFY(!m_dir->exists(markerPath(kId)));
    }

    void secondInstallIsRefusedAndLeavesTheFirstAlone()
    {
        // Keeps the first install busy long enough for the second call to come in while it runs.
        m_rig->throttleFile("versions/1.20.4/1.20.4.jar", 2000);
        ManagerSignals relay(VersionManager::instance());
        QSignalSpy finished(&relay, &ManagerSignals::installFinished);
        QSignalSpy refused(&relay, &ManagerSignals::installRefused);
        QSignalSpy stages(&relay, &ManagerSignals::stageChanged);
        VersionManager::instance().installVanilla(kId);
        QTRY_VERIFY_WITH_TIMEOUT(texts(stages).contains("正在下载核心文件（6 个任务 / 8 线程）"), kWaitMs);
        QTRY_COMPARE(DownloadCenter::instance().statusText(), QString("正在下载核心文件（6 个任务 / 8 线程）"));

        VersionManager::instance().installVanilla("1.12.2");
        // Checked without waiting, so the refusal has to be sent during the call itself, unlike
        // the results of an install.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first(), (QList<QVariant>{QString("1.12.2"), QString("已有安装任务正在进行")}));
        // The refused call must not overwrite or clear the status line, which still belongs to the
        // running install.
        QCOMPARE(DownloadCenter::instance().statusText(), QString("正在下载核心文件（6 个任务 / 8 线程）"));

        QVERIFY(finished.wait(kWaitMs));
        // Exactly one finish signal: a refused install reports through installRefused alone, so
        // listeners can't mistake it for the end of the first.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first(), (QList<QVariant>{true, QString(kId), QString("安装完成")}));
        QVERIFY(!m_dir->exists("versions/1.12.2"));
    }
};

// No display is needed, but the downloads and signal waits depend on the event loop of the
// application object created here.
QTEST_GUILESS_MAIN(VanillaInstallTest)
#include "tst_vanillainstall.moc"
