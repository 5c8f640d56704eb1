/*
 * Runs the Terracotta download and install path against a local HTTP server and a temporary tools
 * folder. init() points the endpoint bases at that server, so the three proxies and the direct
 * source become four routes a test can set one by one. A typical test sets the routes, builds a
 * Terracotta with makeTerracotta(), attaches signal spies, calls downloadBinary() and waits for
 * downloadDone. It then judges the run by the signals, the requests the server recorded and the
 * files left in the tools folder. The package and findExe() tests drive TerracottaInstaller
 * directly, without the network.
 */
#include "ArchiveBuilder.h"
#include "FileMode.h"
#include "TestHttpServer.h"

#include "app/Endpoints.h"
#include "app/HostPlatform.h"
#include "online/Terracotta.h"
#include "online/TerracottaInstaller.h"
#include "online/TerracottaRelease.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The digest of these bytes, not that of the archive, is what the install record is compared with.
// They must not be empty, because findExe() passes over empty programs.
const QByteArray kProgram = "#!/bin/sh\necho stand-in helper\n";

// A release package: the program one folder down, with padding so that it
// clears the size floor and a stall can happen half way.
QByteArray package(quint32 seed = 1, const QByteArray& programName = "terracotta")
{
    TarBuilder tar;
    tar.directory("terracotta-0.4.2/");
    // An empty name leaves the program out, which gives a sound archive with nothing to run.
    if (!programName.isEmpty())
        tar.file("terracotta-0.4.2/" + programName, kProgram, 0755);
    // Only the padding depends on the seed, so package() and package(2) both unpack to the same
    // program but have different digests. The stall tests cut the transfer at 100000 bytes, so the
    // packed archive has to stay larger than that.
    tar.file("terracotta-0.4.2/padding.bin", testPayload(240000, seed));
    return gzipBytes(tar.image());
}

// Gives lower-case hex, the form in which tests pin a digest and compare the install record.
QString sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Returns void because QVERIFY leaves the function with a bare return when it fails. A failed open
// therefore ends this helper and marks the test as failed, but the calling test carries on.
void writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions extra = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    // The extra bits are added to the current permissions, so the file stays readable and
    // writable.
    if (extra)
        file.setPermissions(file.permissions() | extra);
}

// Every entry below root, relative, folders with a trailing "/".
QStringList listing(const QString& root)
{
    QStringList names;
    // Hidden entries are included so that a leftover ".download" folder shows up. An exact
    // comparison with this list therefore also proves that the working files are gone.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << QDir(root).relativeFilePath(it.filePath()) + (it.fileInfo().isDir() ? "/" : "");
    }
    // QDirIterator promises no order, so the names are sorted before they are compared with a
    // fixed list.
    names.sort();
    return names;
}

} // namespace

// Lets a Route travel through QVariant, as the addColumn and QFETCH calls below need. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(TestHttpServer::Route)

class TerracottaInstallTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before and cleanup() after each test function, and again for each data
    // row, so no row sees the requests or files of another.
    void init();
    void cleanup();

    void sourcesArePinnedAndSafe();
    void rankedSourcesComeFirst_data();
    void rankedSourcesComeFirst();
    void goodRunInstallsOneVersionedFolder();
    void secondDownloadDuringARunChangesNothing();
    void oldPartFileIsOverwritten();
    void failingSourcesHandOver_data();
    void failingSourcesHandOver();
    void stalledSourceResumesAtNextSource();
    void ignoredRangeRetriesSameSourceFromZero();
    void wrongArchiveTriesNextSourceThenFails();
    void everySourceFailingNamesTheManualRoute();
    void digestFromTheReleasePage_data();
    void digestFromTheReleasePage();
    void pinnedDigestWinsOverTheReleasePage();
    void assetDigestIsRead_data();
    void assetDigestIsRead();
    void manualArchiveIsInstalledWithoutDownload();
    void installRefusesBrokenPackages_data();
    void installRefusesBrokenPackages();
    void installReplacesAnOlderCopy();
    void findExe_data();
    void findExe();

private:
    std::unique_ptr<Terracotta> makeTerracotta(const QString& digest);
    // The route path of source i (0..3 in the fixed order: proxy A, B, C, direct).
    QByteArray sourcePath(int i) const { return QUrl(m_sources.at(i)).path(QUrl::FullyEncoded).toLatin1(); }
    void serveAll(const QByteArray& body);
    QList<QByteArray> downloadRequests() const;

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_tools;
    // The archive that counts as the right one; tests pin its digest unless they are about the
    // release page or the installer alone.
    QByteArray m_package;
    // Filled by init() from the endpoint bases. sourcePath() indexes into it, so it must hold four
    // entries before a test sets a route.
    QStringList m_sources;
};

