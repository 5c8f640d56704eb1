// The segmented downloader against the local server and its faults.
#include "download/DownloadTask.h"
#include "download/FileIo.h"

#include "TestHttpServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <thread>

using vokhttp::DownloadTask;
using vokhttp::Options;

namespace {

// Short timers so that failures and retries take milliseconds.
Options quickOptions(int connections)
{
    Options o;
    o.connections = connections;
    o.backoffCapMs = 20;
    o.connectTimeoutSec = 5;
    // Tests that provoke more faults than this, or want the retries used up sooner, set their own
    // number.
    o.segmentRetries = 4;
    return o;
}

// Options for a download whose size the caller already knows: no probe.
Options sizedOptions(int connections, qint64 size)
{
    Options o = quickOptions(connections);
    // Both fields are needed to skip the probe. With expectedSize alone, as in mismatches(), the
    // probe still runs and its answer is compared with that size.
    o.sizeKnown = true;
    o.expectedSize = size;
    return o;
}

// The download checks its file against the digest of payload.
void expectDigest(Options& o, const QByteArray& payload, QCryptographicHash::Algorithm method, const char* algorithm)
{
    // The two algorithm arguments must name the same digest: one computes the expected value here,
    // the other tells the task what to compute.
    o.verifyHash = true;
    o.hashAlgorithm = algorithm;
    o.expectedHash = QCryptographicHash::hash(payload, method).toHex().toStdString();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists the Range headers the server received for one path, in the order of its request log.
// Requests without the header are left out, while a probe appears as bytes=0-0.
QList<QByteArray> rangesAsked(const TestHttpServer& server, const QByteArray& path)
{
    QList<QByteArray> list;
    for (const auto& r : server.requests()) {
        if (r.path == path && r.headers.contains("range"))
            list.append(r.headers.value("range"));
    }
    return list;
}

// Serves the payload at path; only the first request gets the fault.
void serveWithFirstFault(TestHttpServer& server, const QByteArray& path, const QByteArray& payload,
                         const std::function<void(TestHttpServer::Route&)>& fault)
{
    // The handler outlives this call and may be copied, so the counter is shared and every copy
    // counts on the same one.
    auto served = std::make_shared<std::atomic<int>>(0);
    server.setHandler(path, [served, payload, fault](const TestHttpServer::Request&) {
        TestHttpServer::Route r;
        r.body = payload;
        // The atomic increment hands the value 0 to exactly one request, even when several
        // connections ask at the same moment. Which range that is depends on timing.
        if ((*served)++ == 0)
            fault(r);
        return r;
    });
}

} // namespace

// Fixture for single downloads. Each test starts its own server, runs a task to its end on the
// test thread, and then checks the file, the task's counters and the requests the server saw. The
// output folder is shared by all tests.
class DownloadTaskTest : public QObject
{
    Q_OBJECT

private slots:
    // libcurl wants its global setup done before other threads use it, so it happens once here,
    // ahead of the first download.
    void initTestCase() { curl_global_init(CURL_GLOBAL_ALL); }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_out = m_dir.filePath("out.bin");
        // Removes what the previous test left, so that a check for a missing output after a
        // failure says something about this test.
        QFile::remove(m_out);
    }

    void fetchesAndVerifies_data()
    {
        QTest::addColumn<int>("connections");
        QTest::addColumn<bool>("sizeKnown");
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<int>("size");
        QTest::newRow("ranged sha1 probed") << 8 << false << "sha1" << 3000000;
        QTest::newRow("ranged sha256 known size") << 4 << true << "sha256" << 1500000;
        QTest::newRow("ranged md5") << 16 << false << "md5" << 700000;
        QTest::newRow("one connection sha1") << 1 << false << "sha1" << 900000;
        QTest::newRow("one connection known size md5") << 1 << true << "md5" << 120000;
        QTest::newRow("one byte") << 4 << false << "sha1" << 1;
        // Large enough to be hashed while it downloads.
        QTest::newRow("hashed while downloading") << 8 << true << "sha1" << 9 * 1048576 + 123;
    }

