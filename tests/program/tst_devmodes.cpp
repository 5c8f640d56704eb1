// Runs the real VarnLauncher program in its developer modes and checks what
// they print and how they end: the download benchmarks against a local server,
// the repair of an installed version, unpacking one ZIP, the memory test, the
// usage errors and the debug gate.
#include "ArchiveBuilder.h"
#include "GameRig.h"
#include "FakePubSub.h"
#include "LauncherHome.h"
#include "NetLab.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

const QString kRefusal = QStringLiteral("调试参数已被禁用：请先在 设置 → 开发者 打开「调试模式」。\n");
const QString kLibrary = QStringLiteral("libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar");

QHash<QString, QString> debugEnvironment(const LauncherHome& home)
{
    // The modes' private folders go below the home, to check that they are removed.
    QDir(home.path()).mkpath(QStringLiteral("tmp"));
    return {{QStringLiteral("VOKLAUNCHER_DEBUG"), QStringLiteral("1")},
            {QStringLiteral("TMPDIR"), home.path() + QStringLiteral("/tmp")}};
}

bool tempFolderIsEmpty(const LauncherHome& home)
{
    return QDir(home.path() + QStringLiteral("/tmp")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeEndpoints(const LauncherHome& home, const QJsonObject& endpoints)
{
    QFile file(home.endpointsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(endpoints).toJson());
}

// A program run whose standard output the test reads while it runs; ended with the test.
struct LiveRun
{
    std::unique_ptr<QProcess> owned;
    QProcess& process;
    QString out;

    explicit LiveRun(QProcess* started = nullptr)
        : owned(started ? started : new QProcess), process(*owned)
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { read(); });
    }
    ~LiveRun()
    {
        process.kill();
        process.waitForFinished();
    }
    void read() { out += QString::fromUtf8(process.readAllStandardOutput()); }
    // The first captured group of pattern in the output so far; empty when absent.
    QString find(const QString& pattern) const
    {
        return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(out).captured(1);
    }
};

} // namespace

class TestDevModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }
    void refusedOutsideDebugMode_data();
    void refusedOutsideDebugMode();
    void usageErrors_data();
    void usageErrors();
    void downloadSpeed_data();
    void downloadSpeed();
    void downloadBatch_data();
    void downloadBatch();
    void unzip_data();
    void unzip();
    void unzipWithOneValueIsPassedOver();
    void repair_data();
    void repair();
    void memoryTest();
    void peerToPeerSelfTest();
    void joinWithInvalidCode();
    void headlessRooms();
    void headlessRoomsAcrossNats_data();
    void headlessRoomsAcrossNats();
    void integrityScan();
};

void TestDevModes::refusedOutsideDebugMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("dlspeed") << QStringList{"--dlspeed", "http://127.0.0.1:9/x"};
    QTest::newRow("dlbatch") << QStringList{"--dlbatch", "http://127.0.0.1:9", "2", "10"};
    QTest::newRow("repairtest") << QStringList{"--repairtest", "1.20.4"};
    QTest::newRow("integritytest") << QStringList{"--integritytest", "/tmp", "1.20.4"};
    QTest::newRow("lanhost") << QStringList{"--lanhost"};
    QTest::newRow("lanjoin") << QStringList{"--lanjoin", "CODE"};
    QTest::newRow("unzip") << QStringList{"--unzip", "a.zip", "out"};
    QTest::newRow("memtest") << QStringList{"--memtest"};
    QTest::newRow("p2ptest") << QStringList{"--p2ptest"};
}

void TestDevModes::refusedOutsideDebugMode()
{
    QFETCH(QStringList, arguments);
    LauncherHome home;
    const RunResult result = home.run(arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, kRefusal);
    QCOMPARE(result.out, QString());
}