void TerracottaInstallTest::init()
{
    m_server = std::make_unique<TestHttpServer>();
    m_tools = std::make_unique<QTemporaryDir>();
    // The sources share one server and differ by path prefix, which is how the request log tells
    // them apart. The server has to exist first, since url() supplies its address.
    Endpoints::setBase("githubProxy1", m_server->url("/proxyA"));
    Endpoints::setBase("githubProxy2", m_server->url("/proxyB"));
    Endpoints::setBase("githubProxy3", m_server->url("/proxyC"));
    Endpoints::setBase("terracottaRelease", m_server->url("/owner"));
    Endpoints::setBase("terracottaReleaseApi", m_server->url("/api/repos/owner"));
    m_package = package();
    // Has to come after the setBase() calls, because the mirror URLs are built from those bases.
    m_sources = terracotta::mirrorUrls(HostPlatform::forLinux());
    // Guards the indexes 0 to 3 used throughout. If this fails, QtTest does not run the test
    // function.
    QCOMPARE(m_sources.size(), 4);
}

void TerracottaInstallTest::cleanup()
{
    // The bases are not held by this object, so they would otherwise outlast the test that changed
    // them.
    Endpoints::reset();
}

// A non-empty digest is pinned and used as it is; a null one makes the run look up the digest on
// the release page first.
std::unique_ptr<Terracotta> TerracottaInstallTest::makeTerracotta(const QString& digest)
{
    auto tc = std::make_unique<Terracotta>(TerracottaInstaller(m_tools->path(), HostPlatform::forLinux(), digest));
    // Handing the candidates back unchanged replaces the speed test and keeps the fixed order, so
    // tests can predict which source is asked first.
    tc->setRanker([](const QList<QUrl>& candidates) { return candidates; });
    // The stall message speaks of 12 seconds, yet the tests wait at most 10 for the result. The
    // short interval is what lets a stalled source be given up in time.
    tc->setWatchdogInterval(60);
    return tc;
}

// Overwrites the routes of the four sources. A test that wants one source to behave differently
// must set that route after this call.
void TerracottaInstallTest::serveAll(const QByteArray& body)
{
    for (int i = 0; i < 4; ++i)
        m_server->setBody(sourcePath(i), body);
}

// Lists paths in the order in which the requests arrived. The tests that compare this list pin a
// digest, so no release page lookup is mixed in.
QList<QByteArray> TerracottaInstallTest::downloadRequests() const
{
    QList<QByteArray> paths;
    for (const auto& request : m_server->requests())
        paths << request.path;
    return paths;
}

void TerracottaInstallTest::sourcesArePinnedAndSafe()
{
    const QString direct = m_server->url("/owner/Terracotta/releases/download/v0.4.2/") +
                           "terracotta-0.4.2-linux-x86_64-pkg.tar.gz";
    // A proxy URL is the proxy's base, a slash and then the whole direct URL including its scheme,
    // so the path of proxy A's route starts with "/proxyA/http:".
    QCOMPARE(m_sources, (QStringList{m_server->url("/proxyA/") + direct, m_server->url("/proxyB/") + direct,
                                     m_server->url("/proxyC/") + direct, direct}));
    QCOMPARE(terracotta::assetName(HostPlatform::forWindows()),
             QStringLiteral("terracotta-0.4.2-windows-x86_64-pkg.tar.gz"));
    QCOMPARE(terracotta::executableName(HostPlatform::forWindows()), QStringLiteral("terracotta.exe"));

    // Plain http is only for this machine; a proxy on another host must speak https.
    Endpoints::setBase("githubProxy2", "http://proxy.example");
    Endpoints::setBase("githubProxy3", "https://proxy.example");
    // The second proxy is dropped rather than upgraded to https, so four sources become three and
    // proxy C moves from index 2 to index 1. m_sources keeps the list init() built.
    const QStringList mixed = terracotta::mirrorUrls(HostPlatform::forLinux());
    QCOMPARE(mixed.size(), 3);
    QVERIFY(mixed.at(1).startsWith("https://proxy.example/"));
    QVERIFY(terracotta::isAllowedSource(QUrl("https://a.example/x")));
    // Loopback counts in its IPv6 form too, and a port does not matter.
    QVERIFY(terracotta::isAllowedSource(QUrl("http://[::1]:8080/x")));
    QVERIFY(!terracotta::isAllowedSource(QUrl("http://a.example/x")));
    // Being on this machine excuses plain http, not other schemes.
    QVERIFY(!terracotta::isAllowedSource(QUrl("ftp://127.0.0.1/x")));
}

