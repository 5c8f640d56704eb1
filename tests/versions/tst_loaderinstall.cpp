#include "ArchiveBuilder.h"
#include "FakeInstaller.h"
#include "ManagerSignals.h"
#include "TempGameDir.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "download/DownloadCenter.h"
#include "versions/InstallerJarInstall.h"
#include "versions/ProfileInstaller.h"
#include "versions/VersionCatalogue.h"
#include "versions/VersionJson.h"
#include "versions/VersionManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

QByteArray sha1Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

QJsonObject mavenLibrary(const QString& name, const QString& mavenBase)
{
    return QJsonObject{{"name", name}, {"url", QString(mavenBase + QStringLiteral("/maven/"))}};
}

QStringList installedIds(const QString& gameDir)
{
    QStringList ids;
    for (const VersionInfo& version : installedVersionsIn(gameDir))
        ids << version.id;
    return ids;
}

const QByteArray kForgeJarPath = "/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar";

} // namespace

// Loader installs run to their end on the test thread: the Fabric-family
// profile install and the installer jars (headless and opened for the
// player), against a local server standing in for the meta services and mavens.
class LoaderInstallTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void profileInstallStoresVersionAndLibraries();
    void profileInstallFailures_data();
    void profileInstallFailures();
    void profileLibraryDifferingFromPublishedSha1Fails();
    void profileLibraryServedAsPageFails();
    void profileLibraryWithUnsafePathFails();
    void profileInstallCancelled();
    void failedProfileInstallLeavesTheListsAsTheyWere_data();
    void failedProfileInstallLeavesTheListsAsTheyWere();

    void forgeInstallerRunsHeadless();
    void forgeInstallerFailureCarriesOutput();
    void forgeInstallerKilledAtRunLimit();
    void installerChecksumMismatchIsNeverRun();
    void headlessInstallerWithoutPublishedChecksumIsRefused();
    void installerDownloadFails();
    void noJavaForInstaller_data();
    void noJavaForInstaller();
    void optifineInstallerOpensForPlayer();

    void managerInstallsForgeAndFabric();
    void managerRefusesWhileBusy();
    void managerRefusesUnsafeValues_data();
    void managerRefusesUnsafeValues();

private:
    ProfileInstaller::Request profileRequest(const QString& kind, const QString& loaderVersion) const;
    // Serves an installer jar at path with a ".sha1" companion (of other bytes when sha1Of is given).
    void serveInstaller(const QByteArray& path, const QByteArray& jar, const QByteArray& publishedFor = {});
    InstallerJarInstall::Request forgeRequest() const;
    bool runProfile(const ProfileInstaller::Request& request, QString* message, QStringList* stages = nullptr);

    FakeInstallerJars* m_jars = nullptr;
    TestHttpServer* m_server = nullptr;
    TempGameDir* m_game = nullptr;
    QByteArray m_loaderJar = testPayload(40000, 7);
    QByteArray m_asmJar = ZipBuilder().deflated("org/objectweb/asm/Opcodes.class", testPayload(3000, 8)).bytes();
};

void LoaderInstallTest::initTestCase()
{
    m_jars = new FakeInstallerJars;
    QVERIFY2(m_jars->isReady(), qPrintable(m_jars->error()));
}

