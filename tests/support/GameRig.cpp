#include "GameRig.h"

#include "ArchiveBuilder.h"
#include "FakeDataGenerator.h"
#include "GameDataFixtures.h"
#include "JavaBuild.h"

#include "app/Endpoints.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

using namespace javabuild;

namespace {

// Bump when the layout of the built artefacts changes.
const char kArtifactFormat[] = "game-rig-4";
const char kAssetIndexId[] = "rig-12";
const char kLogConfigId[] = "client-1.12.xml";
const char kJavaArchiveName[] = "OpenJDK17U-jre_x64_linux_hotspot_17.0.9_9.tar.gz";

// The game's data beside the fake game in its client jar (in the 1.20 layout), so
// that a version installed from the rig can build the launcher's game data.
bool writeGameData(const QString& classes)
{
    for (const auto& entry : gameJarEntries(JarLayout::Plural)) {
        if (!writeAll(classes + QLatin1Char('/') + entry.first, entry.second))
            return false;
    }
    return true;
}

QJsonObject rule(const QString& os)
{
    return QJsonObject{{"action", "allow"}, {"os", QJsonObject{{"name", os}}}};
}

} // namespace

GameRig::GameRig()
{
    for (const QString& key : endpointKeys())
        m_servers.insert(key, new TestHttpServer);
    m_modrinth.reset(new FakeModrinth(*m_servers.value(QStringLiteral("modrinthApi"))));
    publishMods();
    const FakeDataGenerator generator;
    m_serverJar = generator.jarBytes();
    m_error = generator.error();
    if (m_error.isEmpty() && buildArtifacts()) {
        publish();
        publishJavaRuntime();
        publishFabric();
    }
}

GameRig::~GameRig()
{
    m_modrinth.reset();
    qDeleteAll(m_servers);
}

QStringList GameRig::endpointKeys()
{
    return {QStringLiteral("gameMeta"),      QStringLiteral("gameData"),    QStringLiteral("gameAssets"),
            QStringLiteral("gameLibraries"), QStringLiteral("bmclapi"),     QStringLiteral("adoptium"),
            QStringLiteral("modrinthApi"),   QStringLiteral("fabricMeta"),  QStringLiteral("fabricMaven")};
}

QStringList GameRig::blankedKeys()
{
    return {QStringLiteral("zulu"),           QStringLiteral("liberica"),        QStringLiteral("corretto"),
            QStringLiteral("adoptiumMirror1"), QStringLiteral("adoptiumMirror2"), QStringLiteral("adoptiumMirror3"),
            QStringLiteral("adoptiumMirror4"), QStringLiteral("githubProxy1"),    QStringLiteral("githubProxy2"),
            QStringLiteral("quiltMeta"),       QStringLiteral("quiltMaven"),      QStringLiteral("legacyFabricMeta"),
            QStringLiteral("legacyFabricMaven"), QStringLiteral("forgeMaven"),    QStringLiteral("neoforgeMaven"),
            QStringLiteral("liteloader")};
}

QString GameRig::base(const QString& key) const
{
    return m_servers.value(key)->baseUrl();
}

void GameRig::applyEndpoints() const
{
    for (const QString& key : endpointKeys())
        Endpoints::setBase(key, base(key));
    for (const QString& key : blankedKeys())
        Endpoints::setBase(key, QString());
}

bool GameRig::writeEndpointsFile(const QString& path) const
{
    QJsonObject table;
    for (const QString& key : endpointKeys())
        table.insert(key, base(key));
    for (const QString& key : blankedKeys())
        table.insert(key, QString());
    return writeAll(path, QJsonDocument(table).toJson());
}

QString GameRig::sodiumFile()
{
    return QStringLiteral("sodium-fabric-0.6.0.jar");
}

QStringList GameRig::sampleModFiles()
{
    return {QStringLiteral("rig-sample-mod-1.0.0.jar"), QStringLiteral("rig-sample-lib-2.1.0.jar")};
}

