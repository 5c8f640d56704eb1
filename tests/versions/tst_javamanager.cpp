/*
 * Tests the fetching of Java runtimes end to end against a local HTTP server: the vendor's answer,
 * the choice of source, the checksum, the unpacking and the java that results. init() points the
 * endpoints at that server and Config at a temporary game folder, then builds a manager; a test
 * typically sets its routes, attaches a Recorder and calls downloadBlocking(). The outcome arrives
 * twice, as the returned path and as queued signals, which is why the signals are awaited with the
 * QTRY_ macros. Manager and folder are new for each run, while the server and its routes are
 * shared.
 */
#include "ArchiveBuilder.h"
#include "SlowMachine.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "app/Format.h"
#include "app/HostPlatform.h"
#include "download/DownloadCenter.h"
#include "versions/JavaDetection.h"
#include "versions/JavaManager.h"
#include "versions/JavaPackageLookup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Used in the look-up answer and in both routes. The manager builds the mirror address from the
// name in the answer, so the three have to agree.
const QByteArray kArchiveName = "OpenJDK17U-jre_x64_linux_hotspot_17.0.9_9.tar.gz";
// Top folder inside the archives. Unpacking keeps it, so java ends up in
// java-17-jre/jdk-17.0.9+9-jre/bin/java.
const QByteArray kTop = "jdk-17.0.9+9-jre";

// A stand-in runtime: its bin/java hands over to the machine's real Java.
QByteArray javaLauncherScript()
{
    // Needs a java on the PATH. The script reports that Java's version, not the 17.0.9 of the
    // folder name.
    const QString java = QStandardPaths::findExecutable("java");
    return "#!/bin/sh\nexec '" + QFile::encodeName(java) + "' \"$@\"\n";
}

// The runtime as a tar.gz; padding makes it big enough to throttle.
QByteArray runtimeTarGz(int padding = 0, bool withJava = true)
{
    TarBuilder tar;
    tar.directory(kTop + "/").directory(kTop + "/bin/").directory(kTop + "/lib/");
    // Left out, the archive still unpacks but holds nothing to run, which is what the "no java
    // inside" row needs. Mode 0755 is what makes the unpacked script executable.
    if (withJava)
        tar.file(kTop + "/bin/java", javaLauncherScript(), 0755);
    tar.file(kTop + "/lib/padding.bin", testPayload(padding, 7));
    return gzipBytes(tar.image());
}

// The same runtime as a ZIP made without Unix modes, as Windows tools write them.
QByteArray runtimeZip()
{
    // There are no folder entries, so unpacking has to create the folders from the file paths. As
    // no mode is stored either, the executable bit has to be set by the manager;
    // archiveKindFromContent() checks that.
    return ZipBuilder()
        .deflated(kTop + "/bin/java", javaLauncherScript())
        .deflated(kTop + "/release", "JAVA_VERSION=\"17.0.9\"\n")
        .bytes();
}

QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Signals of a manager, collected on the test thread whichever thread emits them.
struct Recorder
{
    QStringList stages;
    QList<QVariantList> finishes;
    // Receiver of both connections, living on the test thread. Declared last, it is destroyed
    // first, so the connections are gone before the lists that the lambdas write to.
    QObject context;

    explicit Recorder(JavaManager& manager)
    {
        // Queued delivery means that nothing is recorded until the test thread runs its event
        // loop. After downloadBlocking() returns, the last signals may still be waiting, so tests
        // wait for the finish before they read the stages.
        QObject::connect(&manager, &JavaManager::stageChanged, &context,
                         [this](const QString& text) { stages << text; }, Qt::QueuedConnection);
        QObject::connect(&manager, &JavaManager::finished, &context,
                         [this](bool ok, const QString& path, const QString& msg) {
                             finishes << QVariantList{ok, path, msg};
                         },
                         Qt::QueuedConnection);
    }
    QString lastMessage() const { return finishes.isEmpty() ? QString() : finishes.last().at(2).toString(); }
};