// The numbers are indexes into m_sources. With {2, 3} ranked, the run tries proxy C and the direct
// source first, then the unranked 0 and 1 in their fixed order.
void TerracottaInstallTest::rankedSourcesComeFirst_data()
{
    QTest::addColumn<QList<int>>("ranked");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("all ranked") << QList<int>{3, 1, 0, 2} << QList<int>{3, 1, 0, 2};
    QTest::newRow("two ranked, the rest in fixed order") << QList<int>{2, 3} << QList<int>{2, 3, 0, 1};
    QTest::newRow("none ranked") << QList<int>{} << QList<int>{0, 1, 2, 3};
}

void TerracottaInstallTest::rankedSourcesComeFirst()
{
    QFETCH(QList<int>, ranked);
    QFETCH(QList<int>, expected);
    // With a 404 everywhere the run has to walk through the whole list, so the request log shows
    // the complete order.
    for (int i = 0; i < 4; ++i)
        m_server->setBody(sourcePath(i), "gone", 404);

    auto tc = makeTerracotta(sha256(m_package));
    const QStringList sources = m_sources;
    // The ranker ignores the candidates it is given and may return fewer than four, even none. The
    // sources it leaves out must still be tried.
    tc->setRanker([sources, ranked](const QList<QUrl>&) {
        QList<QUrl> order;
        for (int i : ranked)
            order << QUrl(sources.at(i));
        return order;
    });
    QSignalSpy lines(tc.get(), &Terracotta::logLine);
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));

    QList<QByteArray> order;
    for (int i : expected)
        order << sourcePath(i);
    QCOMPARE(downloadRequests(), order);
    QCOMPARE(lines.at(0).at(0).toString(), QStringLiteral("正在测速下载源…"));
    // The number is the position in this run, not the index in m_sources: for {3, 1, 0, 2} the
    // direct source is logged as 1/4.
    QCOMPARE(lines.at(1).at(0).toString(), QStringLiteral("下载陶瓦（源 1/4 · 127.0.0.1）"));
    QCOMPARE(lines.at(2).at(0).toString(), QStringLiteral("这个源没通：服务器上没有这个文件（HTTP 404），换下一个"));
}

void TerracottaInstallTest::goodRunInstallsOneVersionedFolder()
{
    serveAll(m_package);
    auto tc = makeTerracotta(sha256(m_package));
    QVERIFY(!tc->isInstalled());
    // With nothing installed, exePath() falls back to a plain name directly in the tools folder.
    QCOMPARE(tc->exePath(), m_tools->path() + "/terracotta");

    QSignalSpy lines(tc.get(), &Terracotta::logLine);
    QSignalSpy progress(tc.get(), &Terracotta::progress);
    QSignalSpy changed(tc.get(), &Terracotta::changed);
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0), (QVariantList{true, QStringLiteral("陶瓦 0.4.2 已就绪")}));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!progress.isEmpty());
    // The arguments are bytes received and bytes in total, so the last report must show both equal
    // to the archive's size.
    QCOMPARE(progress.last(), (QVariantList{qlonglong(m_package.size()), qlonglong(m_package.size())}));
    // One request in total: the first source was enough, and the pinned digest made a release page
    // lookup needless.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().at(0).headers.value("user-agent"), QByteArray("VarnLauncher"));

    const QString folder = m_tools->path() + "/terracotta-0.4.2-linux-x86_64";
    const QString exe = folder + "/terracotta-0.4.2/terracotta";
    QVERIFY(tc->isInstalled());
    QCOMPARE(tc->exePath(), exe);
    QCOMPARE(lines.last().at(0).toString(), QStringLiteral("陶瓦已安装：") + exe);
    // The install folder is open to its owner alone.
    QCOMPARE(fileMode(folder), 0700);
    QVERIFY(QFileInfo(exe).isExecutable());

    QFile recordFile(folder + "/install.json");
    QVERIFY(recordFile.open(QIODevice::ReadOnly));
    const QJsonObject record = QJsonDocument::fromJson(recordFile.readAll()).object();
    // The path in the record is relative to the install folder and uses forward slashes.
    QCOMPARE(record.value("exe").toString(), QStringLiteral("terracotta-0.4.2/terracotta"));
    QCOMPARE(record.value("sha256").toString(), sha256(kProgram));

    // The exact listing also shows that the downloaded archive and its working folder were removed
    // after the install.
    const QStringList tree = listing(m_tools->path());
    qInfo().noquote() << "tools folder after a good run:\n  " + tree.join("\n  ");
    QCOMPARE(tree, (QStringList{"terracotta-0.4.2-linux-x86_64/", "terracotta-0.4.2-linux-x86_64/install.json",
                                "terracotta-0.4.2-linux-x86_64/terracotta-0.4.2/",
                                "terracotta-0.4.2-linux-x86_64/terracotta-0.4.2/padding.bin",
                                "terracotta-0.4.2-linux-x86_64/terracotta-0.4.2/terracotta"}));
}