void GameRig::publishMods()
{
    // One Fabric project with one version whose jar carries a fabric.mod.json.
    auto publishSample = [this](const QString& id, const QString& slug, const QString& title, const QString& versionId,
                                const QString& number, const QString& fileName,
                                const QList<FakeModrinth::Dependency>& dependencies,
                                const QStringList& gameVersions = {QStringLiteral("1.20.4")}) {
        FakeModrinth::Project project;
        project.id = id;
        project.slug = slug;
        project.title = title;
        project.categories = QStringList{QStringLiteral("fabric")};
        m_modrinth->addProject(project);
        const QByteArray meta =
            QJsonDocument(QJsonObject{{"schemaVersion", 1}, {"id", slug}, {"version", number}}).toJson(QJsonDocument::Compact);
        FakeModrinth::Version version;
        version.id = versionId;
        version.projectId = id;
        version.number = number;
        version.gameVersions = gameVersions;
        version.loaders = QStringList{QStringLiteral("fabric")};
        version.files = {FakeModrinth::File(fileName, ZipBuilder().deflated("fabric.mod.json", meta).bytes(), true)};
        version.dependencies = dependencies;
        m_modrinth->addVersion(version);
        return version.files.first().bytes;
    };
    const QByteArray modJar = publishSample(QStringLiteral("RIGMOD01"), sampleModSlug(), QStringLiteral("Rig Sample Mod"),
                  QStringLiteral("rigmod-100"), QStringLiteral("1.0.0"), sampleModFiles().at(0),
                  {FakeModrinth::Dependency(QString(), QStringLiteral("RIGLIB01"))});
    publishSample(QStringLiteral("RIGLIB01"), sampleLibrarySlug(), QStringLiteral("Rig Sample Library"),
                  QStringLiteral("riglib-210"), QStringLiteral("2.1.0"), sampleModFiles().at(1), {});
    // The mod the developer's real-work tour installs by its slug.
    publishSample(QStringLiteral("RIGSODIUM"), QStringLiteral("sodium"), QStringLiteral("Sodium"),
                  QStringLiteral("rigsodium-1"), QStringLiteral("0.6.0"), sodiumFile(), {},
                  {QStringLiteral("1.20.4"), QStringLiteral("1.20.6"), QStringLiteral("26.3")});

    // A modpack of the sample mod and one override file.
    auto hex = [](const QByteArray& data, QCryptographicHash::Algorithm algorithm) {
        return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
    };
    const QJsonObject listed{
        {"path", QString(QStringLiteral("mods/") + sampleModFiles().at(0))},
        {"hashes", QJsonObject{{"sha1", hex(modJar, QCryptographicHash::Sha1)},
                               {"sha512", hex(modJar, QCryptographicHash::Sha512)}}},
        {"downloads", QJsonArray{m_modrinth->fileUrl(QStringLiteral("rigmod-100"), 0)}},
        {"fileSize", double(modJar.size())}};
    const QJsonObject index{{"formatVersion", 1},
                            {"game", "minecraft"},
                            {"name", "Rig Sample Pack"},
                            {"files", QJsonArray{listed}},
                            {"dependencies", QJsonObject{{"minecraft", "1.20.4"}, {"fabric-loader", "0.15.11"}}}};
    FakeModrinth::Project pack;
    pack.id = QStringLiteral("RIGPACK1");
    pack.slug = samplePackSlug();
    pack.title = QStringLiteral("Rig Sample Pack");
    pack.type = QStringLiteral("modpack");
    m_modrinth->addProject(pack);
    FakeModrinth::Version packVersion;
    packVersion.id = QStringLiteral("rigpack-1");
    packVersion.projectId = pack.id;
    packVersion.number = QStringLiteral("1");
    packVersion.gameVersions = QStringList{QStringLiteral("1.20.4")};
    packVersion.loaders = QStringList{QStringLiteral("fabric")};
    packVersion.files = {FakeModrinth::File(QStringLiteral("rig-sample-pack-1.mrpack"),
                                            ZipBuilder()
                                                .deflated("modrinth.index.json", QJsonDocument(index).toJson())
                                                .deflated("overrides/config/rig-sample.txt", "from the sample pack")
                                                .bytes(),
                                            true)};
    m_modrinth->addVersion(packVersion);
}