// Ranking that leaves the candidates as they come, mirror before vendor link. With it no speed is
// measured, and "source 1 of 2" is the mirror on each run.
QList<QUrl> keepOrder(const QList<QUrl>& candidates)
{
    return candidates;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just each function, so a row starts
// with an empty game folder and an idle manager. Routes live longer: a test that serves a package
// under a name of its own has to remove or replace that route itself.
class JavaManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadsUnpacksAndRunsRuntime();
    void badFirstSourceFallsThrough_data();
    void badFirstSourceFallsThrough();
    void everySourceFailing();
    void archiveKindFromContent_data();
    void archiveKindFromContent();
    void unpackFailuresLeaveNoRuntime_data();
    void unpackFailuresLeaveNoRuntime();
    void installedRuntimeIsReused_data();
    void installedRuntimeIsReused();
    void vendorChoice();
    void cancelEndsTheRequest();
    void sameRuntimeIsFetchedOnce();
    void sharedManagerFeedsTheStatusLine();

private:
    // Answers Adoptium's look-up with one package served at /pkg/<name>.
    void serveAdoptium(const QByteArray& archive, const QByteArray& name = kArchiveName,
                       const QByteArray& checksum = QByteArray());
    QString runtimeFolder() const { return m_gameDir->path() + "/runtime/java-17-jre"; }
    QByteArray packagePath(const QByteArray& name = kArchiveName) const { return "/pkg/" + name; }
    // Address the manager is expected to build from the mirror base: major, type, architecture,
    // system, file name. The architecture follows the host but the system is fixed, so tests that
    // use this route need a Linux host.
    QByteArray mirrorPath(const QByteArray& name = kArchiveName) const
    {
        return "/m1/Adoptium/17/jre/" + JavaTarget::forHost(HostPlatform::current(), 17, "jre").arch.toLatin1()
               + "/linux/" + name;
    }

    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_gameDir;
    std::unique_ptr<JavaManager> m_manager;
};

// Sets endpoints and game folder before the manager exists, so a request made through it finds
// local addresses. Assigning the new folder also deletes the one of the previous run.
void JavaManagerTest::init()
{
    m_gameDir = std::make_unique<QTemporaryDir>();
    Config::instance().gameDir = m_gameDir->path();
    for (const QString& key : javaVendorKeys())
        Endpoints::setBase(key, m_server.baseUrl());
    Endpoints::setBase("adoptiumMirror1", m_server.url("/m1/Adoptium"));
    // An empty base takes a source out of the candidates. Left are one mirror and the vendor's own
    // link, the two sources that the stage texts count.
    for (const char* key : {"adoptiumMirror2", "adoptiumMirror3", "adoptiumMirror4", "githubProxy1", "githubProxy2"})
        Endpoints::setBase(key, QString());
    m_server.clearRequests();
    m_manager = std::make_unique<JavaManager>();
    m_manager->setSourceRanking(keepOrder);
    sharedJavaDetector().setProbeTimeout(kSlowMachineProbeMs);
}

// The manager goes first, while the endpoints still lead to the local server. Removing the two
// archive routes makes them answer as not found in the next run unless it sets them again.
void JavaManagerTest::cleanup()
{
    m_manager.reset();
    Endpoints::reset();
    for (const QByteArray& path : {packagePath(), mirrorPath()})
        m_server.removeRoute(path);
}

// Publishes the archive's true digest unless a checksum is passed. The test is for null, not
// empty, so an empty but non-null checksum would be published as it is. No mirror route is set
// here: without one the mirror fails and the package comes from the vendor link.
void JavaManagerTest::serveAdoptium(const QByteArray& archive, const QByteArray& name, const QByteArray& checksum)
{
    m_server.setBody(packagePath(name), archive);
    m_server.setBody("/v3/assets/latest/17/hotspot",
                     "[{\"binary\":{\"package\":{\"link\":\"" + m_server.url(packagePath(name)).toLatin1()
                         + "\",\"name\":\"" + name + "\",\"size\":" + QByteArray::number(archive.size())
                         + ",\"checksum\":\"" + (checksum.isNull() ? sha256(archive) : checksum) + "\"}}}]");
}