void TestDevModes::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("dlspeed without url") << QStringList{"--dlspeed"} << QStringLiteral("用法：--dlspeed <url>\n");
    QTest::newRow("dlspeed with empty url")
        << QStringList{"--dlspeed", ""} << QStringLiteral("用法：--dlspeed <url>\n");
    const QString batchUsage = QStringLiteral("用法: --dlbatch <base-url> <count> <size>\n");
    QTest::newRow("dlbatch with two values") << QStringList{"--dlbatch", "http://127.0.0.1:9", "2"} << batchUsage;
    QTest::newRow("dlbatch with a word for count")
        << QStringList{"--dlbatch", "http://127.0.0.1:9", "many", "10"} << batchUsage;
    QTest::newRow("dlbatch with no size") << QStringList{"--dlbatch", "http://127.0.0.1:9", "2", "0"} << batchUsage;
    QTest::newRow("repairtest without id")
        << QStringList{"--repairtest"} << QStringLiteral("用法: --repairtest <version-id>\n");
    QTest::newRow("repairtest with empty id")
        << QStringList{"--repairtest", ""} << QStringLiteral("用法: --repairtest <version-id>\n");
    QTest::newRow("integritytest with one value")
        << QStringList{"--integritytest", "/tmp"} << QStringLiteral("用法: --integritytest <game-dir> <version-id>\n");
    QTest::newRow("lanjoin without code") << QStringList{"--lanjoin"} << QStringLiteral("用法: --lanjoin <房间码>\n");
    const QString hostUsage = QStringLiteral("用法: --lanhost [端口 1-65535]\n");
    QTest::newRow("lanhost with a word") << QStringList{"--lanhost", "world"} << hostUsage;
    QTest::newRow("lanhost with port 0") << QStringList{"--lanhost", "0"} << hostUsage;
    QTest::newRow("lanhost with port 65536") << QStringList{"--lanhost", "65536"} << hostUsage;
    QTest::newRow("lanhost with a negative port") << QStringList{"--lanhost", "-1"} << hostUsage;
    QTest::newRow("lanhost wins over lanjoin") << QStringList{"--lanjoin", "CODE", "--lanhost", "x"} << hostUsage;
    // Dispatch order: the speed test comes first, whatever else is on the line.
    QTest::newRow("dlspeed before install")
        << QStringList{"--install", "1.20.4", "--dlspeed"} << QStringLiteral("用法：--dlspeed <url>\n");
}

void TestDevModes::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    LauncherHome home;
    const RunResult result = home.run(arguments, debugEnvironment(home));
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, message);
    QCOMPARE(result.out, QString());
}

void TestDevModes::downloadSpeed_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("served");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << QStringList{} << true << true;
    QTest::newRow("right size given") << QStringList{"--bytes", "3145728"} << true << true;
    QTest::newRow("missing file") << QStringList{} << false << false;
}

void TestDevModes::downloadSpeed()
{
    QFETCH(QStringList, extra);
    QFETCH(bool, served);
    QFETCH(bool, ok);
    TestHttpServer server;
    TestHttpServer::Route route;
    route.body = testPayload(3 * 1048576);
    // Slow enough for several progress reports per MiB.
    route.bytesPerSecond = 1048576;
    if (served)
        server.setRoute("/big.bin", route);

    LauncherHome home;
    const QStringList arguments = QStringList{"--dlspeed", server.url("/big.bin"), "--no-mirror"} + extra;
    const RunResult result = home.run(arguments, debugEnvironment(home));
    QCOMPARE(result.exitCode, ok ? 0 : 1);
    QCOMPARE(result.out, QString());
    QVERIFY(tempFolderIsEmpty(home));

    QStringList err = lines(result.err);
    QVERIFY(!err.isEmpty());
    const QString last = err.takeLast();
    if (!ok) {
        QVERIFY2(QRegularExpression("^ok=0 \\S.*  \\d+ ms$").match(last).hasMatch(), qPrintable(last));
        return;
    }
    QVERIFY2(QRegularExpression("^ok=1   \\d+ ms$").match(last).hasMatch(), qPrintable(last));
    // One line per whole MiB, 0 to 3, each once and in order.
    const QRegularExpression progress("^  (\\d+) MB  \\d+\\.\\d MB/s$");
    QStringList counts;
    for (const QString& line : err) {
        const QRegularExpressionMatch match = progress.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        counts << match.captured(1);
    }
    QCOMPARE(counts, (QStringList{"0", "1", "2", "3"}));
}