void LoaderInstallTest::init()
{
    m_server = new TestHttpServer;
    m_game = new TempGameDir;
    Config::instance().gameDir = m_game->path();
    Config::instance().threads = 4;
    for (const QString& key : {QStringLiteral("fabricMeta"), QStringLiteral("quiltMeta"), QStringLiteral("forgeMaven"),
                               QStringLiteral("neoforgeMaven"), QStringLiteral("bmclapi")})
        Endpoints::setBase(key, m_server->baseUrl());

    const QJsonObject profile{
        {"id", "quilt-loader-0.23.1-1.20.1"},
        {"inheritsFrom", "1.20.1"},
        {"type", "release"},
        {"mainClass", "org.quiltmc.loader.impl.launch.knot.KnotClient"},
        {"libraries", QJsonArray{mavenLibrary("org.quiltmc:quilt-loader:0.23.1", m_server->baseUrl()),
                                 mavenLibrary("org.ow2.asm:asm:9.6", m_server->baseUrl())}}};
    m_server->setBody("/v3/versions/loader/1.20.1/0.23.1/profile/json", QJsonDocument(profile).toJson());
    m_server->setBody("/maven/org/quiltmc/quilt-loader/0.23.1/quilt-loader-0.23.1.jar", m_loaderJar);
    m_server->setBody("/maven/org/quiltmc/quilt-loader/0.23.1/quilt-loader-0.23.1.jar.sha1", sha1Of(m_loaderJar));
    // The second library's maven publishes no checksum: it is fetched unchecked.
    m_server->setBody("/maven/org/ow2/asm/asm/9.6/asm-9.6.jar", m_asmJar);
}

void LoaderInstallTest::cleanup()
{
    delete m_server;
    delete m_game;
    Endpoints::reset();
}

ProfileInstaller::Request LoaderInstallTest::profileRequest(const QString& kind, const QString& loaderVersion) const
{
    ProfileInstaller::Request request;
    request.kind = kind;
    request.gameVersion = QStringLiteral("1.20.1");
    request.target = fabricFamilyTarget(kind, request.gameVersion, loaderVersion);
    request.gameDir = m_game->path();
    request.threads = 4;
    return request;
}

bool LoaderInstallTest::runProfile(const ProfileInstaller::Request& request, QString* message, QStringList* stages)
{
    QStringList seen;
    ProfileInstaller installer(
        request, [&seen](const QString& text) { seen << text; }, this, [](int, int, qlonglong, qlonglong) {});
    const bool ok = installer.run(message);
    if (stages)
        *stages = seen;
    return ok;
}

void LoaderInstallTest::profileInstallStoresVersionAndLibraries()
{
    QString message;
    QStringList stages;
    QVERIFY2(runProfile(profileRequest("quilt", "0.23.1"), &message, &stages), qPrintable(message));
    QCOMPARE(message, QStringLiteral("Quilt 加载器安装完成"));
    QCOMPARE(stages, (QStringList{QStringLiteral("正在获取 Quilt 配置…"), QStringLiteral("正在下载 Quilt 运行库…")}));

    const QJsonObject stored = readJson(m_game->filePath("versions/1.20.1-quilt-0.23.1/1.20.1-quilt-0.23.1.json"));
    QCOMPARE(stored.value("id").toString(), QStringLiteral("1.20.1-quilt-0.23.1"));
    QCOMPARE(stored.value("inheritsFrom").toString(), QStringLiteral("1.20.1"));
    QCOMPARE(stored.value("type").toString(), QStringLiteral("quilt"));
    QCOMPARE(stored.value("mainClass").toString(), QStringLiteral("org.quiltmc.loader.impl.launch.knot.KnotClient"));
    QCOMPARE(m_game->readFile("libraries/org/quiltmc/quilt-loader/0.23.1/quilt-loader-0.23.1.jar"), m_loaderJar);
    QCOMPARE(m_game->readFile("libraries/org/ow2/asm/asm/9.6/asm-9.6.jar"), m_asmJar);
}

void LoaderInstallTest::profileInstallFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("not found") << 404 << QByteArray("no") << QStringLiteral("无法获取 Quilt 加载器信息");
    QTest::newRow("server error") << 500 << QByteArray() << QStringLiteral("无法获取 Quilt 加载器信息");
    QTest::newRow("not json") << 200 << QByteArray("<html>") << QStringLiteral("Quilt 配置解析失败");
    QTest::newRow("array") << 200 << QByteArray("[1,2]") << QStringLiteral("Quilt 配置解析失败");
    QTest::newRow("empty object") << 200 << QByteArray("{}") << QStringLiteral("Quilt 配置解析失败");
}

