// The single-file download: connection choice, mirror order and fallbacks,
// the temporary file and the rename, cancel and concurrent callers.
#include "download/NetDownload.h"

#include "app/Endpoints.h"

#include "ArchiveBuilder.h"
#include "FileSizeLimit.h"
#include "TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

namespace {

// A file that cannot be opened reads as empty, so comparing with non-empty content also proves
// that the file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder must exist, as QFile creates none. A failing QVERIFY here leaves this helper but not
// the calling test, which runs on with the failure recorded. The data is flushed when f is
// destroyed at the end.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QString sha1Of(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}


} // namespace

// A download is judged from several sides at once: return value, error text, destination file, the
// ".odl-part" file next to it, and the requests each server saw. Checking the last of these
// matters because a right file can still have come from the wrong host or by too many attempts.
class NetDownloadTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. New servers start with empty request logs and no
    // routes, so counts can be compared with absolute numbers.
    void init()
    {
        m_origin = std::make_unique<TestHttpServer>();
        m_mirror = std::make_unique<TestHttpServer>();
        m_libraries = std::make_unique<TestHttpServer>();
        Endpoints::reset();
        Endpoints::setBase(QStringLiteral("gameAssets"), m_origin->baseUrl());
        // Libraries get a server of their own, so that a library address differs from an asset
        // address by its base and not just by its path.
        Endpoints::setBase(QStringLiteral("gameLibraries"), m_libraries->baseUrl());
        // The base carries a path of its own. A mirror address has to be appended to it:
        // /ab/abcdef becomes /root/assets/ab/abcdef.
        Endpoints::setBase(QStringLiteral("bmclapi"), m_mirror->baseUrl() + QStringLiteral("/root"));
        m_dir = std::make_unique<QTemporaryDir>();
        // The folders objects/ab do not exist yet. Tests that put an old file there call mkpath
        // first; the others rely on the download to create them.
        m_dest = m_dir->filePath(QStringLiteral("objects/ab/file.bin"));
    }

    // The bases are shared by the whole process and would otherwise keep pointing at servers that
    // init() is about to replace.
    void cleanup() { Endpoints::reset(); }

    // The size rows sit on the steps of the table. For an ordinary host 4194303 bytes still give 4
    // connections, 4194304 give 8 and 16777216 give 16. A size of 0 or -1 means unknown and is
    // treated like a small file.
    void connectionTable_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("connections");
        QTest::newRow("cdn small") << "cdn.modrinth.com" << qint64(100 * 1024) << 4;
        QTest::newRow("cdn mid") << "edge.forgecdn.net" << qint64(600 * 1024) << 16;
        // One byte below 16 MiB a delivery host already gets 16 connections, as it does at 600
        // KiB, where an ordinary host gets 4.
        QTest::newRow("cdn 16 MiB - 1") << "media.curseforge.com" << qint64(16777215) << 16;
        QTest::newRow("other small") << "libraries.example.net" << qint64(100 * 1024) << 1;
        QTest::newRow("other unknown size") << "libraries.example.net" << qint64(-1) << 1;
        QTest::newRow("other 600 KiB") << "libraries.example.net" << qint64(600 * 1024) << 4;
        QTest::newRow("other 4 MiB - 1") << "libraries.example.net" << qint64(4194303) << 4;
        QTest::newRow("other 4 MiB") << "libraries.example.net" << qint64(4194304) << 8;
        QTest::newRow("other 16 MiB") << "libraries.example.net" << qint64(16777216) << 16;
        QTest::newRow("cdn unknown size") << "cdn.modrinth.com" << qint64(0) << 4;
    }

    void connectionTable()
    {
        QFETCH(QString, host);
        QFETCH(qint64, size);
        QFETCH(int, connections);
        // The host is first reduced to a yes or no, then combined with the size, so the table
        // needs no network access.
        QCOMPARE(net::connectionsFor(net::isContentDeliveryHost(host), size), connections);
    }

    // Six big downloads at a time may use the full 16 connections. A further one is not refused or
    // made to wait, but falls back to 4.
    void bigDownloadSlots()
    {
        // A plan keeps its slot for as long as it lives. Holding the plans by pointer lets the
        // test end exactly one of them later.
        std::vector<std::unique_ptr<net::ConnectionPlan>> plans;
        for (int i = 0; i < 6; ++i) {
            plans.push_back(std::make_unique<net::ConnectionPlan>(false, 20 * 1048576));
            QCOMPARE(plans.back()->connections(), 16);
        }
        {
            // This plan got no slot, so its end at the closing brace must not free one either; the
            // inner block gets it out of the way before the next step.
            const net::ConnectionPlan seventh(false, 20 * 1048576);
            QCOMPARE(seventh.connections(), 4);
            QVERIFY(!seventh.holdsSlot());
        }
        // Destroying the sixth plan gives its slot back. Without this, the next plan would be the
        // seventh again and get 4 connections.
        plans.pop_back();
        const net::ConnectionPlan again(true, 20 * 1048576);
        QCOMPARE(again.connections(), 16);
        QVERIFY(again.holdsSlot());
    }

    // The speed floor and the grace time move together: the small file has the lowest floor and
    // the longest grace, and a delivery host is allowed half the floor of other hosts, 24576
    // against 49152.
    void optionsBySizeAndHost_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("cdn");
        QTest::addColumn<QString>("sha1");
        QTest::addColumn<qint64>("floor");
        QTest::addColumn<int>("grace");
        QTest::newRow("small file") << qint64(1000) << false << "ab" << qint64(8192) << 10;
        QTest::newRow("cdn") << qint64(5000000) << true << "" << qint64(24576) << 4;
        // An unknown size does not count as small: -1 gets the floor of 49152, not the 8192 of the
        // 1000-byte file.
        QTest::newRow("elsewhere, size unknown") << qint64(-1) << false << "" << qint64(49152) << 6;
    }

    void optionsBySizeAndHost()
    {
        QFETCH(qint64, size);
        QFETCH(bool, cdn);
        QFETCH(QString, sha1);
        const vokhttp::Options o = vokhttp::makeOptions(4, size, cdn, sha1);
        QFETCH(qint64, floor);
        QFETCH(int, grace);
        QCOMPARE(qint64(o.speedFloor), floor);
        QCOMPARE(o.slowGraceSec, grace);
        // Sizes of 0 and below are unknown, so nothing may be compared with them.
        QCOMPARE(o.sizeKnown, size >= 1);
        QCOMPARE(o.verifyHash, !sha1.isEmpty());
        // An empty digest leaves the algorithm at "sha256", but with verifyHash off. The name
        // alone therefore does not tell whether a file is checked.
        QCOMPARE(QString::fromStdString(o.hashAlgorithm), sha1.isEmpty() ? "sha256" : "sha1");
        QCOMPARE(o.userAgent, std::string("VarnLauncher/1.0 (Qt)"));
        QCOMPARE(o.backoffCapMs, 3000);
    }

    // An empty mirrorPath stands for "no mirror address expected", which leaves the original URL
    // as the single candidate.
    void mirrorCandidates_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("useMirror");
        QTest::addColumn<QString>("mirrorPath");
        QTest::newRow("asset") << "gameAssets" << "/ab/abcdef" << true << "/root/assets/ab/abcdef";
        QTest::newRow("library") << "gameLibraries" << "/org/x/1.0/x-1.0.jar" << true
                                 << "/root/maven/org/x/1.0/x-1.0.jar";
        QTest::newRow("mirror off") << "gameAssets" << "/ab/abcdef" << false << "";
        // The path has a folder but no file name behind it, so it does not have the shape of an
        // asset and is not translated.
        QTest::newRow("asset path too short") << "gameAssets" << "/ab" << true << "";
        // An address that is already on the mirror must not be translated a second time.
        QTest::newRow("other host") << "bmclapi" << "/ab/abcdef" << true << "";
    }

    void mirrorCandidates()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(bool, useMirror);
        QFETCH(QString, mirrorPath);
        // The query shows which parts survive: the original URL keeps it, while the mirror address
        // is built from the path alone.
        const QUrl url(Endpoints::url(key, path) + QStringLiteral("?q=1"));
        const QList<QUrl> list = net::candidateUrls(url, useMirror);
        // The original address comes last in each case, so the mirror is tried first and the
        // origin remains as the fallback.
        QCOMPARE(list.constLast(), url);
        if (mirrorPath.isEmpty()) {
            QCOMPARE(list.size(), 1);
        } else {
            QCOMPARE(list.size(), 2);
            QCOMPARE(list.first(), QUrl(m_mirror->url(mirrorPath)));
        }
    }

    // Both servers offer the same bytes, so the file cannot tell who delivered it; the request
    // counts do.
    void mirrorFirst()
    {
        const QByteArray payload = testPayload(300000, 3);
        m_mirror->setBody("/root/assets/ab/abcdef", payload);
        m_origin->setBody("/ab/abcdef", payload);
        // Filled beforehand to prove that a successful call resets the text to null, not merely
        // that it leaves it alone.
        QString error = QStringLiteral("stale");
        // The counters belong to the process and grow with other tests, so the difference is
        // compared, never the total.
        const qint64 verifiedBefore = net::verifiedDownloads();
        QVERIFY(net::download(QUrl(m_origin->url("/ab/abcdef")), m_dest, sha1Of(payload), payload.size(), {}, &error,
                              true, nullptr));
        QVERIFY(error.isNull());
        QCOMPARE(readFile(m_dest), payload);
        QCOMPARE(m_mirror->requestCount("/root/assets/ab/abcdef"), 1);
        QCOMPARE(m_origin->requestCount("/ab/abcdef"), 0);
        QVERIFY(!QFile::exists(m_dest + ".odl-part"));
        // A file with a SHA-1 counts as verified even though the mirror delivered it.
        QCOMPARE(net::verifiedDownloads(), verifiedBefore + 1);
    }

    // The mirror lacks the file or is down: the game maker's host delivers it.
    void mirrorFallsBackToOrigin_data()
    {
        QTest::addColumn<int>("mirrorStatus");
        QTest::addColumn<int>("size");
        // 2000000 bytes lie between the 600 KiB and 4 MiB rows of connectionTable_data() and are
        // split over 4 connections; 100000 bytes go over one. The fallback has to work on both
        // ways.
        QTest::newRow("404, many connections") << 404 << 2000000;
        QTest::newRow("404, one connection") << 404 << 100000;
        QTest::newRow("503 everywhere, many connections") << 503 << 2000000;
        QTest::newRow("503 everywhere, one connection") << 503 << 100000;
    }

    void mirrorFallsBackToOrigin()
    {
        QFETCH(int, mirrorStatus);
        QFETCH(int, size);
        const QByteArray payload = testPayload(size, 5);
        // The four-byte body differs from the payload in size and digest, so taking it for the
        // file would be noticed.
        m_mirror->setBody("/root/assets/ab/abcdef", "nope", mirrorStatus);
        m_origin->setBody("/ab/abcdef", payload);
        QString error;
        QVERIFY(net::download(QUrl(m_origin->url("/ab/abcdef")), m_dest, sha1Of(payload), payload.size(), {}, &error,
                              true, nullptr));
        QCOMPARE(readFile(m_dest), payload);
        QVERIFY(m_mirror->requestCount("/root/assets/ab/abcdef") >= 1);
        // A refusing mirror is given up after a couple of attempts, not sixteen.
        QVERIFY(m_mirror->requestCount("/root/assets/ab/abcdef") <= 16);
        // At least one, not exactly one: with many connections the origin answers several range
        // requests for the same file.
        QVERIFY(m_origin->requestCount("/ab/abcdef") >= 1);
        QVERIFY(!QFile::exists(m_dest + ".odl-part"));
    }

    // No server has a route for the path, so mirror and origin both refuse. The declared 2000000
    // bytes choose the way with many connections, and the status must still reach the caller's
    // error text.
    void missingEverywhereFails()
    {
        QString error;
        QVERIFY(!net::download(QUrl(m_origin->url("/ab/abcdef")), m_dest, QString(), 2000000, {}, &error, true,
                               nullptr));
        QVERIFY2(error.contains("404"), qPrintable(error));
        QVERIFY(!QFile::exists(m_dest));
        QVERIFY(!QFile::exists(m_dest + ".odl-part"));
    }

    // A file already in place with the right size and SHA-1 ends the call before any connection.
    // The caller still gets one progress report, 5000 of 5000, so that its totals add up.
    void matchingFileIsSkipped()
    {
        const QByteArray payload = testPayload(5000, 7);
        QDir().mkpath(QFileInfo(m_dest).absolutePath());
        writeFile(m_dest, payload);
        QList<QPair<qint64, qint64>> reports;
        // The error pointer is null here and in replacesExistingDestination(): callers may leave
        // it out.
        QVERIFY(net::download(QUrl(m_origin->url("/x")), m_dest, sha1Of(payload), payload.size(),
                              [&](qint64 a, qint64 b) { reports.append(qMakePair(a, b)); }, nullptr, true, nullptr));
        QCOMPARE(reports, (QList<QPair<qint64, qint64>>{{5000, 5000}}));
        QVERIFY(m_origin->requests().isEmpty());
    }

    // The old file is 11 bytes long and the new one 700000, so there is no match to skip on.
    // Without a SHA-1 the result counts as unverified, though the size was given.
    void replacesExistingDestination()
    {
        const QByteArray payload = testPayload(700000, 9);
        m_origin->setBody("/other/file", payload);
        QDir().mkpath(QFileInfo(m_dest).absolutePath());
        writeFile(m_dest, "old content");
        const qint64 unverifiedBefore = net::unverifiedDownloads();
        qint64 lastDone = 0;
        qint64 lastTotal = 0;
        QVERIFY(net::download(QUrl(m_origin->url("/other/file")), m_dest, QString(), payload.size(),
                              [&](qint64 done, qint64 total) {
                                  lastDone = done;
                                  lastTotal = total;
                              },
                              nullptr, true, nullptr));
        QCOMPARE(readFile(m_dest), payload);
        // Just the last report is checked: it must reach the full size, however the bytes were
        // spread over the connections before.
        QCOMPARE(lastDone, qint64(payload.size()));
        QCOMPARE(lastTotal, qint64(payload.size()));
        QCOMPARE(net::unverifiedDownloads(), unverifiedBefore + 1);
        QVERIFY(!QFile::exists(m_dest + ".odl-part"));
    }

    // With the size given as -1, the digest is the one thing that can reject this body. The old
    // file survives because the new bytes go to the temporary file and replace the destination
    // after the check.
    void hashMismatchLeavesNothing()
    {
        m_origin->setBody("/other/file", testPayload(100000, 9));
        QDir().mkpath(QFileInfo(m_dest).absolutePath());
        writeFile(m_dest, "old content");
        QString error;
        QVERIFY(!net::download(QUrl(m_origin->url("/other/file")), m_dest, sha1Of("something else"), -1, {}, &error,
                               true, nullptr));
        QCOMPARE(error, QStringLiteral("hash mismatch (sha1)"));
        QCOMPARE(readFile(m_dest), QByteArray("old content"));
        QVERIFY(!QFile::exists(m_dest + ".odl-part"));
    }

    // The server ignores ranges and sends the whole body each time, which is useless for
    // assembling pieces. 700000 bytes start with several connections, so the download has to
    // notice this and begin again with a plain request.
    void manyConnectionFailureRetriesWithOne()
    {
        TestHttpServer::Route route;
        route.body = testPayload(700000, 11);
        route.ignoreRange = true;
        m_origin->setRoute("/other/file", route);
        QString error;
        QVERIFY2(net::download(QUrl(m_origin->url("/other/file")), m_dest, sha1Of(route.body), route.body.size(), {},
                               &error, true, nullptr),
                 qPrintable(error));
        QCOMPARE(readFile(m_dest), route.body);
        const QList<TestHttpServer::Request> requests = m_origin->requests();
        // The first request asks for a range and the last does not. Together they show that the
        // second way was really taken, not that one connection was used from the start.
        QVERIFY(requests.first().headers.contains("range"));
        QVERIFY(!requests.constLast().headers.contains("range"));
    }

    // Size and content are fine, so the failure falls in the very last step. The temporary file is
    // complete by then and still has to be removed.
    void failedRenameIsReported()
    {
        m_origin->setBody("/other/file", testPayload(1000, 13));
        // A folder in the destination's place cannot be replaced by a file.
        QDir().mkpath(m_dest + "/inside");
        QString error;
        QVERIFY(!net::download(QUrl(m_origin->url("/other/file")), m_dest, QString(), 1000, {}, &error, true,
                               nullptr));
        QCOMPARE(error, QStringLiteral("重命名失败: ") + m_dest);
        QVERIFY(!QFile::exists(m_dest + ".odl-part"));
    }

    // At 200000 bytes per second the 3000000 bytes would take 15 seconds, so the cancel arrives in
    // the middle of the transfer.
    void cancelLeavesNothing()
    {
        TestHttpServer::Route route;
        route.body = testPayload(3000000, 15);
        route.bytesPerSecond = 200000;
        m_origin->setRoute("/other/file", route);
        QDir().mkpath(QFileInfo(m_dest).absolutePath());
        writeFile(m_dest, "old content");
        // Shared by the progress callback, which sets it, and the download, which gets its
        // address. It has to outlive the call, and it is atomic because the two may run on
        // different threads.
        std::atomic<bool> cancel{false};
        QString error;
        QVERIFY(!net::download(QUrl(m_origin->url("/other/file")), m_dest, QString(), route.body.size(),
                               [&](qint64 done, qint64) {
                                   // Waits for the first bytes, so that a transfer is really under
                                   // way when it is cancelled. A report of 0 at the start does not
                                   // count.
                                   if (done > 0)
                                       cancel = true;
                               },
                               &error, true, &cancel));
        QCOMPARE(error, QStringLiteral("已取消"));
        QCOMPARE(readFile(m_dest), QByteArray("old content"));
        QVERIFY(!QFile::exists(m_dest + ".odl-part"));
    }

    // Two callers for one destination: the second waits and finds the file in place.
    void concurrentCallsForOneDestination()
    {
        TestHttpServer::Route route;
        route.body = testPayload(200000, 17);
        // 200000 bytes at 400000 per second take half a second, long enough for the other thread
        // to arrive while the first is still loading.
        route.bytesPerSecond = 400000;
        m_origin->setRoute("/other/file", route);
        // The digest lets the waiting caller recognise the finished file and return without a
        // request, as in matchingFileIsSkipped().
        const QString sha1 = sha1Of(route.body);
        // Each thread writes its own flag and text, and they are read after join(), so they need
        // no lock.
        bool okA = false;
        bool okB = false;
        QString errorA;
        QString errorB;
        const QUrl url(m_origin->url("/other/file"));
        // The main thread blocks in join() from here on, so neither the download nor the test
        // server can depend on its event loop. Which thread comes first does not matter, as both
        // must succeed.
        std::thread a([&] { okA = net::download(url, m_dest, sha1, route.body.size(), {}, &errorA, true, nullptr); });
        std::thread b([&] { okB = net::download(url, m_dest, sha1, route.body.size(), {}, &errorB, true, nullptr); });
        a.join();
        b.join();
        QVERIFY2(okA, qPrintable(errorA));
        QVERIFY2(okB, qPrintable(errorB));
        QCOMPARE(readFile(m_dest), route.body);
        QCOMPARE(m_origin->requestCount("/other/file"), 1);
    }

    // Addresses, bodies and sizes an attacker or a broken server can put in a
    // downloaded JSON: each fails that one file at once, leaves nothing
    // behind and, where it says so, opens no connection at all.
    void hostileDownloads_data()
    {
        QTest::addColumn<QString>("url");        // %1: a local port nobody should reach; "/" paths: the origin
        QTest::addColumn<QString>("destName");
        QTest::addColumn<QString>("sha1");
        QTest::addColumn<qint64>("size");        // -2: far more than the disk has free
        QTest::addColumn<QByteArray>("body");    // what the origin serves at /lib
        QTest::addColumn<QString>("error");      // the start of the failure text
        QTest::addColumn<int>("maxRequests");    // requests the origin may see

        // Start of the failure text for an address whose scheme is not supported. The redirect
        // rows append the target, so the message must name the address that was refused, not the
        // first one.
        const QString scheme = QStringLiteral("不支持的下载地址：");
        QTest::newRow("gopher") << QStringLiteral("gopher://127.0.0.1:%1/_PING") << "x.jar" << QString()
                                << qint64(-1) << QByteArray() << scheme << 0;
        QTest::newRow("dict") << QStringLiteral("dict://127.0.0.1:%1/info") << "x.jar" << QString() << qint64(-1)
                              << QByteArray() << scheme << 0;
        QTest::newRow("local file") << QStringLiteral("file:///etc/hostname") << "x.txt" << QString() << qint64(-1)
                                    << QByteArray() << scheme << 0;
        // A redirect to another scheme is as final as the first address: one request, the same text.
        QTest::newRow("redirect to file, size known")
            << QStringLiteral("redirect:file:///etc/hostname") << "x.txt" << QString() << qint64(1000) << QByteArray()
            << scheme + "file:///etc/hostname" << 1;
        // The same target with and without a size, because a download of unknown length is set up
        // differently and has to refuse the redirect as well.
        QTest::newRow("redirect to file, size unknown")
            << QStringLiteral("redirect:file:///etc/hostname") << "x.txt" << QString() << qint64(-1) << QByteArray()
            << scheme + "file:///etc/hostname" << 1;
        QTest::newRow("redirect to ftp, size known")
            << QStringLiteral("redirect:ftp://127.0.0.1:%1/x.jar") << "x.jar" << QString() << qint64(1000)
            << QByteArray() << scheme + "ftp://127.0.0.1:%1/x.jar" << 1;
        QTest::newRow("redirect to ftp, size unknown")
            << QStringLiteral("redirect:ftp://127.0.0.1:%1/x.jar") << "x.jar" << QString() << qint64(-1) << QByteArray()
            << scheme + "ftp://127.0.0.1:%1/x.jar" << 1;
        // A page sent with status 200 in place of the library. With neither digest nor size, the
        // check for a real archive is what can reject it.
        const QByteArray html("<!DOCTYPE html><html><body>Not Found</body></html>");
        QTest::newRow("HTML page for a jar without digest")
            << QStringLiteral("/lib") << "lib.jar" << QString() << qint64(-1) << html
            << QStringLiteral("不是有效的压缩包") << 4;
        // Upper-case ending: the choice of files to check as archives must not depend on the case
        // of the name.
        QTest::newRow("HTML page for a JAR without digest")
            << QStringLiteral("/lib") << "mod.JAR" << QString() << qint64(-1) << html
            << QStringLiteral("不是有效的压缩包") << 4;
        // The -2 is replaced in hostileDownloads() by a size above the free space. Zero requests
        // means the check comes before the first connection.
        QTest::newRow("declared size beyond the free space")
            << QStringLiteral("/lib") << "huge.jar" << QString() << qint64(-2) << QByteArray(1000, 'x')
            << QStringLiteral("磁盘空间不足：") << 0;
    }

    void hostileDownloads()
    {
        QFETCH(QString, url);
        QFETCH(QString, destName);
        QFETCH(QString, sha1);
        QFETCH(qint64, size);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(int, maxRequests);
        // Stands behind the %1 addresses. An attempt to connect to one of them would wait in this
        // socket's queue and be seen by the last check.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        m_origin->setBody("/lib", body);
        // Guarded because QString::arg() prints a warning when the text has no place marker. It
        // runs before the redirect step, so the target already holds the real port.
        if (url.contains(QLatin1String("%1")))
            url = url.arg(listener.serverPort());
        if (error.contains(QLatin1String("%1")))
            error = error.arg(listener.serverPort());
        if (url.startsWith(QLatin1String("redirect:"))) {
            TestHttpServer::Route hop;
            // Cuts off the nine characters of "redirect:", a marker of this table. What remains is
            // sent by the origin as the redirect target.
            hop.redirectTo = url.mid(9).toUtf8();
            m_origin->setRoute("/hop", hop);
            url = QStringLiteral("/hop");
        }
        const QUrl address(url.startsWith(QLatin1Char('/')) ? m_origin->url(url) : url);
        // One GiB (1 << 30 bytes) above the free space, so that space released by other programs
        // in the meantime does not make the file fit.
        if (size == -2)
            size = QStorageInfo(m_dir->path()).bytesAvailable() + (qint64(1) << 30);
        const QString dest = m_dir->filePath(destName);

        QString why;
        QVERIFY(!net::download(address, dest, sha1, size, {}, &why, true, nullptr));
        // Compares the beginning only, as the message may go on with the address or the path.
        QVERIFY2(why.startsWith(error), qPrintable(why));
        QVERIFY(!QFile::exists(dest));
        QVERIFY(!QFile::exists(dest + ".odl-part"));
        QVERIFY2(m_origin->requests().size() <= maxRequests, qPrintable(QString::number(m_origin->requests().size())));
        // A timeout of 0 does not wait; it reports whether a connection is already pending. That
        // is enough here because download() has returned by now.
        QVERIFY(!listener.waitForNewConnection(0));
    }

    // A library without digest is still taken when it is a real ZIP.
    void digestLessJarThatIsAZip()
    {
        // Counterpart to the HTML rows: the same missing digest and size, but a body with the
        // structure of an archive, so the check must let it pass.
        const QByteArray jar = ZipBuilder().deflated("a/B.class", testPayload(3000, 3)).bytes();
        m_origin->setBody("/lib", jar);
        const QString dest = m_dir->filePath(QStringLiteral("lib.jar"));
        QString why;
        QVERIFY2(net::download(QUrl(m_origin->url("/lib")), dest, QString(), -1, {}, &why, true, nullptr),
                 qPrintable(why));
        QCOMPARE(readFile(dest), jar);
    }

    // A write that fails on the local disk is not retried like a network
    // fault: the file fails at once with a text that says so.
    void localWriteFailureEndsAtOnce_data()
    {
        QTest::addColumn<qint64>("declared"); // the size the caller gives
        QTest::addColumn<bool>("announce");   // the server sends a Content-Length
        // Two ways of writing: here the length is known from the caller and the server, while in
        // the "streamed" row neither gives it and the file grows as data arrives.
        QTest::newRow("pre-sized") << qint64(300000) << true;
        QTest::newRow("streamed") << qint64(-1) << false;
    }

    void localWriteFailureEndsAtOnce()
    {
        QFETCH(qint64, declared);
        QFETCH(bool, announce);
        TestHttpServer::Route route;
        route.body = testPayload(300000, 21);
        route.omitContentLength = !announce;
        m_origin->setRoute("/big", route);
        const QString dest = m_dir->filePath(QStringLiteral("big.bin"));
        QString why;
        {
            // Files may not grow beyond 100000 bytes while this object lives, so 300000 bytes
            // cannot be stored. The inner block ends the limit before the results are checked.
            const FileSizeLimit limit(100000);
            // Without a limit in force the download would simply succeed and the test would show
            // nothing about failed writes.
            QVERIFY(limit.isSet());
            QVERIFY(!net::download(QUrl(m_origin->url("/big")), dest, sha1Of(route.body), declared, {}, &why, false,
                                   nullptr));
        }
        // The same text as for a declared size beyond the free space, followed by the destination
        // path and not by that of the temporary file.
        QCOMPARE(why, QStringLiteral("磁盘空间不足：") + dest);
        QVERIFY(!QFile::exists(dest));
        QVERIFY(!QFile::exists(dest + ".odl-part"));
        // At most one: a retry would show up as a second request, while a file that cannot be
        // given its full size up front may fail before the first. The mirror is switched off, so
        // no second host is tried.
        QVERIFY2(m_origin->requestCount("/big") <= 1, qPrintable(QString::number(m_origin->requestCount("/big"))));
    }

private:
    // Held by pointer so that init() can replace them for each row. Assigning a new QTemporaryDir
    // destroys the old one, which removes the files of the previous row.
    std::unique_ptr<TestHttpServer> m_origin;
    std::unique_ptr<TestHttpServer> m_mirror;
    std::unique_ptr<TestHttpServer> m_libraries;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dest;
};

// Creates a QCoreApplication and no GUI, so the test also runs on machines without a display.
QTEST_GUILESS_MAIN(NetDownloadTest)
#include "tst_netdownload.moc"