void TestDevModes::downloadBatch_data()
{
    QTest::addColumn<int>("failEveryTenth"); // of every ten requests, this many get 503
    QTest::addColumn<bool>("missingFile");
    QTest::addColumn<bool>("ok");
    QTest::newRow("clean") << 0 << false << true;
    QTest::newRow("30% answered 503") << 3 << false << true;
    QTest::newRow("one file missing") << 0 << true << false;
}

void TestDevModes::downloadBatch()
{
    QFETCH(int, failEveryTenth);
    QFETCH(bool, missingFile);
    QFETCH(bool, ok);
    const int count = 60;
    const int size = 8192;
    TestHttpServer server;
    auto requests = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < count; ++i) {
        if (missingFile && i == count / 2)
            continue;
        TestHttpServer::Route route;
        route.body = testPayload(size, quint32(i + 1));
        // About a second per file, so the batch lasts long enough for progress lines.
        route.bytesPerSecond = size;
        server.setHandler("/files/f" + QByteArray::number(i) + ".bin",
                          [route, requests, failEveryTenth](const TestHttpServer::Request&) {
                              if (requests->fetch_add(1) % 10 >= failEveryTenth)
                                  return route;
                              TestHttpServer::Route busy;
                              busy.status = 503;
                              return busy;
                          });
    }

    LauncherHome home;
    const RunResult result = home.run(
        {"--dlbatch", server.url("/files"), QString::number(count), QString::number(size)}, debugEnvironment(home));
    QCOMPARE(result.exitCode, ok ? 0 : 1);
    QVERIFY(tempFolderIsEmpty(home));

    QStringList err = lines(result.err);
    QVERIFY(!err.isEmpty());
    const QRegularExpressionMatch finished =
        QRegularExpression("^\\[batch\\] FINISHED \\d+ms ok=(\\d) net=(\\d+) want=(\\d+) done=(\\d+) total=(\\d+) "
                           "files=(\\d+)/(\\d+)$")
            .match(err.takeLast());
    QVERIFY2(finished.hasMatch(), qPrintable(result.err));
    QCOMPARE(finished.captured(1), QString(ok ? "1" : "0"));
    QCOMPARE(finished.captured(3).toLongLong(), qint64(count) * size);
    QCOMPARE(finished.captured(5).toLongLong(), qint64(count) * size);
    QCOMPARE(finished.captured(7).toInt(), count);
    QCOMPARE(finished.captured(6).toInt(), missingFile ? count - 1 : count);
    if (ok)
        QCOMPARE(finished.captured(4).toLongLong(), qint64(count) * size);

    const QRegularExpression tick("^\\[batch\\] +\\d+ms done=\\d+ total=\\d+ files=\\d+/\\d+ net=\\d+ speed=\\d+ B/s$");
    QVERIFY2(!err.isEmpty(), qPrintable(result.err));
    for (const QString& line : err)
        QVERIFY2(tick.match(line).hasMatch(), qPrintable(line));
}

void TestDevModes::unzip_data()
{
    QTest::addColumn<QByteArray>("entryName");
    QTest::addColumn<QString>("output");
    QTest::newRow("plain") << QByteArray("sub/file.txt") << QStringLiteral("[unzip] ok \n");
    QTest::newRow("climbing path") << QByteArray("../evil.txt")
                                   << QStringLiteral("[unzip] fail 压缩包里有非法路径: ../evil.txt\n");
    QTest::newRow("absolute path") << QByteArray("/tmp/evil.txt")
                                   << QStringLiteral("[unzip] fail 压缩包里有非法路径: /tmp/evil.txt\n");
}