void LoaderInstallTest::profileInstallFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->setBody("/v3/versions/loader/1.20.1/0.23.1/profile/json", body, status);

    QString message;
    QVERIFY(!runProfile(profileRequest("quilt", "0.23.1"), &message));
    QCOMPARE(message, expected);
    QVERIFY(!m_game->exists(QStringLiteral("versions/1.20.1-quilt-0.23.1")));
}

void LoaderInstallTest::profileLibraryDifferingFromPublishedSha1Fails()
{
    m_server->setBody("/maven/org/quiltmc/quilt-loader/0.23.1/quilt-loader-0.23.1.jar.sha1", sha1Of("other bytes"));
    QString message;
    QVERIFY(!runProfile(profileRequest("quilt", "0.23.1"), &message));
    QCOMPARE(message, QStringLiteral("1 个文件下载失败（org.quiltmc:quilt-loader:0.23.1：hash mismatch (sha1)）"));
    QVERIFY(!m_game->exists(QStringLiteral("libraries/org/quiltmc/quilt-loader/0.23.1/quilt-loader-0.23.1.jar")));
}

// A maven that publishes no checksum and answers with an error page in the
// jar's place: the page is never taken for the library.
void LoaderInstallTest::profileLibraryServedAsPageFails()
{
    m_server->setBody("/maven/org/ow2/asm/asm/9.6/asm-9.6.jar", "<!DOCTYPE html><html><body>Not Found</body></html>");
    QString message;
    QVERIFY(!runProfile(profileRequest("quilt", "0.23.1"), &message));
    QCOMPARE(message, QStringLiteral("1 个文件下载失败（org.ow2.asm:asm:9.6：不是有效的压缩包（可能是错误页面））"));
    QVERIFY(!m_game->exists(QStringLiteral("libraries/org/ow2/asm/asm/9.6/asm-9.6.jar")));
}

// A library whose path would leave the libraries folder fails the install
// before anything of the profile is written.
void LoaderInstallTest::profileLibraryWithUnsafePathFails()
{
    const QJsonObject profile{{"id", "quilt-loader-0.23.1-1.20.1"},
                              {"inheritsFrom", "1.20.1"},
                              {"mainClass", "org.quiltmc.loader.impl.launch.knot.KnotClient"},
                              {"libraries", QJsonArray{mavenLibrary("org.evil:..:1.0", m_server->baseUrl())}}};
    m_server->setBody("/v3/versions/loader/1.20.1/0.23.1/profile/json", QJsonDocument(profile).toJson());
    QString message;
    QVERIFY(!runProfile(profileRequest("quilt", "0.23.1"), &message));
    QCOMPARE(message, QStringLiteral("1.20.1-quilt-0.23.1 的版本文件里有不安全的路径：org/evil/../1.0/..-1.0.jar"));
    QVERIFY(!m_game->exists(QStringLiteral("versions/1.20.1-quilt-0.23.1")));
}

void LoaderInstallTest::profileInstallCancelled()
{
    TestHttpServer::Route stalled;
    stalled.body = m_asmJar;
    stalled.stallMs = 20000;
    m_server->setRoute("/maven/org/ow2/asm/asm/9.6/asm-9.6.jar", stalled);

    // The player cancels on the download page once the batch reports progress.
    ProfileInstaller installer(
        profileRequest("quilt", "0.23.1"), [](const QString&) {}, this,
        [](int, int, qlonglong, qlonglong) { DownloadCenter::instance().cancelAll(); });
    QString message;
    QVERIFY(!installer.run(&message));
    QCOMPARE(message, QStringLiteral("已取消安装"));
    // A loader without its libraries would be listed as installed and fail at launch.
    QVERIFY(!m_game->exists(QStringLiteral("versions/1.20.1-quilt-0.23.1")));
}