void JavaManagerTest::downloadsUnpacksAndRunsRuntime()
{
    const QByteArray archive = runtimeTarGz();
    serveAdoptium(archive);
    m_server.setBody(mirrorPath(), archive);
    // Both routes serve the same bytes, so the test holds whichever source the measurement puts
    // first.
    m_manager->setSourceRanking(nullptr); // the real speed probe
    detectJavas(); // a fresh cache that the download must invalidate

    Recorder record(*m_manager);
    const QString path = m_manager->downloadBlocking(17, "jre", "adoptium");
    QCOMPARE(path, runtimeFolder() + "/" + kTop + "/bin/java");
    QTRY_COMPARE(record.finishes.size(), 1);
    QCOMPARE(record.finishes.first(), (QVariantList{true, path, "JRE 17 就绪（Eclipse Temurin）"}));
    QVERIFY(record.stages.contains("正在查询 Java 17 JRE…"));
    QVERIFY(record.stages.contains("正在测速 2 个下载源…"));
    QVERIFY(record.stages.contains("正在解压…"));

    const JavaRuntime runtime = probeJava(path, kSlowMachineProbeMs); // runs the machine's Java through the script
    QCOMPARE(runtime.major, 17);
    bool listed = false;
    for (const JavaRuntime& r : detectJavas())
        listed = listed || r.path == path;
    QVERIFY(listed);
    // Hidden folders are listed too, so a temporary unpacking folder left beside the runtime would
    // fail the check.
    QVERIFY(QDir(m_gameDir->path() + "/runtime").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
            == QStringList{"java-17-jre"});

    // Asked again: nothing is fetched.
    m_server.clearRequests();
    QCOMPARE(m_manager->downloadBlocking(17, "jre", "adoptium"), path);
    QTRY_COMPARE(record.finishes.size(), 2);
    QCOMPARE(record.lastMessage(), QString("Java 17 JRE 已安装，无需重复下载"));
    // Not even the vendor is asked: the installed runtime is found before any look-up.
    QVERIFY(m_server.requests().isEmpty());
}

void JavaManagerTest::badFirstSourceFallsThrough_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("checksum mismatch") << 0;
    QTest::newRow("not found") << 1;
    QTest::newRow("too slow") << 2;
}

void JavaManagerTest::badFirstSourceFallsThrough()
{
    QFETCH(int, fault);
    const QByteArray archive = runtimeTarGz(256 * 1024);
    serveAdoptium(archive);
    TestHttpServer::Route bad;
    bad.body = archive;
    // Flipping bits in one middle byte keeps the size right, so the checksum alone can tell this
    // copy from the good one.
    if (fault == 0)
        bad.body[bad.body.size() / 2] = char(bad.body.at(bad.body.size() / 2) ^ 0x55);
    else if (fault == 1)
        bad.status = 404;
    else
        bad.bytesPerSecond = 4096;
    m_server.setRoute(mirrorPath(), bad);
    SlowSourceCheck::Limits quick;
    // Shortened so that the 4 KiB/s source is given up soon after 300 ms; the default grace alone
    // is 6 s. The speed limit itself keeps its default, far above 4 KiB/s.
    quick.graceMs = 300;
    quick.minIntervalMs = 50;
    quick.checkIntervalMs = 100;
    m_manager->setSlowSourceLimits(quick);

    Recorder record(*m_manager);
    const QString path = m_manager->downloadBlocking(17, "jre", "adoptium");
    QVERIFY(!path.isEmpty());
    QTRY_COMPARE(record.finishes.size(), 1);
    QCOMPARE(record.finishes.first().at(0).toBool(), true);
    // Lower bounds, because a source may be asked more than once. What counts is that the mirror
    // was tried and the vendor link then served the runtime.
    QVERIFY(m_server.requestCount(mirrorPath()) >= 1);
    QVERIFY(m_server.requestCount(packagePath()) >= 1);
    const QString size = formatBytes(archive.size());
    QVERIFY2(record.stages.contains(QString("从 127.0.0.1 下载 %1（%2 · 源 1/2）").arg(QString(kArchiveName), size)),
             qPrintable(record.stages.join('\n')));
    QVERIFY(record.stages.contains("这个源不行，换下一个…"));
    QCOMPARE(probeJava(path, kSlowMachineProbeMs).major, 17);
}