void TestDevModes::unzip()
{
    QFETCH(QByteArray, entryName);
    QFETCH(QString, output);
    LauncherHome home;
    const QString zipPath = home.path() + QStringLiteral("/in.zip");
    QFile zip(zipPath);
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write(ZipBuilder().deflated("first.txt", "first").deflated(entryName, "content").bytes());
    zip.close();
    const QString target = home.path() + QStringLiteral("/out/inner");
    QVERIFY(QDir().mkpath(target));

    const RunResult result = home.run({"--unzip", zipPath, target}, debugEnvironment(home));
    QCOMPARE(result.out, output);
    const bool ok = output.contains(QLatin1String(" ok "));
    QCOMPARE(result.exitCode, ok ? 0 : 1);
    QCOMPARE(result.err, QString());
    if (ok)
        QCOMPARE(filesBelow(target), (FileMap{{"first.txt", "first"}, {QString::fromUtf8(entryName), "content"}}));
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/out/evil.txt")));
}

void TestDevModes::unzipWithOneValueIsPassedOver()
{
    LauncherHome home;
    // Dispatch goes on to the next mode.
    const RunResult result = home.run({"--memtest", "--unzip", "in.zip"}, debugEnvironment(home));
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith(QStringLiteral("RSS before: ")), qPrintable(result.out));
}

void TestDevModes::repair_data()
{
    QTest::addColumn<bool>("libraryServed");
    QTest::newRow("library restored") << true;
    QTest::newRow("library gone from the server") << false;
}

void TestDevModes::repair()
{
    QFETCH(bool, libraryServed);
    GameRig rig;
    QVERIFY2(rig.isReady(), qPrintable(rig.error()));
    LauncherHome home;
    QVERIFY(rig.writeEndpointsFile(home.endpointsFile()));
    const QString id = QStringLiteral("1.20.4");
    const QString gameDir = home.defaultGameDir();
    QVERIFY(rig.layOutVersion(gameDir, id, {kLibrary}));
    if (!libraryServed)
        rig.breakFile(kLibrary, 404);

    QHash<QString, QString> env = debugEnvironment(home);
    env.insert(QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile());
    const RunResult result = home.run({"--repairtest", id}, env);
    QCOMPARE(result.out, QString());
    if (libraryServed) {
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QStringLiteral("[repair] 正在补全 1 个缺失文件\n[repair] FINISHED ok=1 fixed=1 err=\n"));
        QFile library(gameDir + QLatin1Char('/') + kLibrary);
        QVERIFY(library.open(QIODevice::ReadOnly));
        QVERIFY(library.readAll() == rig.expectedContent(kLibrary));
    } else {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.endsWith(QStringLiteral("\n[repair] FINISHED ok=0 fixed=1 err=1 个文件补全失败（org.lwjgl:lwjgl:3.3.3：HTTP 404）\n")),
                 qPrintable(result.err));
        QVERIFY(!QFileInfo::exists(gameDir + QLatin1Char('/') + kLibrary));
    }
}

void TestDevModes::memoryTest()
{
    LauncherHome home;
    const RunResult result = home.run({"--memtest"}, debugEnvironment(home));
    QCOMPARE(result.exitCode, 0);
    const QString size = QStringLiteral("-?\\d+(\\.\\d)? (B|KB|MB|GB)");
    const QRegularExpression expected(QStringLiteral("^RSS before: %1\nRSS after cache fill: %1\n"
                                                     "RSS after optimize: %1  freed=%1 \\(-?\\d+% of loaded\\)\n$")
                                          .arg(size));
    QVERIFY2(expected.match(result.out).hasMatch(), qPrintable(result.out));
}

