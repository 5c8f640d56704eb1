#include "launch/GameLauncher.h"

#include "ArchiveBuilder.h"
#include "GameRig.h"
#include "SlowMachine.h"
#include "TempGameDir.h"
#include "TestHttpServer.h"
#include "app/Config.h"
#include "app/Endpoints.h"
#include "versions/JavaProbe.h"
#include "versions/VersionManager.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int kWaitMs = 60000;
const QString kLoaderClass = QStringLiteral("net.fabricmc.loader.impl.launch.knot.KnotClient");
// The path follows the Maven layout of net.fabricmc:fabric-loader:0.15.11, the library name in the
// profile below. If one of the two changes, the other must follow, or the installer asks for a
// path that is not served.
const QByteArray kLoaderJarPath = "/maven/net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar";

// The stand-in loader jar: loader/KnotClient.java compiled with javac.
QByteArray buildLoaderJar(QString* error)
{
    // The directory is deleted when the function returns, so the class file has to be read into
    // the returned bytes before that.
    QTemporaryDir out;
    const QString source =
        qEnvironmentVariable("VARN_SOURCE_DIR") + QStringLiteral("/tests/launch/loader/KnotClient.java");
    QProcess javac;
    // javac reports compile errors on stderr; merging the channels lets readAll() put them into
    // the error text.
    javac.setProcessChannelMode(QProcess::MergedChannels);
    javac.start(QStandardPaths::findExecutable(QStringLiteral("javac")), {QStringLiteral("-d"), out.path(), source});
    if (!javac.waitForFinished(120000) || javac.exitStatus() != QProcess::NormalExit || javac.exitCode() != 0) {
        *error = QStringLiteral("javac failed: ") + QString::fromLocal8Bit(javac.readAll());
        return QByteArray();
    }
    // The path inside the jar has to mirror the package and class in kLoaderClass, because Java
    // finds a class by that path.
    const QString classFile = QStringLiteral("net/fabricmc/loader/impl/launch/knot/KnotClient.class");
    QFile compiled(out.filePath(classFile));
    if (!compiled.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("javac wrote no KnotClient.class");
        return QByteArray();
    }
    return ZipBuilder().deflated(classFile.toUtf8(), compiled.readAll()).bytes();
}

} // namespace

// A Fabric version installed through the version manager on top of an
// installed game starts through its own main class.
class TestLoaderLaunch : public QObject
{
    Q_OBJECT

private slots:
    void fabricVersionLaunchesWithProfileMainClass();
};

void TestLoaderLaunch::fabricVersionLaunchesWithProfileMainClass()
{
    GameRig rig;
    QVERIFY2(rig.isReady(), qPrintable(rig.error()));
    QString error;
    const QByteArray loaderJar = buildLoaderJar(&error);
    QVERIFY2(!loaderJar.isEmpty(), qPrintable(error));

    TempGameDir game;
    for (const QString& file : rig.installedFiles(QStringLiteral("1.20.4")))
        game.writeFile(file, rig.expectedContent(file));
    Config& config = Config::instance();
    // Config is shared by the whole process, so it is reset to its defaults before the temporary
    // directory is set.
    config = Config();
    config.gameDir = game.path();
    config.threads = 4;

    TestHttpServer fabric;
    Endpoints::setBase(QStringLiteral("fabricMeta"), fabric.baseUrl());
    const QJsonObject profile{
        {"id", "fabric-loader-0.15.11-1.20.4"},
        {"inheritsFrom", "1.20.4"},
        {"mainClass", kLoaderClass},
        {"libraries", QJsonArray{QJsonObject{{"name", "net.fabricmc:fabric-loader:0.15.11"},
                                             {"url", QString(fabric.baseUrl() + QStringLiteral("/maven/"))}}}}};
    fabric.setBody("/v2/versions/loader/1.20.4/0.15.11/profile/json", QJsonDocument(profile).toJson());
    fabric.setBody(kLoaderJarPath, loaderJar);
    // The checksum is served as hex text next to the jar and computed from the same bytes, so the
    // two match however javac lays out the class.
    fabric.setBody(kLoaderJarPath + ".sha1", QCryptographicHash::hash(loaderJar, QCryptographicHash::Sha1).toHex());

    VersionManager& versions = VersionManager::instance();
    // The spy must exist before the installation starts, or an early signal would go uncounted.
    QSignalSpy finished(&versions, &VersionManager::installFinished);
    versions.installFabric(QStringLiteral("1.20.4"), QStringLiteral("0.15.11"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
    QCOMPARE(finished.first(), (QVariantList{true, "1.20.4-fabric-0.15.11", "Fabric 加载器安装完成"}));

    GameLauncher& launcher = GameLauncher::instance();
    LaunchServices services = LaunchServices::standard();
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    // Whatever Java version is asked for, the answer is the one java executable found on the PATH.
    // The download hook returns an empty path, so nothing is fetched in its place.
    services.findJava = [java](int) { return probeJava(java, kSlowMachineProbeMs); };
    services.downloadJava = [](int) { return QString(); };
    launcher.setServices(services);
    QSignalSpy exited(&launcher, &GameLauncher::exited);
    QVERIFY2(launcher.launch(QStringLiteral("1.20.4-fabric-0.15.11"), &error), qPrintable(error));
    QVERIFY(exited.wait(kWaitMs));
    QCOMPARE(exited.first().first().toInt(), 0);

    // The loader's class ran first, then handed over to the game.
    QCOMPARE(game.readFile(QStringLiteral("loader-started.txt")), QByteArray("KnotClient"));
    // The file holds one argument per line. If --version were absent, indexOf() would give -1 and
    // the lookup would read element 0, so the comparison would normally fail instead of reading
    // out of range.
    const QStringList args = QString::fromUtf8(game.readFile(QStringLiteral("rig-args.txt"))).split('\n');
    QCOMPARE(args.value(args.indexOf(QStringLiteral("--version")) + 1), QStringLiteral("1.20.4-fabric-0.15.11"));
    QVERIFY(game.readFile(QStringLiteral("rig-jvm.txt")).contains("fabric-loader-0.15.11.jar"));
}

QTEST_GUILESS_MAIN(TestLoaderLaunch)
#include "tst_loaderlaunch.moc"
