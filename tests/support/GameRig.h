#pragma once

#include "FakeModrinth.h"
#include "TestHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A small, deterministic game repository served on 127.0.0.1: a version
// catalogue with six versions (a 1.20-style "1.20.4", a legacy "1.12.2", a
// snapshot "24w14a", and "1.20.6", "26.3" and the snapshot "26.4-snapshot-5"
// laid out as 1.20.4 is), their
// version JSONs in the game's format with the right SHA-1s and sizes, a client
// jar that is a fake game (see rig/Main.java), library jars (the client jar
// also carries the fake data generator, and 1.20.4 lists the generator's server
// jar under "downloads.server"), a natives jar with a real shared library, an
// asset index with a few objects and a logging configuration. The same files are
// served under the game maker's paths and under the BMCLAPI mirror's paths, each
// host on a server of its own (as the download engine maps hosts, not paths, to
// the mirror). Adoptium's look-up answers one Java 17 JRE package, a tar.gz whose
// bin/java hands over to the machine's Java, for majors 17, 21 and 25 and either
// image type; the other Java download hosts are blanked. Fabric's metadata
// service and maven serve the loader list, profiles and libraries of Fabric for
// 1.20.4; the other loader hosts are blanked.
//
// The fake game and its natives are compiled with javac/gcc on first use and
// kept in the build tree (rebuilt when their sources change).
class GameRig
{
public:
    GameRig();
    ~GameRig();
    GameRig(const GameRig&) = delete;
    GameRig& operator=(const GameRig&) = delete;

    // False when the fake game could not be built; error() says why.
    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The server standing in for one endpoint key (for routes, faults and request logs).
    TestHttpServer& server(const QString& key) { return *m_servers.value(key); }

    // The endpoint keys the rig serves ("gameMeta", "gameData", "gameAssets",
    // "gameLibraries", "bmclapi", "adoptium", "modrinthApi", "fabricMeta", "fabricMaven") and their local
    // base addresses.
    static QStringList endpointKeys();
    // Keys the rig sets empty so that nothing reaches the outside: the other Java
    // vendors, the Adoptium mirrors, the download proxies and the other loaders' hosts.
    static QStringList blankedKeys();
    QString base(const QString& key) const;
    // Points the in-process endpoint table at the rig.
    void applyEndpoints() const;
    // Writes a DOSK_ENDPOINTS file for the rig; false when it cannot be written.
    bool writeEndpointsFile(const QString& path) const;

    QStringList versionIds() const { return m_versionIds; }
    QJsonObject versionJson(const QString& id) const;
    // The exact bytes served for a version JSON, and their SHA-1 as the catalogue lists it.
    QByteArray versionJsonBytes(const QString& id) const { return m_versionBytes.value(id); }
    QByteArray catalogueBytes() const { return m_catalogue; }

    // Game-directory relative paths of every file a complete install of id on
    // this Linux host holds, and the bytes each should have.
    QStringList installedFiles(const QString& id) const;
    QByteArray expectedContent(const QString& relativePath) const { return m_content.value(relativePath); }
    // Writes the files of a complete install of id into gameDir, all but those in leaveOut; false when one fails.
    bool layOutVersion(const QString& gameDir, const QString& id, const QStringList& leaveOut = {}) const;

    // Makes every address of an installed file (see installedFiles) answer with
    // status instead, on the game maker's host and on the mirror; restoreFile undoes it.
    void breakFile(const QString& relativePath, int status);
    // Serves an installed file at bytesPerSecond, to keep a download running;
    // onRequest, when given, runs on the server's thread at each request for it.
    void throttleFile(const QString& relativePath, int bytesPerSecond, std::function<void()> onRequest = {});
    void restoreFile(const QString& relativePath);
    // Requests for an installed file over all its addresses, since the last clearRequests.
    int requestCount(const QString& relativePath) const;
    void clearRequests();
    // Hashes of the asset objects, in index order.
    QStringList assetHashes() const { return m_assetHashes; }

    // The pseudo path of 1.20.4's server jar (the fake data generator, see
    // FakeDataGenerator), for breakFile, throttleFile and requestCount.
    static QString serverJarFile() { return QStringLiteral("server-jars/1.20.4/server.jar"); }
    QByteArray serverJarBytes() const { return m_serverJar; }

    // Local copy of the fake game's client jar and of the folder holding its
    // native library, for tests that start the game without installing it.
    QString clientJarPath() const;
    QString nativesFolder() const;

    // The mod service: a sample Fabric mod for 1.20.4 that requires a sample library, a sample pack,
    // and "sodium" for the developer's real-work tour.
    FakeModrinth& modrinth() { return *m_modrinth; }
    static QString sampleModSlug() { return QStringLiteral("rig-sample-mod"); }
    static QString sampleLibrarySlug() { return QStringLiteral("rig-sample-lib"); }
    // A modpack of the sample mod for Minecraft 1.20.4 with Fabric 0.15.11, and one override file.
    static QString samplePackSlug() { return QStringLiteral("rig-sample-pack"); }
    // The file names the sample mod's install writes into "mods".
    static QStringList sampleModFiles();
    // The file of the project "sodium" (any game version, Fabric, no dependencies).
    static QString sodiumFile();

    // The feature version of the served Java runtime, and the folder name at the top of its archive.
    static int javaMajor() { return 17; }
    // The majors whose look-up answers that package.
    static QList<int> servedJavaMajors();
    static QString javaTopFolder();
    // The Fabric loader versions served for 1.20.4, newest first. Their library
    // jars ("libraries/net/fabricmc/...") can be broken and throttled like the
    // installed files of a version.
    static QStringList fabricLoaderVersions();

private:
    struct Address
    {
        QString key;
        QByteArray path;
    };

    bool buildArtifacts();
    void publish();
    void publishJavaRuntime();
    void publishMods();
    void publishFabric();
    QByteArray addVersion(const QString& id, const QJsonObject& json);
    void serve(const QString& installPath, const QByteArray& bytes, const QList<Address>& addresses);
    QJsonObject download(const QString& key, const QString& path, const QByteArray& bytes) const;
    QJsonObject library(const QString& name, const QString& path, const QByteArray& bytes) const;

    QHash<QString, TestHttpServer*> m_servers;
    std::unique_ptr<FakeModrinth> m_modrinth;
    QHash<QString, QList<Address>> m_addresses; // by installed path
    QString m_error;
    QString m_artifacts; // folder of the built jars and natives
    QStringList m_versionIds;
    QHash<QString, QByteArray> m_versionBytes;
    QHash<QString, QStringList> m_versionFiles;
    QHash<QString, QByteArray> m_content;
    QStringList m_assetHashes;
    QByteArray m_catalogue;
    QByteArray m_serverJar;
};