void TestDevModes::peerToPeerSelfTest()
{
    LauncherHome home;
    // The tunnels' public-address discovery asks closed local ports instead of public servers.
    QJsonObject endpoints;
    for (int i = 1; i <= 5; ++i)
        endpoints.insert(QStringLiteral("stun%1").arg(i), QStringLiteral("127.0.0.1:9"));
    writeEndpoints(home, endpoints);
    QHash<QString, QString> env = debugEnvironment(home);
    env.insert(QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile());

    const RunResult result = home.run({"--p2ptest"}, env);
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    const QStringList out = lines(result.out);
    QVERIFY(QRegularExpression(QStringLiteral("^\\[p2p\\] 房间码 [0-9A-Z]{4}-[0-9A-Z]{4}  往返校验 通过$"))
                .match(out.value(1))
                .hasMatch());
    const QRegularExpression clean(QStringLiteral("^\\[p2p\\] 干净链路（丢包 0%）：一致 524288/524288 字节，\\d+ ms，"));
    const QRegularExpression lossy(QStringLiteral("^\\[p2p\\] 模拟公网（丢包 8%）：一致 262144/262144 字节，\\d+ ms，"));
    QCOMPARE(out.filter(clean).size(), 1);
    QCOMPARE(out.filter(lossy).size(), 1);
    QVERIFY(out.contains(QStringLiteral("[p2p] 隧道已建立")));
    QVERIFY(out.contains(QStringLiteral("[guest] 本地连接已接入，隧道流 #1")));
    QCOMPARE(out.last(), QStringLiteral("[p2p] 结果：全部通过"));
}

void TestDevModes::joinWithInvalidCode()
{
    LauncherHome home;
    const RunResult result = home.run({"--lanjoin", "28T5-CY3X"}, debugEnvironment(home));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("[lanjoin] 失败：房间码无效，请检查后重试\n"));
}

void TestDevModes::headlessRooms()
{
    TestHttpServer server;
    FakePubSub pubsub(server);
    // STUN and the UPnP search go to a port where nobody answers: the rooms
    // publish their placeholder endpoints, which meet on this machine.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(silent.localPort());
    QJsonObject endpoints{{QStringLiteral("signalServer"), pubsub.baseUrl()}, {QStringLiteral("upnpSsdp"), nobody}};
    for (int i = 1; i <= 5; ++i)
        endpoints.insert(QStringLiteral("stun%1").arg(i), nobody);
    LauncherHome home;
    writeEndpoints(home, endpoints);
    QHash<QString, QString> env = debugEnvironment(home);
    env.insert(QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile());

    // The LAN world: an echo server.
    QTcpServer world;
    QVERIFY(world.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&world, &QTcpServer::newConnection, [&world] {
        QTcpSocket* socket = world.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket] { socket->write(socket->readAll()); });
    });

    LiveRun host;
    home.start(host.process, {"--lanhost", QString::number(world.serverPort())}, env);
    QTRY_VERIFY_WITH_TIMEOUT(!host.find(QStringLiteral("^CODE=(\\S+)$")).isEmpty(), 20000);
    const QString code = host.find(QStringLiteral("^CODE=(\\S+)$"));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-Z]{4}-[0-9A-Z]{4}$")).match(code).hasMatch(), qPrintable(code));
    QVERIFY(host.out.contains(QStringLiteral("[log] 房间已创建：%1（游戏端口 %2）\n").arg(code).arg(world.serverPort())));

    LiveRun guest;
    home.start(guest.process, {"--lanjoin", code}, env);
    QTRY_VERIFY_WITH_TIMEOUT(guest.out.contains(QStringLiteral("[state] 2 已通过 UDP 打洞直连（")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(host.out.contains(QStringLiteral("[state] 2 已通过 UDP 打洞直连（")), 10000);
    QVERIFY(guest.out.contains(QStringLiteral("[log] 房间成员「")));
    qInfo("host:\n%s\nguest:\n%s", qPrintable(host.out), qPrintable(guest.out));
    const QString forward = guest.find(QStringLiteral("^\\[log\\] 本地转发端口 127\\.0\\.0\\.1:(\\d+)$"));
    QVERIFY(!forward.isEmpty());

    QTcpSocket client;
    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, quint16(forward.toUInt()));
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
    client.write("hello");
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("hello"), 10000);
}