void TerracottaInstallTest::secondDownloadDuringARunChangesNothing()
{
    serveAll(m_package);
    auto tc = makeTerracotta(sha256(m_package));
    // Counts how often the ranker runs, since a second run would rank the sources again even if it
    // logged nothing.
    QAtomicInt rankings;
    tc->setRanker([&rankings](const QList<QUrl>& candidates) {
        rankings.ref();
        return candidates;
    });
    QSignalSpy lines(tc.get(), &Terracotta::logLine);
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(tc->isDownloading());
    // Taken after the first call, so the lines that call logged are not blamed on the second one.
    const int linesAfterFirst = lines.count();
    tc->downloadBinary();
    QCOMPARE(lines.count(), linesAfterFirst);
    QVERIFY(done.wait(10000));
    QCOMPARE(int(rankings), 1);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(done.count(), 1);
}

void TerracottaInstallTest::oldPartFileIsOverwritten()
{
    serveAll(m_package);
    // The leftover has the name the download itself uses, but unrelated content. Had its 100000
    // bytes been kept, the request would carry a Range header and the joined file would fail the
    // digest check.
    writeFile(m_tools->path() + "/.download/terracotta-0.4.2-linux-x86_64-pkg.tar.gz.part", testPayload(100000, 9));
    auto tc = makeTerracotta(sha256(m_package));
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QVERIFY(!m_server->requests().at(0).headers.contains("range"));
}

void TerracottaInstallTest::failingSourcesHandOver_data()
{
    QTest::addColumn<TestHttpServer::Route>("first");
    QTest::addColumn<QString>("line");

    // The status stays a success here, so only the size gives the page away: 2048 bytes are
    // reported as 2.0 KB.
    TestHttpServer::Route page;
    page.body = QByteArray(2048, 'x');
    QTest::newRow("success page of 2 KB") << page << QStringLiteral("这个源没通：只收到 2.0 KB，换下一个");
    TestHttpServer::Route missing;
    missing.status = 404;
    // The body is large on purpose: the status must decide, and the size must not make an error
    // page pass for an archive.
    missing.body = QByteArray(200000, 'e');
    QTest::newRow("large error page") << missing << QStringLiteral("这个源没通：服务器上没有这个文件（HTTP 404），换下一个");
    TestHttpServer::Route insecure;
    // The target is plain http on another host, the kind of address isAllowedSource() refuses for
    // a source as well.
    insecure.redirectTo = "http://downgrade.example/file";
    QTest::newRow("redirect to plain http")
        << insecure << QStringLiteral("这个源没通：重定向到不安全的地址 http://downgrade.example/file，换下一个");
}

void TerracottaInstallTest::failingSourcesHandOver()
{
    QFETCH(TestHttpServer::Route, first);
    QFETCH(QString, line);
    serveAll(m_package);
    m_server->setRoute(sourcePath(0), first);

    auto tc = makeTerracotta(sha256(m_package));
    QSignalSpy lines(tc.get(), &Terracotta::logLine);
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    // The spy stores each signal as a list of arguments, so this looks for the exact line anywhere
    // in the log.
    QVERIFY(lines.contains(QVariantList{line}));
    QCOMPARE(downloadRequests(), (QList<QByteArray>{sourcePath(0), sourcePath(1)}));
    // The failed source's bytes were not kept: the next one starts from byte 0.
    QVERIFY(!m_server->requests().at(1).headers.contains("range"));
}

void TerracottaInstallTest::stalledSourceResumesAtNextSource()
{
    serveAll(m_package);
    TestHttpServer::Route stall;
    stall.body = m_package;
    // The source sends the first 100000 bytes and then goes silent with the connection open, so
    // the transfer ends by the watchdog and not by an error.
    stall.hangAfterBytes = 100000;
    m_server->setRoute(sourcePath(0), stall);

    auto tc = makeTerracotta(sha256(m_package));
    QSignalSpy lines(tc.get(), &Terracotta::logLine);
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QVERIFY(lines.contains(QVariantList{QStringLiteral("这个源 12 秒没有数据，换下一个")}));
    QCOMPARE(downloadRequests(), (QList<QByteArray>{sourcePath(0), sourcePath(1)}));
    // Unlike the bytes of a failed source, those of a stalled one are kept. Offsets count from 0,
    // so the next byte wanted is number 100000. The finished install shows that the two halves
    // made the pinned archive.
    QCOMPARE(m_server->requests().at(1).headers.value("range"), QByteArray("bytes=100000-"));
    QVERIFY(tc->isInstalled());
}