void JavaManagerTest::everySourceFailing()
{
    const QByteArray archive = runtimeTarGz();
    // The published digest belongs to other data, so both sources deliver an intact archive and
    // are both refused.
    serveAdoptium(archive, kArchiveName, sha256("something else"));
    m_server.setBody(mirrorPath(), archive);

    Recorder record(*m_manager);
    QVERIFY(m_manager->downloadBlocking(17, "jre", "adoptium").isEmpty());
    QTRY_COMPARE(record.finishes.size(), 1);
    QCOMPARE(record.finishes.first().at(0).toBool(), false);
    QCOMPARE(record.finishes.first().at(1).toString(), QString());
    QCOMPARE(record.lastMessage(), QString("下载失败：127.0.0.1 提供的文件与发布的校验值不符"));
    // Two sources give two such stages: the text is emitted after the last source as well,
    // although none follows.
    QCOMPARE(record.stages.count("这个源不行，换下一个…"), 2);
    QVERIFY(!QFileInfo::exists(runtimeFolder()));
}

void JavaManagerTest::archiveKindFromContent_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("archive");
    QTest::newRow("zip") << QByteArray("jre17.zip") << runtimeZip();
    // Here name and content disagree, so a choice by file ending would pick the wrong unpacker.
    // The row below does the reverse and adds an upper-case ending.
    QTest::newRow("zip named tar.gz") << QByteArray("jre17.tar.gz") << runtimeZip();
    QTest::newRow("tar.gz named .ZIP") << QByteArray("jre17.ZIP") << runtimeTarGz();
}

void JavaManagerTest::archiveKindFromContent()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, archive);
    serveAdoptium(archive, name);

    Recorder record(*m_manager);
    const QString path = m_manager->downloadBlocking(17, "jre", "adoptium");
    QCOMPARE(path, runtimeFolder() + "/" + kTop + "/bin/java");
    QVERIFY(QFileInfo(path).isExecutable());
    QCOMPARE(probeJava(path, kSlowMachineProbeMs).major, 17);
    // cleanup() removes the route of the default archive name only.
    m_server.removeRoute(packagePath(name));
}

void JavaManagerTest::unpackFailuresLeaveNoRuntime_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("message");
    const QByteArray good = runtimeTarGz(64 * 1024);
    QTest::newRow("not an archive") << QByteArray("just some text, no archive at all")
                                    << "解压失败：不是 zip 或 tar.gz 压缩包";
    QTest::newRow("no java inside") << runtimeTarGz(0, false) << "解压后未找到 java 可执行文件";
    // Half of a gzip stream still starts with a valid header, so the kind is recognised and the
    // failure comes during unpacking. Only the start of the message is given, as the rest is the
    // unpacker's own detail.
    QTest::newRow("truncated") << good.left(good.size() / 2) << "解压失败：";
}

void JavaManagerTest::unpackFailuresLeaveNoRuntime()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, message);
    // The digest is computed from the broken archive itself, so the download passes its check and
    // the fault shows up in unpacking.
    serveAdoptium(archive);
    // Content that was there before the request; it has to survive the failed unpacking.
    QDir().mkpath(runtimeFolder() + "/left-over");

    Recorder record(*m_manager);
    QVERIFY(m_manager->downloadBlocking(17, "jre", "adoptium").isEmpty());
    QTRY_COMPARE(record.finishes.size(), 1);
    QVERIFY2(record.lastMessage().startsWith(message), qPrintable(record.lastMessage()));
    // Unpacking is the last stage: a verified archive that cannot be used ends the request without
    // trying another source.
    QCOMPARE(record.stages.last(), QString("正在解压…"));
    // Nothing half-unpacked is left where the next request would take it for a runtime.
    QCOMPARE(QDir(runtimeFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"left-over"});
    QCOMPARE(QDir(m_gameDir->path() + "/runtime").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"java-17-jre"});
}