    void fetchesAndVerifies()
    {
        QFETCH(int, connections);
        QFETCH(bool, sizeKnown);
        QFETCH(QString, algorithm);
        QFETCH(int, size);
        TestHttpServer server;
        const QByteArray payload = testPayload(size, 7);
        server.setBody("/f", payload);
        // Anything other than md5 or sha1 is taken as SHA-256, so a row with a new algorithm needs
        // a branch here.
        const auto method = algorithm == "md5"    ? QCryptographicHash::Md5
                            : algorithm == "sha1" ? QCryptographicHash::Sha1
                                                  : QCryptographicHash::Sha256;

        Options o = quickOptions(connections);
        o.verifyHash = true;
        o.hashAlgorithm = algorithm.toStdString();
        // Upper case on purpose: the comparison ignores case.
        o.expectedHash = QCryptographicHash::hash(payload, method).toHex().toUpper().toStdString();
        o.sizeKnown = sizeKnown;
        // With the size left at -1 the task has to find it out with a probe.
        o.expectedSize = sizeKnown ? size : -1;
        int lastState = -1;
        qint64 lastBytes = -1;
        bool monotonic = true;
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, [&](const vokhttp::Progress& p) {
            // Starts from -1, so a first report of zero bytes passes; after that the count may
            // stay the same but not fall.
            monotonic = monotonic && p.downloadedBytes >= lastBytes;
            lastBytes = p.downloadedBytes;
            lastState = p.state;
        });
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(task.state.load(), int(DownloadTask::Done));
        QCOMPARE(readFile(m_out), payload);
        // The last report must already carry the final state and the full size, since a caller
        // that only follows progress sees nothing later.
        QCOMPARE(lastState, int(DownloadTask::Done));
        QCOMPARE(lastBytes, qint64(size));
        QVERIFY(monotonic);
        const QList<QByteArray> asked = rangesAsked(server, "/f");
        // One connection sends no Range header when the size is known, and just the probe for byte
        // 0 when it is not. Several connections must send at least two ranged requests; the
        // one-byte file reaches that with the probe and its single range.
        if (connections == 1)
            QVERIFY(sizeKnown ? asked.isEmpty() : asked == QList<QByteArray>{"bytes=0-0"});
        else
            QVERIFY(asked.size() >= 2);
    }

    void segmentSizes_data()
    {
        QTest::addColumn<int>("connections");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("ranges");
        QTest::addColumn<int>("workers");
        // 10485760 bytes in 40 ranges are 262144 bytes each, the smallest range the task makes by
        // itself. There is work for all 16 connections.
        QTest::newRow("10 MiB raised to the floor") << 16 << qint64(10485760) << 40 << 16;
        // 600000 / 262144 is about 2.3, rounded up to three ranges, and no more workers start than
        // there are ranges.
        QTest::newRow("few ranges, few workers") << 16 << qint64(600000) << 3 << 3;
    }

    void segmentSizes()
    {
        QFETCH(int, connections);
        QFETCH(qint64, size);
        QFETCH(int, ranges);
        QFETCH(int, workers);
        TestHttpServer server;
        server.setBody("/f", testPayload(size, 3));
        Options o = quickOptions(connections);
        o.sizeKnown = true;
        o.expectedSize = size;
        int segments = 0;
        int threads = 0;
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, [&](const vokhttp::Progress& p) {
            // Each report overwrites the values, so the checks below see those of the last one.
            segments = p.segmentsTotal;
            threads = p.threads;
        });
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(segments, ranges);
        QCOMPARE(threads, workers);
        // The size was given, so there is no probe in this list, and without faults each range is
        // asked for exactly once.
        QCOMPARE(rangesAsked(server, "/f").size(), segments);
    }

    void probeWithoutRangesGoesSingle()
    {
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = testPayload(800000);
        // The server answers the probe with the whole file, which tells the task that ranges will
        // not work here.
        route.ignoreRange = true;
        server.setRoute("/f", route);
        Options o = quickOptions(8);
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), route.body);
        QVERIFY(!task.rangesSupported);
        // The probe and one whole-file request: no ranged attempt.
        QCOMPARE(server.requestCount("/f"), 2);
    }

    void ignoredRangeFails()
    {
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = testPayload(800000);
        route.ignoreRange = true;
        server.setRoute("/f", route);
        // Unlike the test above, the given size skips the probe, so the missing range support only
        // shows when a worker gets the whole file for its range. The task then fails instead of
        // falling back to one connection.
        Options o = sizedOptions(4, route.body.size());
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY(!task.run());
        QCOMPARE(task.error, std::string("server ignored range"));
        QCOMPARE(task.state.load(), int(DownloadTask::Failed));
        QVERIFY(!QFile::exists(m_out));
    }

    void serviceUnavailableBurstRecovers()
    {
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = testPayload(1200000);
        route.failFirst = 5;
        route.failStatus = 503;
        server.setRoute("/f", route);
        Options o = sizedOptions(4, route.body.size());
        // The failures can all fall on the same range, so the limit is set well above five.
        o.segmentRetries = 16;
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), route.body);
        // Every refused request counts as one retry, whichever range it belonged to.
        QCOMPARE(task.retries.load(), 5);
    }

    void clientErrorFailsAtOnce_data()
    {
        QTest::addColumn<bool>("sizeKnown");
        QTest::addColumn<QString>("error");
        // The text tells where the failure came from: the probe adds its own prefix, a range
        // reports the bare status.
        QTest::newRow("probed") << false << "probe failed: HTTP 404";
        QTest::newRow("size given, no probe") << true << "HTTP 404";
    }

    void clientErrorFailsAtOnce()
    {
        QFETCH(bool, sizeKnown);
        QFETCH(QString, error);
        TestHttpServer server;
        Options o = quickOptions(4);
        // Plenty of retries are allowed on purpose, so that a count of zero shows the 404 was
        // taken as final and not that the limit was reached.
        o.segmentRetries = 16;
        o.backoffCapMs = 4000;
        o.sizeKnown = sizeKnown;
        o.expectedSize = 1000000;
        DownloadTask task(server.url("/missing").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY(!task.run());
        QCOMPARE(QString::fromStdString(task.error), error);
        QCOMPARE(task.retries.load(), 0);
        // 1000000 bytes make four ranges, and several workers may have sent their first request
        // before one of them reports the error.
        QVERIFY(server.requestCount("/missing") <= 4);
        QVERIFY(!QFile::exists(m_out));
    }

    void rangeExhaustsRetries()
    {
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = testPayload(600000);
        // Far more failures than the few ranges can use up with two retries each, so no request
        // ever succeeds.
        route.failFirst = 1000;
        server.setRoute("/f", route);
        Options o = sizedOptions(2, route.body.size());
        o.segmentRetries = 2;
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY(!task.run());
        QCOMPARE(task.error, std::string("range exhausted retries"));
        QVERIFY(!QFile::exists(m_out));
    }

    void droppedConnectionResumes()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(1048576, 5);
        serveWithFirstFault(server, "/f", payload, [](TestHttpServer::Route& r) { r.dropAfterBytes = 100000; });
        Options o = sizedOptions(2, payload.size());
        // Splits the file into exactly two ranges, 0-524287 and 524288-1048575, which fixes the
        // offsets checked below.
        o.fixedSegment = 524288;
        expectDigest(o, payload, QCryptographicHash::Sha1, "sha1");
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), payload);
        QCOMPARE(task.retries.load(), 1);
        // Hashed as written, the resumed range too: at most the range ahead of the front is read back.
        QVERIFY(task.bytesReadBack() <= 524288);
        // The broken range resumed where it stopped instead of starting over.
        const QList<QByteArray> asked = rangesAsked(server, "/f");
        // Two first requests and one resumed request.
        QCOMPARE(asked.size(), 3);
        // The fault hits whichever range is asked for first. After 100000 bytes the new request
        // starts at 100000, or at 524288 + 100000 = 624288, and keeps the old end.
        QVERIFY(asked.contains("bytes=100000-524287") || asked.contains("bytes=624288-1048575"));
    }

    // One connection starts over after a drop; the digest taken on the way starts over with it.
    void droppedSingleStreamRestarts()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(400000, 6);
        serveWithFirstFault(server, "/f", payload, [](TestHttpServer::Route& r) { r.dropAfterBytes = 150000; });
        // With one connection there are no ranges to resume, so the second attempt writes the file
        // from its beginning again.
        Options o = sizedOptions(1, payload.size());
        expectDigest(o, payload, QCryptographicHash::Sha1, "sha1");
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), payload);
        QCOMPARE(task.retries.load(), 1);
        // The stream arrives in order, so the digest can be taken entirely from the received data,
        // also after the restart.
        QCOMPARE(qint64(task.bytesReadBack()), qint64(0));
    }

    // The front of the file arrives last: it is hashed as it arrives, and only
    // the ranges that came ahead of it are read back.
    void onlyRangesAheadOfTheFrontAreReadBack()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(1048576, 12);
        server.setHandler("/f", [payload](const TestHttpServer::Request& request) {
            TestHttpServer::Route r;
            r.body = payload;
            // Matches only the range at the front, which is held back for a second while the other
            // three arrive.
            if (request.headers.value("range").startsWith("bytes=0-"))
                r.stallMs = 1000;
            return r;
        });
        Options o = sizedOptions(4, payload.size());
        // Four ranges for four connections, so all of them are under way at once and the front
        // does not hold up the rest.
        o.fixedSegment = 262144;
        expectDigest(o, payload, QCryptographicHash::Sha1, "sha1");
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), payload);
        // At most the three later ranges, 786432 bytes, may be read back. Reading the whole file
        // again would give 1048576 and fail.
        QVERIFY(task.bytesReadBack() <= payload.size() - 262144);
    }

    void wrongContentRangeIsNotKept()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(1048576, 9);
        std::atomic<int> served{0};
        server.setHandler("/f", [&](const TestHttpServer::Request& request) {
            TestHttpServer::Route r;
            r.body = payload;
            // The range is compared first, so the counter only moves for requests for the second
            // half, and just the first of those gets the wrong answer.
            if (request.headers.value("range") == "bytes=524288-1048575" && served++ == 0) {
                // A broken cache answering with the front of the file.
                r.status = 206;
                // The length is exactly what was asked for, so only the Content-Range header
                // reveals the wrong place. If these bytes were kept, the comparison of the file
                // below would fail.
                r.body = QByteArray(524288, 'Z');
                r.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes 0-524287/1048576")));
            }
            return r;
        });
        Options o = sizedOptions(2, payload.size());
        o.fixedSegment = 524288;
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), payload);
        // The bad answer is thrown away and the same range asked for once more.
        QCOMPARE(task.retries.load(), 1);
    }

    void slowRangeIsSplit()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(1048576, 11);
        std::atomic<int> slowServed{0};
        server.setHandler("/f", [&](const TestHttpServer::Request& request) {
            TestHttpServer::Route r;
            r.body = payload;
            // At this rate the first half would take over four minutes, so the test can only end
            // soon if the slow attempt is cut off. Later requests for this range run at full
            // speed.
            if (request.headers.value("range") == "bytes=0-524287" && slowServed++ == 0)
                r.bytesPerSecond = 2000;
            return r;
        });
        Options o = sizedOptions(2, payload.size());
        o.fixedSegment = 524288;
        o.transferGraceMs = 300;
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), payload);
        QVERIFY(task.retries.load() >= 1);
        // After the slow attempt the rest of the first range was asked for in two halves.
        int insideFirstRange = 0;
        for (const QByteArray& range : rangesAsked(server, "/f")) {
            // Reads the start offset: "bytes=" is six characters long, so bytes=100000-524287 has
            // its dash at position 12 and the six characters between give 100000.
            const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            // Zero leaves out the original request, and the upper bound leaves out the second
            // range. The slow attempt has delivered some bytes by the time it is cut off, so both
            // halves start past zero.
            if (from > 0 && from < 524288)
                ++insideFirstRange;
        }
        QVERIFY(insideFirstRange >= 2);
    }

    void stalledConnectionIsRetried()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(300000, 13);
        serveWithFirstFault(server, "/f", payload, [](TestHttpServer::Route& r) { r.stallMs = 4000; });
        Options o = sizedOptions(1, payload.size());
        // The server is silent for four seconds, so this limit of one second ends the first
        // attempt while it is still waiting.
        o.lowSpeedTimeSec = 1;
        // The retry starts the body again, and so the digest taken on the way.
        expectDigest(o, payload, QCryptographicHash::Md5, "md5");
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), payload);
        // Only the first request stalls, so a single retry is enough.
        QCOMPARE(task.retries.load(), 1);
    }

    void unknownSizeStreams()
    {
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = testPayload(700000, 17);
        route.ignoreRange = true;
        // The answer to the probe now reveals neither range support nor a length, which leaves one
        // plain stream until the server closes it.
        route.omitContentLength = true;
        server.setRoute("/f", route);
        Options o = quickOptions(8);
        expectDigest(o, route.body, QCryptographicHash::Sha1, "sha1");
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), route.body);
        // The total is unknown until the end and must then equal the bytes received.
        QCOMPARE(qint64(task.totalSize), qint64(route.body.size()));
    }

    // A caller that holds the output open (under its lock) has the task write
    // through that descriptor: the task never opens the path (here one that
    // cannot be opened), sets the length afresh over whatever the file held,
    // and leaves the descriptor open for the caller's rename.
    void heldOutputIsWrittenThrough_data()
    {
        QTest::addColumn<int>("connections");
        QTest::addColumn<bool>("sizeKnown");
        QTest::addColumn<int>("staleBytes");
        // The old file is 300000 bytes longer than the new one, so its tail remains unless the
        // task sets the length.
        QTest::newRow("one connection over a longer file") << 1 << true << 900000;
        // Here the length is right from the start and must not be taken as a sign that the content
        // is.
        QTest::newRow("ranged over a file of the same length") << 8 << false << 600000;
        QTest::newRow("probed over an empty file") << 1 << false << 0;
    }

    void heldOutputIsWrittenThrough()
    {
        QFETCH(int, connections);
        QFETCH(bool, sizeKnown);
        QFETCH(int, staleBytes);
        TestHttpServer server;
        const QByteArray payload = testPayload(600000, 23);
        server.setBody("/f", payload);
        {
            // The inner block closes the file, and so flushes it, before the descriptor is opened.
            QFile stale(m_out);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write(QByteArray(staleBytes, 'z'));
        }
        // The test owns this descriptor and closes it itself, as a caller of the task would.
        const int fd = vokhttp::fileio::openReadWrite(m_out.toStdString());
        QVERIFY(fd >= 0);
        Options o = sizeKnown ? sizedOptions(connections, payload.size()) : quickOptions(connections);
        expectDigest(o, payload, QCryptographicHash::Sha1, "sha1");
        // The folder in this path does not exist, so any attempt to open the output by name would
        // fail.
        DownloadTask task(server.url("/f").toStdString(), m_dir.filePath("missing/out.bin").toStdString(), o, nullptr);
        // Has to be set before run(), which decides where to write.
        task.heldOutput = fd;
        QVERIFY2(task.run(), task.error.c_str());
        // One byte longer than the payload, so leftover data behind the end would be read as
        // 600001 bytes instead of going unnoticed.
        QByteArray written(payload.size() + 1, '\0');
        // This read through the same descriptor also shows that the task has not closed it.
        QCOMPARE(vokhttp::fileio::readAt(fd, 0, written.data(), written.size()), qint64(payload.size()));
        vokhttp::fileio::close(fd);
        // Drops the spare byte, which the read did not fill, before the contents are compared.
        written.chop(1);
        QCOMPARE(written, payload);
        QCOMPARE(readFile(m_out), payload);
        // The task must not create the folder for a path it does not use.
        QVERIFY(!QFile::exists(m_dir.filePath("missing")));
    }

    void redirectIsFollowed()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(900000, 19);
        server.setBody("/real", payload);
        TestHttpServer::Route redirect;
        // The size is not given here, so the probe meets the redirect as well as the requests for
        // the content.
        redirect.redirectTo = server.url("/real").toUtf8();
        server.setRoute("/r", redirect);
        DownloadTask task(server.url("/r").toStdString(), m_out.toStdString(), quickOptions(4), nullptr);
        QVERIFY2(task.run(), task.error.c_str());
        QCOMPARE(readFile(m_out), payload);
    }

    void mismatches_data()
    {
        QTest::addColumn<qint64>("expectedSize");
        QTest::addColumn<QString>("expectedHash");
        QTest::addColumn<QString>("error");
        // No hash is given, so the size is the only thing that can fail. The probe finds 600000
        // bytes where 1000 were announced.
        QTest::newRow("probe disagrees with the given size") << qint64(1000) << "" << "size mismatch";
        QTest::newRow("wrong hash") << qint64(-1) << "0123456789abcdef0123456789abcdef01234567" << "hash mismatch (sha1)";
        QTest::newRow("wrong hash, one connection")
            << qint64(-1) << "0123456789abcdef0123456789abcdef01234567" << "hash mismatch (sha1)";
        QTest::newRow("wrong hash, hashed while downloading")
            << qint64(-1) << "0123456789abcdef0123456789abcdef01234567" << "hash mismatch (sha1)";
    }

    void mismatches()
    {
        QFETCH(qint64, expectedSize);
        QFETCH(QString, expectedHash);
        QFETCH(QString, error);
        TestHttpServer server;
        // The row's name selects the size and the number of connections, so renaming a row changes
        // what it tests. Rows 3 and 4 hold the same data as row 2 and differ only in this.
        const bool large = QByteArray(QTest::currentDataTag()).contains("while downloading");
        server.setBody("/f", testPayload(large ? 9 * 1048576 : 600000));
        Options o = quickOptions(QByteArray(QTest::currentDataTag()).contains("one connection") ? 1 : 8);
        // sizeKnown stays unset, so the probe runs and can contradict this value.
        o.expectedSize = expectedSize;
        o.expectedHash = expectedHash.toStdString();
        // An empty hash switches the check off, so the size row does not depend on a digest.
        o.verifyHash = !o.expectedHash.empty();
        o.hashAlgorithm = "sha1";
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY(!task.run());
        QCOMPARE(QString::fromStdString(task.error), error);
        QVERIFY(!QFile::exists(m_out));
    }

    void bodyLongerThanGivenSize()
    {
        TestHttpServer server;
        server.setBody("/f", testPayload(5000));
        // One connection asks for the plain file and gets 5000 bytes where 4000 were promised. The
        // surplus must end in an error, not in a file cut to the promised length.
        Options o = sizedOptions(1, 4000);
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), o, nullptr);
        QVERIFY(!task.run());
        QCOMPARE(task.error, std::string("size mismatch"));
        QVERIFY(!QFile::exists(m_out));
    }

    void cancelRemovesOutput()
    {
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = testPayload(2000000);
        route.bytesPerSecond = 100000;
        server.setRoute("/f", route);
        // The task only holds a pointer to this flag, so the flag is declared first and outlives
        // it.
        std::atomic<bool> cancel{false};
        DownloadTask task(server.url("/f").toStdString(), m_out.toStdString(), quickOptions(4),
                          [&](const vokhttp::Progress& p) {
                              // Waits for the first bytes, so the cancel falls into a running
                              // transfer and not before it.
                              if (p.downloadedBytes > 0)
                                  cancel = true;
                          });
        task.cancelFlag = &cancel;
        QVERIFY(!task.run());
        QCOMPARE(task.state.load(), int(DownloadTask::Cancelled));
        QVERIFY(!QFile::exists(m_out));
        // A cancelled download must give back its worker threads as well, or later downloads would
        // get fewer and fewer.
        QCOMPARE(vokhttp::freeConnectionUnits(), 96);
    }

    // Two downloads share the 96 worker threads; one that finds none left still runs one.
    void workerBudgetIsShared()
    {
        QCOMPARE(vokhttp::freeConnectionUnits(), 96);
        // Leaves 6 of the 96 units. The first download takes 4 of them and 2 remain, fewer than
        // the 8 the second one asks for.
        const int held = vokhttp::takeConnectionUnits(90);
        QCOMPARE(held, 90);

        TestHttpServer server;
        TestHttpServer::Route slow;
        slow.body = testPayload(4000000, 23);
        // Slow enough for the first download to keep its four units while the second one runs
        // twice.
        slow.bytesPerSecond = 200000;
        server.setRoute("/slow", slow);
        server.setBody("/fast", testPayload(2000000, 29));

        std::atomic<bool> stopFirst{false};
        QSemaphore firstRunning;
        std::atomic<bool> announced{false};
        std::atomic<int> firstThreads{0};
        Options first = quickOptions(4);
        DownloadTask a(server.url("/slow").toStdString(), m_dir.filePath("a").toStdString(), first,
                       [&](const vokhttp::Progress& p) {
                           // Reports come repeatedly, but the exchange lets only the first one
                           // with running workers through, so the semaphore is released once.
                           if (p.state == DownloadTask::Downloading && p.threads > 0 &&
                               !announced.exchange(true)) {
                               // Stored before the release, so the test thread finds the number in
                               // place when it wakes.
                               firstThreads = p.threads;
                               firstRunning.release();
                           }
                       });
        a.cancelFlag = &stopFirst;
        std::thread runner([&] { a.run(); });
        // Stops and joins the first download however the test ends.
        struct Joiner
        {
            std::atomic<bool>& stop;
            std::thread& thread;
            // A failing check leaves the test at once, and destroying a thread that is still
            // joinable ends the program. This object is declared last, so it is destroyed first,
            // while the task, the flag and the thread still exist.
            ~Joiner()
            {
                // The flag comes before the join; otherwise the join would last until the slow
                // download had finished.
                stop = true;
                thread.join();
            }
        } joiner{stopFirst, runner};
        QVERIFY(firstRunning.tryAcquire(1, 30000));
        QCOMPARE(firstThreads.load(), 4);
        QCOMPARE(vokhttp::freeConnectionUnits(), 2);

        // Runs the second download again under different budgets and hands out the worker count of
        // its last report.
        auto runSecond = [&](int* threads) {
            DownloadTask b(server.url("/fast").toStdString(), m_out.toStdString(), quickOptions(8),
                           [&](const vokhttp::Progress& p) { *threads = p.threads; });
            return b.run();
        };
        int secondThreads = 0;
        QVERIFY(runSecond(&secondThreads));
        // Eight connections were asked for, but only the two free units could be had.
        QCOMPARE(secondThreads, 2);

        // Asking for more than is left does not block or fail: it gives what there is, and the
        // return value says how much must be given back.
        const int rest = vokhttp::takeConnectionUnits(100);
        QCOMPARE(rest, 2);
        QFile::remove(m_out);
        QVERIFY(runSecond(&secondThreads));
        // No unit is free now, yet the download runs with one worker, so an exhausted budget slows
        // a download but does not stop it.
        QCOMPARE(secondThreads, 1);
        vokhttp::returnConnectionUnits(rest);

        vokhttp::returnConnectionUnits(held);
    }

    // Qt Test runs the slots in the order of their declaration, so this follows the budget test.
    // That test's first download still held its units at its last check and was only joined on
    // leaving, so the full count can be seen no earlier than here.
    void workersReturnTheirUnits() { QCOMPARE(vokhttp::freeConnectionUnits(), 96); }

    void backoffGrowsToTheCap()
    {
        // Lowest and highest delay for attempts 1 to 5. The base doubles from 400 ms: 400, 800,
        // 1600, then 3200, which the cap cuts to 3000. Up to a quarter is added on top, after the
        // cap, so 400 reaches 500 and 3000 reaches 3750.
        const QList<QPair<int, int>> bounds = {{400, 500}, {800, 1000}, {1600, 2000}, {3000, 3750}, {3000, 3750}};
        for (int a = 1; a <= 5; ++a) {
            // The added part varies from call to call, so one sample per attempt would prove
            // little.
            for (int i = 0; i < 50; ++i) {
                const int d = vokhttp::backoffDelay(a, 3000);
                QVERIFY2(d >= bounds[a - 1].first && d <= bounds[a - 1].second, qPrintable(QString::number(d)));
            }
        }
    }

private:
    // Created once with the test object and removed with it, so the tests share the folder and
    // init() has to clear the output file.
    QTemporaryDir m_dir;
    QString m_out;
};

QTEST_GUILESS_MAIN(DownloadTaskTest)
#include "tst_downloadtask.moc"