void TerracottaInstallTest::ignoredRangeRetriesSameSourceFromZero()
{
    serveAll(m_package);
    TestHttpServer::Route stalled;
    stalled.body = m_package;
    stalled.hangAfterBytes = 100000;
    m_server->setRoute(sourcePath(0), stalled);
    TestHttpServer::Route noRanges;
    noRanges.body = m_package;
    // This source answers a range request with the whole file. Appending that to the 100000 bytes
    // already held would spoil the archive.
    noRanges.ignoreRange = true;
    m_server->setRoute(sourcePath(1), noRanges);

    auto tc = makeTerracotta(sha256(m_package));
    QSignalSpy lines(tc.get(), &Terracotta::logLine);
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    const auto requests = m_server->requests();
    // Source 0 stalls, source 1 is asked for the rest and sends everything, then source 1 is asked
    // again without a range.
    QCOMPARE(downloadRequests(), (QList<QByteArray>{sourcePath(0), sourcePath(1), sourcePath(1)}));
    QCOMPARE(requests.at(1).headers.value("range"), QByteArray("bytes=100000-"));
    QVERIFY(!requests.at(2).headers.contains("range"));
    // The retry is the same source: its number does not advance.
    QVERIFY(lines.contains(QVariantList{QStringLiteral("下载陶瓦（源 2/4 · 127.0.0.1）")}));
    QVERIFY(!lines.contains(QVariantList{QStringLiteral("下载陶瓦（源 3/4 · 127.0.0.1）")}));
}

void TerracottaInstallTest::wrongArchiveTriesNextSourceThenFails()
{
    // This archive is complete and would unpack; only its digest differs from the pinned one.
    const QByteArray other = package(2);
    serveAll(other);
    // Set after serveAll(), so sources 0 and 1 have the wrong archive and source 2 the right one.
    m_server->setBody(sourcePath(2), m_package);
    auto tc = makeTerracotta(sha256(m_package));
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QCOMPARE(downloadRequests(), (QList<QByteArray>{sourcePath(0), sourcePath(1), sourcePath(2)}));
    // The refused download was complete, so nothing of it may be reused and the third source
    // starts from byte 0.
    QVERIFY(!m_server->requests().at(2).headers.contains("range"));

    // Every source with the wrong file: nothing is unpacked and nothing is left behind.
    QDir(m_tools->path() + "/terracotta-0.4.2-linux-x86_64").removeRecursively();
    // This also replaces the good archive at source 2, so no source can succeed now.
    serveAll(other);
    m_server->clearRequests();
    // The spy has to be emptied, or done.at(0) would still be the success of the first run. The
    // same Terracotta object is used again, so its state from that run must not leak into this
    // one.
    done.clear();
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0), (QVariantList{false, QStringLiteral("发行包损坏")}));
    // A wrong digest does not end the run early: the four sources are asked once each.
    QCOMPARE(m_server->requests().size(), 4);
    QVERIFY(!tc->isInstalled());
    // Hidden entries are listed too, so the download folder itself has to be gone.
    QCOMPARE(listing(m_tools->path()), QStringList{});
}

void TerracottaInstallTest::everySourceFailingNamesTheManualRoute()
{
    // No route is set, so no source can supply the archive. The message must name the file and the
    // folder that manualArchiveIsInstalledWithoutDownload() uses.
    auto tc = makeTerracotta(sha256(m_package));
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0),
             (QVariantList{false, QString(QStringLiteral("下载失败：所有加速源都没通。挂代理后再试，或手动下载 "
                                                         "terracotta-0.4.2-linux-x86_64-pkg.tar.gz 放到 ") +
                                          m_tools->path())}));
    QVERIFY(!tc->isDownloading());
}

namespace {

// The "terracottaReleaseApi" base set in init() plus the repository and tag; it must change
// together with that base and the release version.
const QByteArray kMetadataPath = "/api/repos/owner/Terracotta/releases/tags/v0.4.2";
const char kAsset[] = "terracotta-0.4.2-linux-x86_64-pkg.tar.gz";

// A release's metadata as its origin publishes it: every asset with its digest.
QByteArray releaseMetadata(const QString& digest)
{
    // A null digest leaves the field out altogether. A field that is present but holds null is a
    // separate case in assetDigestIsRead_data().
    QJsonObject forLinux{{"name", kAsset}, {"size", 1000}};
    if (!digest.isNull())
        forLinux.insert("digest", digest);
    // The Windows asset comes first and has a well-formed digest, so code that took the first
    // digest instead of matching the asset's name would be caught.
    const QJsonObject forWindows{{"name", "terracotta-0.4.2-windows-x86_64-pkg.tar.gz"},
                                 {"digest", QString("sha256:" + QString(64, QLatin1Char('a')))}};
    return QJsonDocument(QJsonObject{{"tag_name", "v0.4.2"}, {"assets", QJsonArray{forWindows, forLinux}}}).toJson();
}

} // namespace