// The same-network rule decides the path and its log line alike: homes 10.1/16 and
// 10.2/16 differ in their upper 16 bits, so each room skips the other's LAN
// endpoint and links through the routers; two rooms in one home link directly.
void TestDevModes::headlessRoomsAcrossNats_data()
{
    QTest::addColumn<QString>("guestHome");
    QTest::addColumn<QString>("guestNat");
    QTest::addColumn<QString>("guestLinksTo");
    QTest::addColumn<QString>("hostLinksTo");
    QTest::addColumn<bool>("sameNetwork");
    QTest::newRow("two homes") << "homeB" << "100.64.2.2" << "100.64.1.2" << "100.64.2.2" << false;
    QTest::newRow("one home") << "homeA" << "100.64.1.2" << "10.1.0.2" << "10.1.0.2" << true;
}

void TestDevModes::headlessRoomsAcrossNats()
{
    QFETCH(QString, guestHome);
    QFETCH(QString, guestNat);
    QFETCH(QString, guestLinksTo);
    QFETCH(QString, hostLinksTo);
    QFETCH(bool, sameNetwork);
    QString reason;
    if (!NetLab::available(&reason))
        QSKIP(qPrintable(reason));
    if (QStandardPaths::findExecutable(QStringLiteral("turnserver")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("turnserver and socat (Debian packages coturn, socat) are needed: scripts/setup installs them");
    NetLab lab;
    QVERIFY2(lab.createHomes(&reason), qPrintable(reason));

    // The internet: the pub/sub server (reached through a forwarder on the internet's
    // address) and a STUN server. Two homes behind their routers' masquerade.
    QVERIFY(lab.enter(QStringLiteral("internet")));
    TestHttpServer server;
    QVERIFY(lab.leave());
    FakePubSub pubsub(server);
    const QString internet = QStringLiteral("100.64.1.1");
    QTemporaryDir turnDir;
    std::unique_ptr<QProcess> coturn(lab.start(
        QStringLiteral("internet"),
        {"turnserver", "-n", "--stun-only", "--no-cli", "--no-tls", "--no-dtls", "-L", internet, "-p", "3478",
         "--log-file", "stdout", "--pidfile", turnDir.filePath("turn.pid"), "--userdb", turnDir.filePath("turndb")},
        nullptr));
    std::unique_ptr<QProcess> forwarder(lab.start(
        QStringLiteral("internet"),
        {"socat", QStringLiteral("TCP-LISTEN:8080,bind=%1,fork,reuseaddr").arg(internet),
         QStringLiteral("TCP:127.0.0.1:%1").arg(server.port())},
        nullptr));
    std::unique_ptr<QProcess> world(
        lab.start(QStringLiteral("homeA"), {"socat", "TCP-LISTEN:25599,bind=127.0.0.1,fork,reuseaddr", "EXEC:cat"},
                  nullptr));
    auto stopServers = qScopeGuard([&] {
        for (QProcess* process : {coturn.get(), forwarder.get(), world.get()}) {
            process->kill();
            process->waitForFinished();
        }
    });

    QJsonObject endpoints{{QStringLiteral("signalServer"), QStringLiteral("http://%1:8080").arg(internet)},
                          {QStringLiteral("upnpSsdp"), QStringLiteral("127.0.0.1:9")}};
    for (int i = 1; i <= 5; ++i)
        endpoints.insert(QStringLiteral("stun%1").arg(i), QString(internet + QStringLiteral(":3478")));
    LauncherHome home;
    writeEndpoints(home, endpoints);
    QHash<QString, QString> env = debugEnvironment(home);
    env.insert(QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile());

    LiveRun host(lab.start(QStringLiteral("homeA"), home.commandLine({"--lanhost", "25599"}, env), nullptr));
    auto showRun = qScopeGuard([&host] { qInfo("host:\n%s", qPrintable(host.out)); });
    QTRY_VERIFY_WITH_TIMEOUT(!host.find(QStringLiteral("^CODE=(\\S+)$")).isEmpty(), 20000);
    // Wait for the host's own STUN answer, so that its record carries the router's address.
    QTRY_VERIFY_WITH_TIMEOUT(host.out.contains(QStringLiteral("[log] NAT 映射：100.64.1.2:")), 20000);
    LiveRun guest(lab.start(guestHome,
                            home.commandLine({"--lanjoin", host.find(QStringLiteral("^CODE=(\\S+)$"))}, env), nullptr));
    auto showGuest = qScopeGuard([&guest] { qInfo("guest:\n%s", qPrintable(guest.out)); });
    const QString linked = QStringLiteral("[state] 2 已通过 UDP 打洞直连（%1:");
    QTRY_VERIFY_WITH_TIMEOUT(guest.out.contains(linked.arg(guestLinksTo)), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(host.out.contains(linked.arg(hostLinksTo)), 10000);
    QVERIFY(guest.out.contains(QStringLiteral("[log] NAT 映射：%1:").arg(guestNat)));
    for (const LiveRun* run : {&host, &guest}) {
        QCOMPARE(run->out.contains(QStringLiteral("[log] 检测到同网段，使用局域网直连 %1:").arg(hostLinksTo)),
                 sameNetwork);
        QCOMPARE(run->out.contains(QStringLiteral("检测到同网段")), sameNetwork);
        QCOMPARE(run->out.contains(QStringLiteral("（与本机不在同一网段）")), !sameNetwork);
    }
    const QString forward = guest.find(QStringLiteral("^\\[log\\] 本地转发端口 127\\.0\\.0\\.1:(\\d+)$"));
    QVERIFY(!forward.isEmpty());

    // The game in the guest's home connects to the guest's forward port there.
    QVERIFY(lab.enter(guestHome));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(forward.toUInt()));
    QVERIFY(lab.leave());
    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
    client.write("hello");
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("hello"), 10000);
}

void TestDevModes::integrityScan()
{
    GameRig rig;
    QVERIFY2(rig.isReady(), qPrintable(rig.error()));
    LauncherHome home;
    const QString id = QStringLiteral("1.20.4");
    const QString gameDir = home.path() + QStringLiteral("/game");
    QVERIFY(rig.layOutVersion(gameDir, id, {kLibrary}));
    QVERIFY(QDir().mkpath(gameDir + QStringLiteral("/mods")));
    QFile emptyMod(gameDir + QStringLiteral("/mods/empty.jar"));
    QVERIFY(emptyMod.open(QIODevice::WriteOnly));
    emptyMod.close();

    const RunResult result = home.run({"--integritytest", gameDir, id}, debugEnvironment(home));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(lines(result.out),
             (QStringList{QStringLiteral("[integrity] versions=1 packs=1 issues=2 warnings=0"),
                          QStringLiteral("  - [游戏文件] org.lwjgl:lwjgl:3.3.3 | 文件缺失 | fixable=1 | %1/%2")
                              .arg(gameDir, kLibrary),
                          QStringLiteral("  - [模组] empty.jar | 空文件，下载未完成 | fixable=0 | %1/mods/empty.jar")
                              .arg(gameDir)}));

    // A version without a JSON is a note, not an issue.
    const RunResult unknown = home.run({"--integritytest", gameDir, "9.9"}, debugEnvironment(home));
    QCOMPARE(unknown.exitCode, 0);
    QVERIFY2(unknown.out.startsWith(QStringLiteral("[integrity] versions=1 packs=1 issues=1 warnings=1\n")),
             qPrintable(unknown.out));
    QVERIFY2(unknown.out.endsWith(QStringLiteral("  ! 版本 9.9 的描述文件缺失或损坏，无法核对它的文件清单\n")),
             qPrintable(unknown.out));
}

QTEST_GUILESS_MAIN(TestDevModes)
#include "tst_devmodes.moc"