QJsonObject GameRig::versionJson(const QString& id) const
{
    return QJsonDocument::fromJson(m_versionBytes.value(id)).object();
}

QStringList GameRig::installedFiles(const QString& id) const
{
    return m_versionFiles.value(id);
}

bool GameRig::layOutVersion(const QString& gameDir, const QString& id, const QStringList& leaveOut) const
{
    for (const QString& relative : installedFiles(id)) {
        if (!leaveOut.contains(relative) && !writeAll(gameDir + QLatin1Char('/') + relative, m_content.value(relative)))
            return false;
    }
    return true;
}

void GameRig::breakFile(const QString& relativePath, int status)
{
    for (const Address& address : m_addresses.value(relativePath))
        m_servers.value(address.key)->setBody(address.path, QByteArray("broken by the test"), status);
}

void GameRig::throttleFile(const QString& relativePath, int bytesPerSecond, std::function<void()> onRequest)
{
    TestHttpServer::Route route;
    route.body = m_content.value(relativePath);
    route.bytesPerSecond = bytesPerSecond;
    for (const Address& address : m_addresses.value(relativePath)) {
        TestHttpServer* server = m_servers.value(address.key);
        if (!onRequest) {
            server->setRoute(address.path, route);
            continue;
        }
        server->setHandler(address.path, [route, onRequest](const TestHttpServer::Request&) {
            onRequest();
            return route;
        });
    }
}

void GameRig::restoreFile(const QString& relativePath)
{
    for (const Address& address : m_addresses.value(relativePath))
        m_servers.value(address.key)->setBody(address.path, m_content.value(relativePath));
}

int GameRig::requestCount(const QString& relativePath) const
{
    int count = 0;
    for (const Address& address : m_addresses.value(relativePath))
        count += m_servers.value(address.key)->requestCount(address.path);
    return count;
}

void GameRig::clearRequests()
{
    for (TestHttpServer* server : qAsConst(m_servers))
        server->clearRequests();
}

QList<int> GameRig::servedJavaMajors()
{
    return {javaMajor(), 21, 25};
}

QString GameRig::javaTopFolder()
{
    return QStringLiteral("jdk-17.0.9+9-jre");
}