void TerracottaInstallTest::digestFromTheReleasePage_data()
{
    QTest::addColumn<TestHttpServer::Route>("metadata");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("message"); // the start of downloadDone's text
    QTest::addColumn<int>("downloads");   // requests for the archive
    TestHttpServer::Route good;
    // QtTest calls a _data function before init(), so m_package cannot be used here. The row
    // relies on package() giving the same bytes for the same seed.
    good.body = releaseMetadata("sha256:" + sha256(package()));
    QTest::newRow("the page's digest matches") << good << true << QStringLiteral("陶瓦 0.4.2 已就绪") << 1;
    TestHttpServer::Route upper;
    upper.body = releaseMetadata("SHA256:" + sha256(package()).toUpper());
    QTest::newRow("upper-case digest") << upper << true << QStringLiteral("陶瓦 0.4.2 已就绪") << 1;
    // The page is readable, so the download goes ahead, but the archive from each of the four
    // sources fails the comparison.
    TestHttpServer::Route other;
    other.body = releaseMetadata("sha256:" + sha256(package(9)));
    QTest::newRow("the page names another archive") << other << false << QStringLiteral("发行包损坏") << 4;
    const QString noDigest = QStringLiteral("无法取得陶瓦发行包的校验值，未安装：");
    TestHttpServer::Route none;
    none.body = releaseMetadata(QString());
    QTest::newRow("no digest listed") << none << false << noDigest + "发行页没有列出 " + kAsset + " 的 SHA-256" << 0;
    // A digest of another kind is treated as if none were listed, and the run stops before any
    // archive is requested.
    TestHttpServer::Route md5;
    md5.body = releaseMetadata("md5:0123456789abcdef0123456789abcdef");
    QTest::newRow("another kind of digest")
        << md5 << false << noDigest + "发行页没有列出 " + kAsset + " 的 SHA-256" << 0;
    TestHttpServer::Route missing;
    missing.status = 404;
    missing.body = "{\"message\":\"Not Found\"}";
    QTest::newRow("no such release") << missing << false << noDigest + "读取发行页失败：服务器上没有这个文件（HTTP 404）" << 0;
    TestHttpServer::Route endless;
    // Starts as valid JSON and never ends, so only the size limit can stop the reading.
    endless.body = "{\"assets\":[";
    endless.endless = true;
    QTest::newRow("endless page") << endless << false
                                  << noDigest + "读取发行页失败：来自 127.0.0.1 的回复超过 8.0 MB，已中止" << 0;
}

// With no digest pinned, the archive must match the one the release's page on
// its origin lists; without one there, nothing is downloaded or installed.
void TerracottaInstallTest::digestFromTheReleasePage()
{
    QFETCH(TestHttpServer::Route, metadata);
    QFETCH(bool, installed);
    QFETCH(QString, message);
    QFETCH(int, downloads);
    // The right archive is on offer in every row, so a count of 0 downloads means the run chose
    // not to ask for it.
    serveAll(m_package);
    m_server->setRoute(kMetadataPath, metadata);
    auto tc = makeTerracotta(QString());
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    // Waits longer than the other tests: one row repeats its lookup and another has to receive
    // about 8 MB before it is stopped.
    QVERIFY(done.wait(20000));
    QVERIFY2(done.at(0).at(1).toString().startsWith(message), qPrintable(done.at(0).at(1).toString()));
    QCOMPARE(done.at(0).at(0).toBool(), installed);
    QCOMPARE(tc->isInstalled(), installed);
    QVERIFY(!tc->isDownloading());
    // Asked once, a second time only after a refusal (a reply too large is final).
    QCOMPARE(m_server->requestCount(kMetadataPath), metadata.status == 404 ? 2 : 1);
    // Counted by path, because the release page lookups are in the same request log.
    int archiveRequests = 0;
    for (int i = 0; i < 4; ++i)
        archiveRequests += m_server->requestCount(sourcePath(i));
    QCOMPARE(archiveRequests, downloads);
}

void TerracottaInstallTest::pinnedDigestWinsOverTheReleasePage()
{
    serveAll(m_package);
    // The page lists the digest of a different archive. If it were used at all, the served package
    // would be refused.
    m_server->setBody(kMetadataPath, releaseMetadata("sha256:" + sha256(package(9))));
    auto tc = makeTerracotta(sha256(m_package));
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0), (QVariantList{true, QStringLiteral("陶瓦 0.4.2 已就绪")}));
    QCOMPARE(m_server->requestCount(kMetadataPath), 0);
}