void JavaManagerTest::installedRuntimeIsReused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("imageType");
    QTest::addColumn<QString>("message");
    QTest::newRow("java-17-jre") << "java-17-jre" << "jre" << "Java 17 JRE 已安装，无需重复下载";
    QTest::newRow("temurin-17-jre") << "temurin-17-jre" << "jre" << "Java 17 JRE 已安装，无需重复下载";
    // The type is matched case-sensitively here: "JDK" is not "jdk" and is treated as jre, as the
    // folder and the message show.
    QTest::newRow("JDK means jre") << "java-17-jre" << "JDK" << "Java 17 JRE 已安装，无需重复下载";
    QTest::newRow("jdk") << "java-17-jdk" << "jdk" << "Java 17 JDK 已安装，无需重复下载";
}

void JavaManagerTest::installedRuntimeIsReused()
{
    QFETCH(QString, folder);
    QFETCH(QString, imageType);
    QFETCH(QString, message);
    const QString java = m_gameDir->path() + "/runtime/" + folder + "/jdk-17.0.9/bin/java";
    QDir().mkpath(QFileInfo(java).absolutePath());
    // An empty, non-executable file is enough: the runtime is recognised by where its java lies,
    // without being run.
    QFile file(java);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Recorder record(*m_manager);
    QCOMPARE(m_manager->downloadBlocking(17, imageType, "auto"), java);
    QTRY_COMPARE(record.finishes.size(), 1);
    QCOMPARE(record.finishes.first(), (QVariantList{true, java, message}));
    QVERIFY(m_server.requests().isEmpty());
}

void JavaManagerTest::vendorChoice()
{
    // Three ways of having nothing: a missing page, an empty list and a server error.
    m_server.setBody("/v3/assets/latest/17/hotspot", "[]", 404);
    m_server.setBody("/metadata/v1/zulu/packages/", "[]");
    m_server.setBody("/v1/liberica/releases", "oops", 500);

    // An explicit vendor that has nothing ends the request.
    Recorder record(*m_manager);
    QVERIFY(m_manager->downloadBlocking(17, "jre", "zulu").isEmpty());
    QTRY_COMPARE(record.finishes.size(), 1);
    QCOMPARE(record.lastMessage(), QString("没有找到 Java 17 JRE 的安装包，换个版本或源试试"));
    QCOMPARE(m_server.requestCount("/v3/assets/latest/17/hotspot"), 0);

    // "auto" falls through to Corretto, which needs no look-up.
    const JavaTarget host = JavaTarget::forHost(HostPlatform::current(), 17, "jre");
    // Corretto's name says jdk although a JRE is asked for, while the final message still speaks
    // of a JRE.
    const QByteArray name = QStringLiteral("amazon-corretto-17-%1-%2-jdk.%3").arg(host.arch, host.os, host.archive).toLatin1();
    const QByteArray archive = runtimeTarGz();
    m_server.setBody("/downloads/latest/" + name, archive);
    m_server.setBody("/downloads/latest_sha256/" + name, sha256(archive));
    const QString path = m_manager->downloadBlocking(17, "jre", "auto");
    QVERIFY(!path.isEmpty());
    QTRY_COMPARE(record.finishes.size(), 2);
    QCOMPARE(record.lastMessage(), QString("JRE 17 就绪（Amazon Corretto）"));
    // Counted since init(). The explicit zulu request did not touch this address, so both requests
    // belong to "auto": the first try and its repeat after the 404.
    QCOMPARE(m_server.requestCount("/v3/assets/latest/17/hotspot"), 2); // one retry
    QCOMPARE(m_server.requestCount("/v1/liberica/releases"), 2);
}