// A library that cannot be fetched fails the install; the version it wrote
// goes again, and only what this install made: a folder or JSON that was
// there before stays.
void LoaderInstallTest::failedProfileInstallLeavesTheListsAsTheyWere_data()
{
    QTest::addColumn<QStringList>("before"); // files under versions/1.20.1-quilt-0.23.1 before the install
    QTest::addColumn<QStringList>("after");
    const QString json = QStringLiteral("1.20.1-quilt-0.23.1.json");
    const QString notes = QStringLiteral("notes.txt");
    QTest::newRow("new version") << QStringList() << QStringList();
    QTest::newRow("folder there before") << QStringList{notes} << QStringList{notes};
    QTest::newRow("reinstall") << QStringList{json, notes} << QStringList{json, notes};
}

void LoaderInstallTest::failedProfileInstallLeavesTheListsAsTheyWere()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const QString folder = QStringLiteral("versions/1.20.1-quilt-0.23.1");
    const QByteArray earlierJson = QJsonDocument(QJsonObject{{"id", "1.20.1-quilt-0.23.1"},
                                                             {"inheritsFrom", "1.20.1"},
                                                             {"mainClass", "an.earlier.Main"}})
                                       .toJson();
    for (const QString& name : qAsConst(before))
        m_game->writeFile(folder + '/' + name, name.endsWith(".json") ? earlierJson : QByteArray("kept"));
    const QStringList listed = installedIds(m_game->path());
    m_server->setBody("/maven/org/ow2/asm/asm/9.6/asm-9.6.jar", "gone", 404);

    QString message;
    QVERIFY(!runProfile(profileRequest("quilt", "0.23.1"), &message));
    QVERIFY2(message.startsWith(QStringLiteral("1 个文件下载失败（org.ow2.asm:asm:9.6：")), qPrintable(message));
    QCOMPARE(installedIds(m_game->path()), listed);
    QCOMPARE(m_game->exists(folder), !after.isEmpty());
    if (!after.isEmpty())
        QCOMPARE(QDir(m_game->filePath(folder)).entryList(QDir::Files, QDir::Name), after);
}

void LoaderInstallTest::serveInstaller(const QByteArray& path, const QByteArray& jar, const QByteArray& publishedFor)
{
    m_server->setBody(path, jar);
    m_server->setBody(path + ".sha1", sha1Of(publishedFor.isEmpty() ? jar : publishedFor));
}

InstallerJarInstall::Request LoaderInstallTest::forgeRequest() const
{
    InstallerJarInstall::Request request;
    request.target = forgeTarget(QStringLiteral("1.20.1"), QStringLiteral("1.20.1-47.2.0"));
    request.gameVersion = QStringLiteral("1.20.1");
    request.loaderVersion = QStringLiteral("1.20.1-47.2.0");
    request.gameDir = m_game->path();
    request.threads = 4;
    return request;
}