// Where the page offers no usable digest, the expected result is a null string: one digit short
// (63 of 64), a letter outside hex, a JSON null, or a page that is not JSON.
void TerracottaInstallTest::assetDigestIsRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("sha256");
    const QString hex = QString(64, QLatin1Char('b'));
    QTest::newRow("listed") << releaseMetadata("sha256:" + hex) << hex;
    QTest::newRow("short") << releaseMetadata("sha256:" + hex.left(63)) << QString();
    QTest::newRow("not hex") << releaseMetadata("sha256:" + QString(64, QLatin1Char('g'))) << QString();
    QTest::newRow("null digest")
        << QByteArray(R"({"assets":[{"name":"terracotta-0.4.2-linux-x86_64-pkg.tar.gz","digest":null}]})") << QString();
    QTest::newRow("not JSON") << QByteArray("<html>rate limited</html>") << QString();
}

void TerracottaInstallTest::assetDigestIsRead()
{
    QFETCH(QByteArray, json);
    // This variable hides the sha256() helper for the rest of the function.
    QFETCH(QString, sha256);
    QCOMPARE(terracotta::assetSha256(json, kAsset), sha256);
}

void TerracottaInstallTest::manualArchiveIsInstalledWithoutDownload()
{
    serveAll(m_package);
    // The file has to lie directly in the tools folder under the exact asset name to be found.
    const QString manual = m_tools->path() + "/terracotta-0.4.2-linux-x86_64-pkg.tar.gz";
    writeFile(manual, m_package);
    auto tc = makeTerracotta(sha256(m_package));
    QSignalSpy done(tc.get(), &Terracotta::downloadDone);
    tc->downloadBinary();
    // There is no wait here: downloadDone must already have been emitted when downloadBinary()
    // returns. The spy therefore has to be attached before the call.
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QVERIFY(tc->isInstalled());
    QVERIFY(m_server->requests().isEmpty());

    // A manual file of another release is passed over for the download.
    QDir(m_tools->path() + "/terracotta-0.4.2-linux-x86_64").removeRecursively();
    // The name is right but the digest is not the pinned one, so the archive has to come from the
    // first source.
    writeFile(manual, package(3));
    done.clear();
    tc->downloadBinary();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QCOMPARE(m_server->requests().size(), 1);
}

void TerracottaInstallTest::installRefusesBrokenPackages_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("error");
    const QByteArray good = package();
    QTest::newRow("truncated") << good.left(good.size() / 2) << QStringLiteral("解压失败：");
    QTest::newRow("not gzip at all") << QByteArray(100000, 'z') << QStringLiteral("解压失败：");
    QTest::newRow("no program") << package(1, QByteArray()) << QStringLiteral("发行包里没有找到 terracotta 可执行文件");
    TarBuilder deep;
    // The program may lie at the top or one folder down; "a/b/" is one level too deep, so the
    // package counts as having no program.
    deep.file("a/b/terracotta", kProgram, 0755);
    QTest::newRow("program two levels down")
        << gzipBytes(deep.image()) << QStringLiteral("发行包里没有找到 terracotta 可执行文件");
    TarBuilder hostile;
    // The entry's path climbs out of the folder it is unpacked into, so it must not be found as
    // the program. The listing check in the test shows that it did not end up in the tools folder
    // either.
    hostile.file("../terracotta", kProgram, 0755).file("pad", testPayload(70000));
    QTest::newRow("program outside the folder")
        << gzipBytes(hostile.image()) << QStringLiteral("发行包里没有找到 terracotta 可执行文件");
}

void TerracottaInstallTest::installRefusesBrokenPackages()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, error);
    const QString path = m_tools->path() + "/incoming.tar.gz";
    writeFile(path, archive);
    // The archive's own digest is pinned, so the digest check passes and the refusal has to come
    // from unpacking or from the search for the program.
    const TerracottaInstaller installer(m_tools->path(), HostPlatform::forLinux(), sha256(archive));
    QString exe;
    QString reason;
    QVERIFY(!installer.install(path, &exe, &reason));
    QVERIFY2(reason.startsWith(error), qPrintable(reason));
    QVERIFY(!installer.isInstalled());
    // A refused install leaves the incoming file in place and adds nothing beside it.
    QCOMPARE(listing(m_tools->path()), QStringList{"incoming.tar.gz"});

    // The same broken archive now gives the digest message instead of the unpacking one, which
    // shows that the digest is checked first.
    const TerracottaInstaller otherDigest(m_tools->path(), HostPlatform::forLinux(), sha256("another"));
    QVERIFY(!otherDigest.install(path, &exe, &reason));
    QCOMPARE(reason, QStringLiteral("发行包损坏"));
}