void GameRig::publishJavaRuntime()
{
    const QByteArray top = javaTopFolder().toUtf8();
    const QByteArray java = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("java")));
    const QByteArray archive = gzipBytes(TarBuilder()
                                             .directory(top + "/")
                                             .directory(top + "/bin/")
                                             .file(top + "/bin/java", "#!/bin/sh\nexec '" + java + "' \"$@\"\n", 0755)
                                             .file(top + "/release", "JAVA_VERSION=\"17.0.9\"\n")
                                             .image());
    TestHttpServer& server = *m_servers.value(QStringLiteral("adoptium"));
    const QByteArray packagePath = QByteArray("/pkg/") + kJavaArchiveName;
    server.setBody(packagePath, archive);
    const QJsonObject package{
        {"link", server.url(QString::fromLatin1(packagePath))},
        {"name", QString::fromLatin1(kJavaArchiveName)},
        {"size", archive.size()},
        {"checksum", QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())}};
    const QJsonArray answer{QJsonObject{{"binary", QJsonObject{{"package", package}}}}};
    for (int major : servedJavaMajors())
        server.setBody("/v3/assets/latest/" + QByteArray::number(major) + "/hotspot",
                       QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

QStringList GameRig::fabricLoaderVersions()
{
    return {QStringLiteral("0.15.11"), QStringLiteral("0.15.10")};
}

// Fabric for 1.20.4 as its metadata service and maven publish it: the loader list, one profile per
// loader version, and the library jars with their ".sha1" files. The profile starts the fake game,
// so an installed Fabric version of the rig can be launched as well.
void GameRig::publishFabric()
{
    TestHttpServer& meta = *m_servers.value(QStringLiteral("fabricMeta"));
    TestHttpServer& maven = *m_servers.value(QStringLiteral("fabricMaven"));
    const QString mavenBase = maven.baseUrl() + QLatin1Char('/');
    QJsonArray list;
    for (const QString& loader : fabricLoaderVersions()) {
        const QString loaderName = QStringLiteral("net.fabricmc:fabric-loader:") + loader;
        const QString intermediaryName = QStringLiteral("net.fabricmc:intermediary:1.20.4");
        list.append(QJsonObject{
            {"loader", QJsonObject{{"separator", "."}, {"maven", loaderName}, {"version", loader}, {"stable", true}}},
            {"intermediary", QJsonObject{{"maven", intermediaryName}, {"version", "1.20.4"}, {"stable", true}}}});
        const QJsonObject profile{
            {"id", QStringLiteral("fabric-loader-%1-1.20.4").arg(loader)},
            {"inheritsFrom", "1.20.4"},
            {"type", "release"},
            {"mainClass", "net.minecraft.client.main.Main"},
            {"libraries", QJsonArray{QJsonObject{{"name", loaderName}, {"url", mavenBase}},
                                     QJsonObject{{"name", intermediaryName}, {"url", mavenBase}}}}};
        meta.setBody("/v2/versions/loader/1.20.4/" + loader.toUtf8() + "/profile/json",
                     QJsonDocument(profile).toJson(QJsonDocument::Compact));
        for (const QString& name : {loaderName, intermediaryName}) {
            const QStringList parts = name.split(QLatin1Char(':'));
            const QString path = parts.at(0).split(QLatin1Char('.')).join(QLatin1Char('/')) + QLatin1Char('/')
                                 + parts.at(1) + QLatin1Char('/') + parts.at(2) + QLatin1Char('/') + parts.at(1)
                                 + QLatin1Char('-') + parts.at(2) + QStringLiteral(".jar");
            const QByteArray jar = ZipBuilder().stored("fabric.mod.json", "{\"id\":\"" + parts.at(1).toUtf8() + "\"}").bytes();
            const QByteArray urlPath = '/' + path.toUtf8();
            serve(QStringLiteral("libraries/") + path, jar, {{"fabricMaven", urlPath}});
            maven.setBody(urlPath + ".sha1", sha1Hex(jar).toUtf8());
        }
    }
    meta.setBody("/v2/versions/loader/1.20.4", QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QString GameRig::clientJarPath() const
{
    return m_artifacts + QStringLiteral("/client.jar");
}

QString GameRig::nativesFolder() const
{
    return m_artifacts + QStringLiteral("/natives");
}

// Compiles the fake game and its native library once per source version; the
// client jar also carries the fake data generator, as the game's client jar
// carries the real one.
bool GameRig::buildArtifacts()
{
    const QString sources = QStringLiteral(VARN_RIG_SOURCE_DIR);
    const QByteArray java = readAll(sources + QStringLiteral("/Main.java"));
    const QByteArray native = readAll(sources + QStringLiteral("/fakenative.c"));
    if (java.isEmpty() || native.isEmpty()) {
        m_error = QStringLiteral("rig sources missing in ") + sources;
        return false;
    }
    QByteArray generatorSources;
    for (const QString& file : FakeDataGenerator::javaSources())
        generatorSources += readAll(file);
    const QString key = sha1Hex(kArtifactFormat + java + native + generatorSources).left(12);
    auto build = [&](const QString& dir, QString* error) {
        return runTool(QStringLiteral("javac"),
                       QStringList{QStringLiteral("--release"), QStringLiteral("8"), QStringLiteral("-d"),
                                   QStringLiteral("classes"), sources + QStringLiteral("/Main.java")}
                           + FakeDataGenerator::javaSources(),
                       dir, error)
               && QDir(dir).mkpath(QStringLiteral("natives"))
               && runTool(QStringLiteral("gcc"),
                          {QStringLiteral("-shared"), QStringLiteral("-fPIC"), QStringLiteral("-O2"),
                           QStringLiteral("-o"), QStringLiteral("natives/libfakenative.so"),
                           sources + QStringLiteral("/fakenative.c")},
                          dir, error)
               && writeGameData(dir + QStringLiteral("/classes"))
               && writeAll(dir + QStringLiteral("/natives-windows/fakenative.dll"),
                           "The rig builds its native library for Linux only.\n")
               && writeAll(dir + QStringLiteral("/lwjgl/org/lwjgl/version.txt"), "3.3.3\n")
               && writeAll(dir + QStringLiteral("/rigutil/com/mojang/rigutil/rig.txt"), "rig utility library\n")
               && makeJar(dir, QStringLiteral("client.jar"), QStringLiteral("classes"), error,
                          {QStringLiteral("--main-class"), QStringLiteral("net.minecraft.client.main.Main")})
               && makeJar(dir, QStringLiteral("natives-linux.jar"), QStringLiteral("natives"), error)
               && makeJar(dir, QStringLiteral("natives-windows.jar"), QStringLiteral("natives-windows"), error)
               && makeJar(dir, QStringLiteral("lwjgl.jar"), QStringLiteral("lwjgl"), error)
               && makeJar(dir, QStringLiteral("rigutil.jar"), QStringLiteral("rigutil"), error);
    };
    m_artifacts = buildOnce(QStringLiteral(VARN_RIG_CACHE_DIR), key, build, &m_error);
    return !m_artifacts.isEmpty();
}

void GameRig::serve(const QString& installPath, const QByteArray& bytes, const QList<Address>& addresses)
{
    m_content.insert(installPath, bytes);
    m_addresses.insert(installPath, addresses);
    for (const Address& address : addresses)
        m_servers.value(address.key)->setBody(address.path, bytes);
}

QJsonObject GameRig::download(const QString& key, const QString& path, const QByteArray& bytes) const
{
    return QJsonObject{{"sha1", sha1Hex(bytes)}, {"size", bytes.size()}, {"url", QString(base(key) + path)}};
}

QJsonObject GameRig::library(const QString& name, const QString& path, const QByteArray& bytes) const
{
    QJsonObject artifact = download(QStringLiteral("gameLibraries"), QLatin1Char('/') + path, bytes);
    artifact.insert("path", path);
    return QJsonObject{{"name", name}, {"downloads", QJsonObject{{"artifact", artifact}}}};
}

void GameRig::publish()
{
    const QByteArray clientJar = readAll(clientJarPath());
    const QByteArray nativesLinux = readAll(m_artifacts + QStringLiteral("/natives-linux.jar"));
    const QByteArray nativesWindows = readAll(m_artifacts + QStringLiteral("/natives-windows.jar"));
    const QByteArray lwjgl = readAll(m_artifacts + QStringLiteral("/lwjgl.jar"));
    const QByteArray rigutil = readAll(m_artifacts + QStringLiteral("/rigutil.jar"));

    // Files every version shares: client jar, asset index and objects, logging configuration.
    QStringList shared;
    const QString clientSha = sha1Hex(clientJar);
    const QString clientPath = QStringLiteral("/v1/objects/") + clientSha + QStringLiteral("/client.jar");
    const QJsonObject clientDownload = download(QStringLiteral("gameData"), clientPath, clientJar);

    const QList<QPair<QString, QByteArray>> objects = {
        {"icons/icon_16x16.png", testPayload(700, 11)},
        {"minecraft/lang/zh_cn.json", chineseLanguageFile()},
        {"minecraft/sounds/ambient/cave/cave1.ogg", testPayload(6000, 12)},
        {"minecraft/textures/block/stone.png", testPayload(900, 13)},
        {"pack.mcmeta", "{\"pack\": {\"pack_format\": 22, \"description\": \"rig\"}}\n"},
    };
    QJsonObject indexObjects;
    for (const auto& object : objects) {
        const QString hash = sha1Hex(object.second);
        indexObjects.insert(object.first, QJsonObject{{"hash", hash}, {"size", object.second.size()}});
        const QString installPath = QStringLiteral("assets/objects/") + hash.left(2) + QLatin1Char('/') + hash;
        const QByteArray rel = '/' + hash.left(2).toUtf8() + '/' + hash.toUtf8();
        serve(installPath, object.second, {{"gameAssets", rel}, {"bmclapi", "/assets" + rel}});
        m_assetHashes << hash;
        shared << installPath;
    }
    const QByteArray index = QJsonDocument(QJsonObject{{"objects", indexObjects}}).toJson(QJsonDocument::Compact);
    const QString indexSha = sha1Hex(index);
    const QString indexPath = QStringLiteral("/v1/packages/") + indexSha + QLatin1Char('/') + kAssetIndexId + ".json";
    QJsonObject assetIndex = download(QStringLiteral("gameMeta"), indexPath, index);
    assetIndex.insert("id", kAssetIndexId);
    assetIndex.insert("totalSize", 0);
    serve(QStringLiteral("assets/indexes/") + kAssetIndexId + ".json", index,
          {{"gameMeta", indexPath.toUtf8()}, {"bmclapi", indexPath.toUtf8()}});
    shared << QStringLiteral("assets/indexes/") + kAssetIndexId + ".json";

    const QByteArray logConfig =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration status=\"WARN\">\n"
        "    <Appenders><Console name=\"SysOut\" target=\"SYSTEM_OUT\"/></Appenders>\n"
        "    <Loggers><Root level=\"info\"><AppenderRef ref=\"SysOut\"/></Root></Loggers>\n</Configuration>\n";
    const QString logPath = QStringLiteral("/v1/objects/") + sha1Hex(logConfig) + QLatin1Char('/') + kLogConfigId;
    QJsonObject logFile = download(QStringLiteral("gameData"), logPath, logConfig);
    logFile.insert("id", kLogConfigId);
    const QJsonObject logging{{"client", QJsonObject{{"argument", "-Dlog4j.configurationFile=${path}"},
                                                     {"file", logFile},
                                                     {"type", "log4j2-xml"}}}};
    serve(QStringLiteral("assets/log_configs/") + kLogConfigId, logConfig,
          {{"gameData", logPath.toUtf8()}, {"bmclapi", logPath.toUtf8()}});
    shared << QStringLiteral("assets/log_configs/") + kLogConfigId;

    // Libraries: a plain jar, LWJGL and its natives (a real .so for Linux).
    const QString rigutilPath = QStringLiteral("com/mojang/rigutil/1.0/rigutil-1.0.jar");
    const QString lwjgl3 = QStringLiteral("org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3");
    const QString lwjgl2 = QStringLiteral("org/lwjgl/lwjgl/lwjgl/2.9.4-nightly-20150209/lwjgl-2.9.4-nightly-20150209.jar");
    const QString platform2 = QStringLiteral("org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
                                             "lwjgl-platform-2.9.4-nightly-20150209-natives-");
    const QList<QPair<QString, QByteArray>> libraryFiles = {
        {rigutilPath, rigutil},
        {lwjgl3 + ".jar", lwjgl},
        {lwjgl3 + "-natives-linux.jar", nativesLinux},
        {lwjgl3 + "-natives-windows.jar", nativesWindows},
        {lwjgl2, lwjgl},
        {platform2 + "linux.jar", nativesLinux},
        {platform2 + "windows.jar", nativesWindows},
    };
    for (const auto& file : libraryFiles)
        serve(QStringLiteral("libraries/") + file.first, file.second,
              {{"gameLibraries", '/' + file.first.toUtf8()}, {"bmclapi", "/maven/" + file.first.toUtf8()}});

    QJsonObject nativesLinuxLib = library("org.lwjgl:lwjgl:3.3.3:natives-linux", lwjgl3 + "-natives-linux.jar",
                                          nativesLinux);
    nativesLinuxLib.insert("rules", QJsonArray{rule("linux")});
    QJsonObject nativesWindowsLib = library("org.lwjgl:lwjgl:3.3.3:natives-windows",
                                            lwjgl3 + "-natives-windows.jar", nativesWindows);
    nativesWindowsLib.insert("rules", QJsonArray{rule("windows")});
    const QJsonArray modernLibraries{library("com.mojang:rigutil:1.0", rigutilPath, rigutil),
                                     library("org.lwjgl:lwjgl:3.3.3", lwjgl3 + ".jar", lwjgl), nativesLinuxLib,
                                     nativesWindowsLib};
    const QStringList modernFiles = {QStringLiteral("libraries/") + rigutilPath,
                                     QStringLiteral("libraries/") + lwjgl3 + ".jar",
                                     QStringLiteral("libraries/") + lwjgl3 + "-natives-linux.jar"};

    auto classifier = [&](const QString& os, const QByteArray& bytes) {
        QJsonObject entry = download(QStringLiteral("gameLibraries"), "/" + platform2 + os + ".jar", bytes);
        entry.insert("path", QString(platform2 + os + ".jar"));
        return entry;
    };
    const QJsonObject platformLib{
        {"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209"},
        {"downloads", QJsonObject{{"classifiers", QJsonObject{{"natives-linux", classifier("linux", nativesLinux)},
                                                              {"natives-windows",
                                                               classifier("windows", nativesWindows)}}}}},
        {"natives", QJsonObject{{"linux", "natives-linux"}, {"osx", "natives-osx"}, {"windows", "natives-windows"}}},
        {"extract", QJsonObject{{"exclude", QJsonArray{"META-INF/"}}}}};
    const QJsonArray legacyLibraries{library("com.mojang:rigutil:1.0", rigutilPath, rigutil),
                                     library("org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209", lwjgl2, lwjgl),
                                     platformLib};
    const QStringList legacyFiles = {QStringLiteral("libraries/") + rigutilPath, QStringLiteral("libraries/") + lwjgl2,
                                     QStringLiteral("libraries/") + platform2 + "linux.jar"};

    const QJsonArray gameArguments{
        "--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir", "${game_directory}",
        "--assetsDir", "${assets_root}", "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}",
        "--accessToken", "${auth_access_token}", "--clientId", "${clientid}", "--xuid", "${auth_xuid}",
        "--userType", "${user_type}", "--versionType", "${version_type}",
        QJsonObject{{"rules", QJsonArray{QJsonObject{{"action", "allow"},
                                                     {"features", QJsonObject{{"is_demo_user", true}}}}}},
                    {"value", "--demo"}},
        QJsonObject{{"rules", QJsonArray{QJsonObject{{"action", "allow"},
                                                     {"features", QJsonObject{{"has_custom_resolution", true}}}}}},
                    {"value", QJsonArray{"--width", "${resolution_width}", "--height", "${resolution_height}"}}}};
    const QJsonArray jvmArguments{
        QJsonObject{{"rules", QJsonArray{rule("osx")}}, {"value", QJsonArray{"-XstartOnFirstThread"}}},
        QJsonObject{{"rules", QJsonArray{rule("windows")}},
                    {"value", "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump"}},
        QJsonObject{{"rules", QJsonArray{QJsonObject{{"action", "allow"}, {"os", QJsonObject{{"arch", "x86"}}}}}},
                    {"value", "-Xss1M"}},
        "-Djava.library.path=${natives_directory}", "-Dminecraft.launcher.brand=${launcher_name}",
        "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"};

    const QJsonObject common{{"assetIndex", assetIndex},
                             {"assets", kAssetIndexId},
                             {"downloads", QJsonObject{{"client", clientDownload}}},
                             {"logging", logging},
                             {"mainClass", "net.minecraft.client.main.Main"},
                             {"minimumLauncherVersion", 21}};
    auto version = [&](const QString& id, const QString& type, const QString& released, int java) {
        QJsonObject json = common;
        json.insert("id", id);
        json.insert("type", type);
        json.insert("releaseTime", released);
        json.insert("time", released);
        json.insert("javaVersion", QJsonObject{{"component", "java-runtime"}, {"majorVersion", java}});
        return json;
    };
    QJsonObject modern = version("1.20.4", "release", "2023-12-07T12:56:20+00:00", 17);
    modern.insert("arguments", QJsonObject{{"game", gameArguments}, {"jvm", jvmArguments}});
    modern.insert("libraries", modernLibraries);
    // Later versions in the same layout; "26.3" keeps Java 17, so the machine's Java runs it.
    auto laterVersion = [&modern](const QString& id, const QString& type, const QString& released) {
        QJsonObject json = modern;
        json.insert("id", id);
        json.insert("type", type);
        json.insert("releaseTime", released);
        json.insert("time", released);
        return json;
    };
    const QJsonObject snapshot = laterVersion("24w14a", "snapshot", "2024-04-03T12:52:26+00:00");
    const QJsonObject release1206 = laterVersion("1.20.6", "release", "2024-04-29T12:50:08+00:00");
    const QJsonObject release263 = laterVersion("26.3", "release", "2026-09-15T10:00:00+00:00");
    // The snapshot the developer's "--dltest" installs.
    const QJsonObject snapshot264 = laterVersion("26.4-snapshot-5", "snapshot", "2026-10-20T10:00:00+00:00");
    // Only the release carries a server jar: the fake data generator in its bundler form.
    QJsonObject modernDownloads = modern.value("downloads").toObject();
    const QString serverPath = QStringLiteral("/v1/objects/") + sha1Hex(m_serverJar) + QStringLiteral("/server.jar");
    modernDownloads.insert("server", download(QStringLiteral("gameData"), serverPath, m_serverJar));
    modern.insert("downloads", modernDownloads);
    serve(serverJarFile(), m_serverJar,
          {{"gameData", serverPath.toUtf8()}, {"bmclapi", serverPath.toUtf8()}, {"bmclapi", "/version/1.20.4/server"}});
    QJsonObject legacy = version("1.12.2", "release", "2017-09-18T08:39:46+00:00", 8);
    legacy.insert("minecraftArguments",
                  "--username ${auth_player_name} --version ${version_name} --gameDir ${game_directory} "
                  "--assetsDir ${assets_root} --assetIndex ${assets_index_name} --uuid ${auth_uuid} "
                  "--accessToken ${auth_access_token} --userType ${user_type} --versionType ${version_type}");
    legacy.insert("libraries", legacyLibraries);

    QJsonArray entries;
    // The later versions come last, so that what other tests take as the first entries stays as it was.
    const QList<QPair<QJsonObject, QStringList>> versions = {{snapshot, modernFiles},
                                                             {modern, modernFiles},
                                                             {legacy, legacyFiles},
                                                             {release1206, modernFiles},
                                                             {release263, modernFiles},
                                                             {snapshot264, modernFiles}};
    for (const auto& v : versions) {
        const QString id = v.first.value("id").toString();
        const QByteArray bytes = addVersion(id, v.first);
        serve(QStringLiteral("versions/") + id + QLatin1Char('/') + id + ".jar", clientJar,
              {{"gameData", clientPath.toUtf8()},
               {"bmclapi", clientPath.toUtf8()},
               {"bmclapi", "/version/" + id.toUtf8() + "/client"}});
        m_versionFiles.insert(id, QStringList{QStringLiteral("versions/") + id + QLatin1Char('/') + id + ".json",
                                              QStringLiteral("versions/") + id + QLatin1Char('/') + id + ".jar"}
                                      + v.second + shared);
        const QString sha = sha1Hex(bytes);
        entries.append(QJsonObject{{"id", id},
                                   {"type", v.first.value("type")},
                                   {"url", QString(base(QStringLiteral("gameMeta")) + "/v1/packages/" + sha + "/" + id + ".json")},
                                   {"time", v.first.value("time")},
                                   {"releaseTime", v.first.value("releaseTime")},
                                   {"sha1", sha},
                                   {"complianceLevel", 1}});
    }
    m_catalogue = QJsonDocument(QJsonObject{{"latest", QJsonObject{{"release", "1.20.4"}, {"snapshot", "24w14a"}}},
                                            {"versions", entries}})
                      .toJson(QJsonDocument::Compact);
    serve(QStringLiteral("versions/version_manifest_v2.json"), m_catalogue,
          {{"gameMeta", "/mc/game/version_manifest_v2.json"}, {"bmclapi", "/mc/game/version_manifest_v2.json"}});
}

QByteArray GameRig::addVersion(const QString& id, const QJsonObject& json)
{
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Indented);
    const QByteArray path = "/v1/packages/" + sha1Hex(bytes).toUtf8() + '/' + id.toUtf8() + ".json";
    serve(QStringLiteral("versions/") + id + QLatin1Char('/') + id + ".json", bytes,
          {{"gameMeta", path}, {"bmclapi", path}, {"bmclapi", "/version/" + id.toUtf8() + "/json"}});
    m_versionIds << id;
    m_versionBytes.insert(id, bytes);
    return bytes;
}