void LoaderInstallTest::forgeInstallerRunsHeadless()
{
    serveInstaller(kForgeJarPath, m_jars->jar({{"mode", "install"},
                                               {"id", "1.20.1-forge-47.2.0"},
                                               {"inheritsFrom", "1.20.1"},
                                               {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"}}));
    QStringList stages;
    InstallerJarInstall install(forgeRequest(), [&stages](const QString& text) { stages << text; });
    QString message;
    QVERIFY2(install.runHeadless(&message), qPrintable(message));
    QCOMPARE(message, QStringLiteral("Forge 已安装（1.20.1）"));
    QCOMPARE(stages, (QStringList{QStringLiteral("正在下载 Forge 安装器…"), QStringLiteral("正在运行 Forge 安装器…")}));
    QCOMPARE(readJson(m_game->filePath("versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json")).value("inheritsFrom"),
             QJsonValue("1.20.1"));

    // Downloaded under its own name into a folder of this run, and gone once it has run.
    QCOMPARE(QFileInfo(install.jarPath()).fileName(), QStringLiteral("vok_forge_installer_1.20.1-47.2.0.jar"));
    QVERIFY(!install.jarPath().startsWith(m_game->path()));
    QVERIFY(QFileInfo(install.jarPath()).absolutePath() != QDir::tempPath());
    QVERIFY(!QFileInfo::exists(install.jarPath()));
}

void LoaderInstallTest::forgeInstallerFailureCarriesOutput()
{
    const QString trace = QStringLiteral("java.lang.IllegalStateException: 无法写入 ") + QString(280, QLatin1Char('e'));
    serveInstaller(kForgeJarPath, m_jars->jar({{"mode", "fail"}, {"exitCode", "1"}, {"output", trace}}));
    InstallerJarInstall install(forgeRequest(), [](const QString&) {});
    QString message;
    QVERIFY(!install.runHeadless(&message));
    QCOMPARE(message, QStringLiteral("Forge 安装器退出码 1：") + trace.left(200));
    QVERIFY(!QFileInfo::exists(install.jarPath()));
}

void LoaderInstallTest::forgeInstallerKilledAtRunLimit()
{
    serveInstaller(kForgeJarPath, m_jars->jar({{"mode", "hang"}}));
    InstallerJarInstall install(forgeRequest(), [](const QString&) {});
    HeadlessInstallerRun shortRun;
    shortRun.setRunLimitMs(1500);
    install.setHeadlessRun(shortRun);
    QString message;
    QVERIFY(!install.runHeadless(&message));
    QCOMPARE(message, QStringLiteral("Forge 安装器运行超时"));
    QVERIFY(QFileInfo::exists(install.jarPath()));
}

void LoaderInstallTest::installerChecksumMismatchIsNeverRun()
{
    const QByteArray jar =
        m_jars->jar({{"mode", "install"}, {"id", "1.20.1-forge-47.2.0"}, {"inheritsFrom", "1.20.1"}});
    serveInstaller(kForgeJarPath, jar, "the jar the maven published");
    bool javaAsked = false;
    InstallerJarInstall install(forgeRequest(), [](const QString&) {});
    install.setJavaLocator([&javaAsked](const QString&, const QString&) {
        javaAsked = true;
        return FakeInstallerJars::java();
    });
    QString message;
    QVERIFY(!install.runHeadless(&message));
    QCOMPARE(message, QStringLiteral("Forge 安装器校验失败（与发布的校验值不符），已拒绝运行"));
    QVERIFY(!javaAsked);
    QVERIFY(!QFileInfo::exists(install.jarPath()));
    QVERIFY(!m_game->exists(QStringLiteral("versions")));
}

void LoaderInstallTest::headlessInstallerWithoutPublishedChecksumIsRefused()
{
    m_server->setBody(kForgeJarPath, m_jars->jar({{"mode", "install"}, {"id", "x"}, {"inheritsFrom", "1.20.1"}}));
    InstallerJarInstall install(forgeRequest(), [](const QString&) {});
    QString message;
    QVERIFY(!install.runHeadless(&message));
    QCOMPARE(message, QStringLiteral("Forge 安装器没有可核对的校验值，已拒绝运行"));
    QCOMPARE(m_server->requestCount(kForgeJarPath), 0);
}

void LoaderInstallTest::installerDownloadFails()
{
    m_server->setBody(kForgeJarPath + ".sha1", sha1Of("jar"));
    m_server->setBody(kForgeJarPath, "gone", 404);
    InstallerJarInstall install(forgeRequest(), [](const QString&) {});
    QString message;
    QVERIFY(!install.runHeadless(&message));
    QCOMPARE(message, QStringLiteral("Forge 安装器下载失败"));
}

void LoaderInstallTest::noJavaForInstaller_data()
{
    QTest::addColumn<bool>("headless");
    QTest::addColumn<QString>("expected");
    QTest::newRow("headless") << true
                              << QStringLiteral("未找到 Java，无法运行安装器（请先装好 JRE，或在 JAVA_HOME 中指定）");
    QTest::newRow("player") << false
                            << QStringLiteral("未找到 Java，无法运行安装器（请先安装 JRE 或用 JAVA_HOME 指定）");
}

void LoaderInstallTest::noJavaForInstaller()
{
    QFETCH(bool, headless);
    QFETCH(QString, expected);
    serveInstaller(kForgeJarPath, m_jars->jar({{"mode", "player"}}));
    InstallerJarInstall install(forgeRequest(), [](const QString&) {});
    install.setJavaLocator([](const QString&, const QString&) { return QString(); });
    QString message;
    QVERIFY(!(headless ? install.runHeadless(&message) : install.openForPlayer(&message)));
    QCOMPARE(message, expected);
}

void LoaderInstallTest::optifineInstallerOpensForPlayer()
{
    // The OptiFine mirror publishes no checksum; the installer is still opened.
    m_server->setBody("/optifine/1.20.1/HD_U/I6", m_jars->jar({{"mode", "player"}}));
    InstallerJarInstall::Request request;
    request.target = optifineTarget(QStringLiteral("1.20.1"), QStringLiteral("HD_U"), QStringLiteral("I6"));
    request.gameVersion = QStringLiteral("1.20.1");
    request.gameDir = m_game->path();
    QStringList stages;
    InstallerJarInstall install(request, [&stages](const QString& text) { stages << text; });
    QString message;
    QVERIFY2(install.openForPlayer(&message), qPrintable(message));
    QCOMPARE(message, QStringLiteral("OptiFine "
                                     "安装器已打开。请在弹出的窗口点「Install」完成安装，安装后回到这里点「刷新清单」即"
                                     "可看到新版本（1.20.1）。"));
    QCOMPARE(stages, (QStringList{QStringLiteral("正在下载 OptiFine 安装器…"),
                                  QStringLiteral("正在打开 OptiFine 官方安装器…")}));
    QCOMPARE(QFileInfo(install.jarPath()).fileName(), QStringLiteral("optifine-installer.jar"));
    QTRY_VERIFY_WITH_TIMEOUT(m_game->exists(QStringLiteral("installer-opened.txt")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_game->readFile(QStringLiteral("installer-opened.txt")), install.jarPath().toUtf8(),
                              5000);
}

const int kWaitMs = 60000;

// The manager's entry points end in one installFinished with the Part's ids and texts.
void LoaderInstallTest::managerInstallsForgeAndFabric()
{
    serveInstaller(kForgeJarPath, m_jars->jar({{"mode", "install"},
                                               {"id", "1.20.1-forge-47.2.0"},
                                               {"inheritsFrom", "1.20.1"},
                                               {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"}}));
    VersionManager& manager = VersionManager::instance();
    ManagerSignals relay(manager);
    QSignalSpy stages(&relay, &ManagerSignals::stageChanged);
    QSignalSpy finished(&relay, &ManagerSignals::installFinished);

    manager.installForge(QStringLiteral("1.20.1"), QStringLiteral("1.20.1-47.2.0"));
    QVERIFY(manager.isBusy());
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(finished.takeFirst(), (QVariantList{true, "1.20.1-forge-47.2.0", "Forge 已安装（1.20.1）"}));
    QVERIFY(!manager.isBusy());
    QCOMPARE(stages.size(), 2);

    const QJsonObject profile{{"id", "fabric-loader-0.15.11-1.20.1"},
                              {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
                              {"libraries", QJsonArray{mavenLibrary("org.ow2.asm:asm:9.6", m_server->baseUrl())}}};
    m_server->setBody("/v2/versions/loader/1.20.1/0.15.11/profile/json", QJsonDocument(profile).toJson());
    manager.installFabric(QStringLiteral("1.20.1"), QStringLiteral("0.15.11"));
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(finished.takeFirst(), (QVariantList{true, "1.20.1-fabric-0.15.11", "Fabric 加载器安装完成"}));
    QCOMPARE(manager.installedVersions().size(), 2);
    QCOMPARE(m_game->readFile("libraries/org/ow2/asm/asm/9.6/asm-9.6.jar"), m_asmJar);
}

void LoaderInstallTest::managerRefusesWhileBusy()
{
    TestHttpServer::Route stalled;
    stalled.body = "{}";
    stalled.stallMs = 3000;
    m_server->setRoute("/v3/versions/loader/1.20.1/0.23.1/profile/json", stalled);

    VersionManager& manager = VersionManager::instance();
    ManagerSignals relay(manager);
    QSignalSpy finished(&relay, &ManagerSignals::installFinished);
    QSignalSpy refused(&relay, &ManagerSignals::installRefused);

    manager.installLoader(QStringLiteral("quilt"), QStringLiteral("1.20.1"), QStringLiteral("0.23.1"));
    manager.installFabric(QStringLiteral("1.20.1"), QStringLiteral("0.15.11"));
    manager.installNeoForge(QStringLiteral("1.20.1"), QStringLiteral("47.1.79"));
    manager.installOptiFine(QStringLiteral("1.20.1"), QStringLiteral("HD_U/I6"));
    QCOMPARE(refused.size(), 3);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("1.20.1"));
    QCOMPARE(refused.at(1).at(0).toString(), QStringLiteral("1.20.1-neoforge-47.1.79"));
    QCOMPARE(refused.at(2).at(0).toString(), QStringLiteral("1.20.1-OptiFine_HD_U_I6"));
    QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("已有安装任务正在进行"));

    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(finished.takeFirst(), (QVariantList{false, "1.20.1-quilt-0.23.1", "Quilt 配置解析失败"}));
    QVERIFY(!manager.isBusy());
}

void LoaderInstallTest::managerRefusesUnsafeValues_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message");
    QTest::newRow("fabric") << "fabric"
                            << "../../x"
                            << "1.20.1-fabric-../../x"
                            << "Fabric 版本参数无效";
    QTest::newRow("forge") << "forge"
                           << "1.20.1-47\\..\\x"
                           << "1.20.1-forge-47\\..\\x"
                           << "Forge 版本参数无效";
    QTest::newRow("neoforge") << "neoforge"
                              << ".."
                              << "1.20.1-neoforge-.."
                              << "NeoForge 版本参数无效";
    QTest::newRow("optifine without slash") << "optifine"
                                            << "HD_U"
                                            << "1.20.1"
                                            << "OptiFine 版本参数无效";
    QTest::newRow("optifine dot dot") << "optifine"
                                      << "../I6"
                                      << "1.20.1"
                                      << "OptiFine 版本参数无效";
}

void LoaderInstallTest::managerRefusesUnsafeValues()
{
    QFETCH(QString, loader);
    QFETCH(QString, version);
    QFETCH(QString, id);
    QFETCH(QString, message);

    VersionManager& manager = VersionManager::instance();
    QSignalSpy finished(&manager, &VersionManager::installFinished);
    const QString gv = QStringLiteral("1.20.1");
    if (loader == QLatin1String("forge"))
        manager.installForge(gv, version);
    else if (loader == QLatin1String("neoforge"))
        manager.installNeoForge(gv, version);
    else if (loader == QLatin1String("optifine"))
        manager.installOptiFine(gv, version);
    else
        manager.installLoader(loader, gv, version);

    // Refused at once on the caller's thread, before anything is started or written.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0), (QVariantList{false, id, message}));
    QVERIFY(!manager.isBusy());
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(!m_game->exists(QStringLiteral("versions")));
}

QTEST_GUILESS_MAIN(LoaderInstallTest)
#include "tst_loaderinstall.moc"