void JavaManagerTest::cancelEndsTheRequest()
{
    const QByteArray archive = runtimeTarGz(256 * 1024);
    serveAdoptium(archive);
    TestHttpServer::Route slow;
    slow.body = archive;
    slow.bytesPerSecond = 8192;
    m_server.setRoute(mirrorPath(), slow);

    QObject context;
    connect(m_manager.get(), &JavaManager::stageChanged, &context, [](const QString& stage) {
        // Waiting for the first source's stage makes the cancellation land during the throttled
        // transfer. 300 ms is well within the default grace of 6 s, so the slow-source rule cannot
        // end it first.
        if (stage.contains("源 1/2"))
            QTimer::singleShot(300, [] { DownloadCenter::instance().cancelAll(); });
    });
    Recorder record(*m_manager);
    QVERIFY(m_manager->downloadBlocking(17, "jre", "adoptium").isEmpty());
    QTRY_COMPARE(record.finishes.size(), 1);
    QCOMPARE(record.lastMessage(), QString("已取消"));
    // A cancelled transfer must not count as a bad source, or the vendor link would be tried next.
    QCOMPARE(m_server.requestCount(packagePath()), 0);
    QVERIFY(!record.stages.contains("这个源不行，换下一个…"));
}

void JavaManagerTest::sameRuntimeIsFetchedOnce()
{
    const QByteArray archive = runtimeTarGz(128 * 1024);
    serveAdoptium(archive);
    TestHttpServer::Route throttled;
    throttled.body = archive;
    // Slow enough to keep the first request running while the second arrives, yet above the 60
    // KiB/s below which a source is given up. With the mirror switched off below, this is the one
    // source.
    throttled.bytesPerSecond = 128 * 1024;
    m_server.setRoute(packagePath(), throttled);
    Endpoints::setBase("adoptiumMirror1", QString());

    Recorder record(*m_manager);
    QVERIFY(m_manager->download(17, "jre", "adoptium"));
    QVERIFY(m_manager->isBusy());
    QVERIFY(!m_manager->download(17, "jre", "adoptium")); // refused while the first runs
    // Makes sure the first request is under way before the blocking one joins it.
    QTRY_VERIFY(record.stages.contains("正在查询 Java 17 JRE…"));

    // The launch asks for the same runtime meanwhile: it waits and takes the result.
    const QString path = m_manager->downloadBlocking(17, "jre", "adoptium");
    QCOMPARE(path, runtimeFolder() + "/" + kTop + "/bin/java");
    QTRY_COMPARE(record.finishes.size(), 2);
    QTRY_VERIFY(!m_manager->isBusy());
    QCOMPARE(record.finishes.first().at(2).toString(), QString("JRE 17 就绪（Eclipse Temurin）"));
    // The waiting request reports a finish of its own, worded as for a runtime that was already
    // there.
    QCOMPARE(record.finishes.last().at(2).toString(), QString("Java 17 JRE 已安装，无需重复下载"));
}

// Uses the process-wide manager instead of m_manager, because that one reports to the
// DownloadCenter. It reads the game folder from Config, so the file planted under runtimeFolder()
// is found.
void JavaManagerTest::sharedManagerFeedsTheStatusLine()
{
    const QString java = runtimeFolder() + "/jdk-17.0.9/bin/java";
    QDir().mkpath(QFileInfo(java).absolutePath());
    QFile file(java);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    DownloadCenter& center = DownloadCenter::instance();
    QStringList shown;
    QObject context;
    // Each text is recorded as it changes, since the message is short-lived: the status line has
    // to be empty again at the end.
    connect(&center, &DownloadCenter::changed, &context, [&] { shown << center.statusText(); });
    QCOMPARE(JavaManager::instance().downloadBlocking(17, "jre", "auto"), java);
    QTRY_VERIFY(shown.contains("Java 17 JRE 已安装，可直接使用"));
    QTRY_COMPARE(center.statusText(), QString());
}

// Supplies a QCoreApplication, whose event loop the queued signals and timers need, without
// requiring a display.
QTEST_GUILESS_MAIN(JavaManagerTest)
#include "tst_javamanager.moc"