void TerracottaInstallTest::installReplacesAnOlderCopy()
{
    const QString path = m_tools->path() + "/incoming.tar.gz";
    writeFile(path, m_package);
    const TerracottaInstaller installer(m_tools->path(), HostPlatform::forLinux(), sha256(m_package));
    // Creates the install folder before the install, with a file the package does not contain.
    writeFile(installer.installDir() + "/stale.txt", "old copy");
    QString exe;
    QString reason;
    QVERIFY2(installer.install(path, &exe, &reason), qPrintable(reason));
    // The folder is replaced, not merged with the old one.
    QVERIFY(!QFile::exists(installer.installDir() + "/stale.txt"));
    QCOMPARE(installer.exePath(), exe);
    QCOMPARE(installer.recordedSha256(), sha256(kProgram));
    // The pattern keeps names whose only slash is the last character, that is, folders at the top
    // level. Just the install folder may remain, with no working or backup folder next to it.
    QCOMPARE(listing(m_tools->path()).filter(QRegularExpression("^[^/]+/$")),
             QStringList{"terracotta-0.4.2-linux-x86_64/"});

    // A record that points out of the folder, or at nothing, means "not installed".
    QFile record(installer.installDir() + "/install.json");
    // WriteOnly truncates the file, so the new record fully replaces the one the install wrote.
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.write(R"({"exe":"../incoming.tar.gz","sha256":"00"})");
    record.close();
    QVERIFY(!installer.isInstalled());
    // With the record refused, exePath() gives the same fallback as before any install, although
    // the program is still on disk.
    QCOMPARE(installer.exePath(), m_tools->path() + "/terracotta");
}

void TerracottaInstallTest::findExe_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QStringList>("files"); // "name" has content, "name:0" is empty, "name:x" is executable
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows, top folder") << true << QStringList{"terracotta.exe"} << "terracotta.exe";
    QTest::newRow("windows, one folder down") << true << QStringList{"pkg/terracotta.exe"} << "pkg/terracotta.exe";
    QTest::newRow("windows, two folders down") << true << QStringList{"pkg/bin/terracotta.exe"} << "";
    // "b" is created first, yet "a" is expected: subfolders are searched by name, not by age.
    QTest::newRow("windows, first subfolder by name")
        << true << QStringList{"b/terracotta.exe", "a/terracotta.exe"} << "a/terracotta.exe";
    QTest::newRow("windows, capital EXE")
        << true << QStringList{"terracotta-cli.EXE", "terracotta.txt"} << "terracotta-cli.EXE";
    // An empty file under the exact name does not end the search, so a variant with content wins.
    QTest::newRow("windows, empty exact name skipped")
        << true << QStringList{"terracotta.exe:0", "terracotta-x.exe"} << "terracotta-x.exe";
    QTest::newRow("windows, nothing but empty") << true << QStringList{"terracotta.exe:0"} << "";
    QTest::newRow("windows, other names ignored") << true << QStringList{"helper.exe", "Terra.exe"} << "";
    // Written without the executable bit: the exact name is enough on Linux.
    QTest::newRow("linux, exact name") << false << QStringList{"pkg/terracotta"} << "pkg/terracotta";
    // Both names start with "terracotta", but a variant on Linux counts only when it is
    // executable, which rules out the JSON file.
    QTest::newRow("linux, executable variant")
        << false << QStringList{"terracotta.json", "terracotta-linux:x"} << "terracotta-linux";
    QTest::newRow("linux, windows program ignored") << false << QStringList{"terracotta.exe"} << "";
}

void TerracottaInstallTest::findExe()
{
    QFETCH(bool, windows);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    // The search is given this folder and not the installer's tools folder, so each row sees just
    // its own files.
    QTemporaryDir root;
    for (const QString& spec : files) {
        const QString name = spec.section(':', 0, 0);
        // "terracotta.exe:0" splits into the name "terracotta.exe" and the flag "0"; without a
        // colon the flag is empty.
        const QString flag = spec.section(':', 1);
        writeFile(root.filePath(name), flag == "0" ? QByteArray() : kProgram,
                  flag == "x" ? QFileDevice::ExeOwner : QFileDevice::Permissions());
    }
    const TerracottaInstaller installer(m_tools->path(), windows ? HostPlatform::forWindows() : HostPlatform::forLinux(),
                                        QString());
    QCOMPARE(installer.findExe(root.path()), expected.isEmpty() ? QString() : root.filePath(expected));
}

// Runs on QCoreApplication: the spies' wait() calls need an event loop but no display. The moc
// include below is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TerracottaInstallTest)
#include "tst_terracottainstall.moc"
