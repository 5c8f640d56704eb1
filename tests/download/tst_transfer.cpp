// The transfer layer on its own: header parsing, which bodies reach the file,
// the slow check.
#include "download/FileIo.h"
#include "download/Transfer.h"

#include "TestHttpServer.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

using vokhttp::TransferContext;

namespace {

// An output file of `size` zero bytes, opened for the transfer.
struct ZeroFile
{
    // The path is stored first because both the open call here and contents() read it. The resize
    // gives the file its full length before any transfer starts, so a byte that a test finds
    // nonzero later must have come from a write.
    explicit ZeroFile(const QString& path, qint64 size)
    {
        file.path = path.toStdString();
        file.fd = vokhttp::fileio::openReadWrite(file.path);
        vokhttp::fileio::resize(file.fd, size);
    }
    ~ZeroFile() { vokhttp::fileio::close(file.fd); }
    // Reads through a second handle opened by path, so the transfer's descriptor and its position
    // are left alone. It can therefore be called while file.fd is still open.
    QByteArray contents() const
    {
        QFile f(QString::fromStdString(file.path));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    vokhttp::OutputFile file;
};

// Hands one header line to the callback the way libcurl does: a mutable buffer, a size of 1, the
// length as count, and the context as user pointer. The copy is needed because the callback takes
// a non-const pointer.
void feedHeader(TransferContext& ctx, const char* line)
{
    QByteArray copy(line);
    vokhttp::onHeader(copy.data(), 1, size_t(copy.size()), &ctx);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. Tests share only libcurl's global state: each
// builds its own TransferContext.
class TransferTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test. libcurl's global setup has to be done before any
    // transfer, and doing it here keeps it on one thread.
    void initTestCase() { curl_global_init(CURL_GLOBAL_ALL); }

    // In the expected columns, -1 means that no usable number was seen, and an empty acceptRanges
    // means that byte ranges were not offered.
    void headerFields_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QString>("acceptRanges");
        QTest::addColumn<qint64>("contentLength");
        QTest::addColumn<qint64>("rangeTotal");

        QTest::newRow("plain") << QByteArrayList{"HTTP/1.1 200 OK\r\n", "Content-Length: 1234\r\n",
                                                 "Accept-Ranges: bytes\r\n"}
                               << "bytes" << qint64(1234) << qint64(-1);
        // Neither the field name nor its value depends on case: the value is stored in lower case.
        QTest::newRow("capital BYTES") << QByteArrayList{"HTTP/1.1 200 OK\r\n", "ACCEPT-RANGES: BYTES\r\n"}
                                       << "bytes" << qint64(-1) << qint64(-1);
        QTest::newRow("ranges none") << QByteArrayList{"HTTP/1.1 200 OK\r\n", "Accept-Ranges: none\r\n"}
                                     << "" << qint64(-1) << qint64(-1);
        // A 416 answer has no range to name, yet the total after the slash still counts, so 1234
        // is expected.
        QTest::newRow("unknown part") << QByteArrayList{"HTTP/1.1 416 x\r\n", "Content-Range: bytes */1234\r\n"}
                                      << "" << qint64(-1) << qint64(1234);
        // The reverse case: the range is known but the total is "*", so rangeTotal stays -1 while
        // Content-Length is still taken.
        QTest::newRow("unknown total") << QByteArrayList{"HTTP/1.1 206 x\r\n", "Content-Range: bytes 0-0/*\r\n",
                                                         "Content-Length: 1\r\n"}
                                       << "" << qint64(1) << qint64(-1);
        // The unreadable second value does not wipe out the first, so 12 remains.
        QTest::newRow("malformed length") << QByteArrayList{"HTTP/1.1 200 OK\r\n", "Content-Length: 12\r\n",
                                                            "Content-Length: abc\r\n"}
                                          << "" << qint64(12) << qint64(-1);
        // Blanks before the number are skipped and reading stops at the first non-digit, so
        // "77xyz" gives 77.
        QTest::newRow("leading blanks") << QByteArrayList{"HTTP/1.1 200 OK\r\n", "content-length:    77xyz\r\n"}
                                        << "" << qint64(77) << qint64(-1);
        // A redirect's fields never stand in for the final response.
        QTest::newRow("after redirect")
            << QByteArrayList{"HTTP/1.1 302 Found\r\n", "Content-Length: 50\r\n", "Accept-Ranges: bytes\r\n",
                              "Content-Range: bytes 0-9/99\r\n", "\r\n", "HTTP/1.1 200 OK\r\n"}
            << "" << qint64(-1) << qint64(-1);
    }

    void headerFields()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, acceptRanges);
        QFETCH(qint64, contentLength);
        QFETCH(qint64, rangeTotal);
        TransferContext ctx;
        ctx.resetAttempt(0);
        for (const QByteArray& line : lines)
            feedHeader(ctx, line.constData());
        QCOMPARE(QString::fromStdString(ctx.acceptRanges), acceptRanges);
        QCOMPARE(qint64(ctx.contentLength), contentLength);
        QCOMPARE(qint64(ctx.rangeTotal), rangeTotal);
    }

    // Asks for a single byte to learn the size of the whole file: Content-Length is 1, the length
    // of the part, while the total of 5000 comes from Content-Range. No output file is set in the
    // context.
    void probeRangeZero()
    {
        TestHttpServer server;
        server.setBody("/f", testPayload(5000));
        TransferContext ctx;
        ctx.resetAttempt(0);
        vokhttp::transfer(server.url("/f").toStdString(), "0-0", ctx, vokhttp::Options(), false, false);
        QCOMPARE(ctx.curlCode, 0);
        // QCOMPARE wants the same type on both sides, hence the L suffix here and the qint64 casts
        // below.
        QCOMPARE(ctx.httpStatus, 206L);
        QCOMPARE(qint64(ctx.rangeTotal), qint64(5000));
        QCOMPARE(qint64(ctx.contentLength), qint64(1));
        QCOMPARE(server.requests().value(0).headers.value("user-agent"), QByteArray("VokDL/2.0"));
    }

    void rangedBodyLandsAtItsOffset()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(400000);
        server.setBody("/f", payload);
        QTemporaryDir dir;
        ZeroFile out(dir.filePath("out"), payload.size());
        TransferContext ctx;
        ctx.file = &out.file;
        // The offset given here is the place in the file where the body starts. The two bounds
        // that follow are inclusive, so 300000 to 399999 makes 100000 bytes.
        ctx.resetAttempt(300000);
        ctx.expectFirst = 300000;
        ctx.expectLast = 399999;
        vokhttp::transfer(server.url("/f").toStdString(), "300000-399999", ctx, vokhttp::Options(), false, false);
        QCOMPARE(ctx.curlCode, 0);
        QVERIFY(ctx.writeOk);
        QCOMPARE(qint64(ctx.written), qint64(100000));
        const QByteArray written = out.contents();
        QCOMPARE(written.mid(300000), payload.mid(300000));
        // The part ahead of the range must still be zero, which shows that nothing was written
        // from offset 0.
        QCOMPARE(written.left(300000), QByteArray(300000, '\0'));
    }

    // Error pages and answers to another range than the one asked for never reach the file.
    void unwantedBodiesAreRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<QByteArray>("range");
        QTest::newRow("404 page") << 404 << QByteArray() << QByteArray();
        QTest::newRow("503 page") << 503 << QByteArray() << QByteArray("0-99");
        QTest::newRow("whole file for a range") << 200 << QByteArray() << QByteArray("0-99");
        // Writing this body would put bytes 0-99 of the resource at offset 100.
        QTest::newRow("wrong offset") << 206 << QByteArray("bytes 0-99/1000") << QByteArray("100-199");
        // The start matches but the end is 149 instead of 199, so checking the first byte alone
        // would let this one through.
        QTest::newRow("short range") << 206 << QByteArray("bytes 100-149/1000") << QByteArray("100-199");
    }

    void unwantedBodiesAreRefused()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(QByteArray, range);
        TestHttpServer server;
        TestHttpServer::Route route;
        route.status = status;
        // The filler is nonzero, so even one byte that reached the zero-filled file would show in
        // the last comparison.
        route.body = QByteArray(100, 'x');
        route.ignoreRange = true;
        if (!contentRange.isEmpty())
            route.headers.append(qMakePair(QByteArray("Content-Range"), contentRange));
        server.setRoute("/f", route);

        QTemporaryDir dir;
        ZeroFile out(dir.filePath("out"), 1000);
        TransferContext ctx;
        ctx.file = &out.file;
        ctx.resetAttempt(0);
        if (!range.isEmpty()) {
            const QList<QByteArray> bounds = range.split('-');
            // A range such as "100-199" gives a file offset and first byte of 100 and a last byte
            // of 199. Rows without a range keep offset 0 and set no expected bounds.
            ctx.resetAttempt(bounds[0].toLongLong());
            ctx.expectFirst = bounds[0].toLongLong();
            ctx.expectLast = bounds[1].toLongLong();
        }
        vokhttp::transfer(server.url("/f").toStdString(), range.toStdString(), ctx, vokhttp::Options(), false, false);
        QVERIFY(ctx.bodyRefused);
        QCOMPARE(qint64(ctx.written), qint64(0));
        // The status is still recorded when the body is refused, so a caller can tell a 404 from a
        // 503.
        QCOMPARE(ctx.httpStatus, long(status));
        QCOMPARE(out.contents(), QByteArray(1000, '\0'));
    }

    void slowCheckAbortsAndKeepsBytes()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(200000);
        TestHttpServer::Route route;
        route.body = payload;
        // At 2000 bytes a second the 200000 bytes would take about 100 seconds. The rate is well
        // under the 8192 set as minimum below, so the check must end the transfer soon after the
        // 300 ms grace.
        route.bytesPerSecond = 2000;
        server.setRoute("/f", route);

        QTemporaryDir dir;
        ZeroFile out(dir.filePath("out"), payload.size());
        TransferContext ctx;
        ctx.file = &out.file;
        ctx.resetAttempt(0);
        ctx.slowCheck = true;
        ctx.minSpeed = 8192;
        ctx.graceMs = 300;
        ctx.startMs = vokhttp::steadyMs();
        vokhttp::transfer(server.url("/f").toStdString(), std::string(), ctx, vokhttp::Options(), false, false);
        QVERIFY(ctx.slowHit);
        // libcurl reports this code when the write callback does not accept the data it was given,
        // so the slow check shows up as a write error and slowHit tells it apart from a real one.
        QCOMPARE(ctx.curlCode, int(CURLE_WRITE_ERROR));
        QVERIFY(ctx.written > 0);
        QVERIFY(ctx.written < payload.size());
        // What arrived before the abort is a correct prefix of the payload, so those bytes can be
        // kept.
        QCOMPARE(out.contents().left(int(ctx.written)), payload.left(int(ctx.written)));
    }

    void cancelFlagEndsTransfer()
    {
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = testPayload(100000);
        route.bytesPerSecond = 20000;
        server.setRoute("/f", route);
        QTemporaryDir dir;
        ZeroFile out(dir.filePath("out"), 100000);
        // Already set before the transfer starts, so not one byte may be written. The context
        // holds only a pointer to it, so the flag has to outlive the transfer.
        std::atomic<bool> cancel{true};
        TransferContext ctx;
        ctx.file = &out.file;
        ctx.cancelFlag = &cancel;
        ctx.resetAttempt(0);
        vokhttp::transfer(server.url("/f").toStdString(), std::string(), ctx, vokhttp::Options(), false, false);
        // Ended by the write callback or, between chunks, by the transfer-info callback.
        QVERIFY(ctx.curlCode == CURLE_WRITE_ERROR || ctx.curlCode == CURLE_ABORTED_BY_CALLBACK);
        QCOMPARE(qint64(ctx.written), qint64(0));
    }

    void diskWriteFailure_data()
    {
        QTest::addColumn<QString>("device"); // empty: a closed descriptor
        QTest::addColumn<QString>("error");
        QTest::newRow("closed file") << QString() << QStringLiteral("disk write failed");
        // Every write to this device fails with "no space left".
        QTest::newRow("full disk") << QStringLiteral("/dev/full") << QStringLiteral("disk full");
    }

    void diskWriteFailure()
    {
        QFETCH(QString, device);
        QFETCH(QString, error);
        if (!device.isEmpty() && !QFile::exists(device))
            QSKIP("no such device here");
        TestHttpServer server;
        server.setBody("/f", testPayload(1000));
        vokhttp::OutputFile out;
        // A descriptor of -1 makes every write fail with a bad descriptor error, which gives the
        // general message, while the device gives the one for a full disk.
        out.fd = device.isEmpty() ? -1 : ::open(QFile::encodeName(device).constData(), O_WRONLY | O_CLOEXEC);
        TransferContext ctx;
        ctx.file = &out;
        ctx.resetAttempt(0);
        vokhttp::transfer(server.url("/f").toStdString(), std::string(), ctx, vokhttp::Options(), false, false);
        if (out.fd >= 0)
            ::close(out.fd);
        QVERIFY(!ctx.writeOk);
        QCOMPARE(QString::fromStdString(ctx.writeError), error);
    }

    // Addresses come from downloaded files: nothing but http and https is
    // spoken, so no other protocol reaches a local file or a raw port.
    void otherSchemesAreRefused_data()
    {
        QTest::addColumn<QString>("url");
        // %1 is replaced by the port of a local listener, which would notice any attempt to
        // connect.
        QTest::newRow("gopher") << QStringLiteral("gopher://127.0.0.1:%1/_PING");
        QTest::newRow("dict") << QStringLiteral("dict://127.0.0.1:%1/info");
        QTest::newRow("telnet") << QStringLiteral("telnet://127.0.0.1:%1");
        QTest::newRow("redirect to gopher") << QStringLiteral("redirect:gopher://127.0.0.1:%1/_PING");
        QTest::newRow("redirect to file") << QStringLiteral("redirect:file:///etc/passwd");
    }

    void otherSchemesAreRefused()
    {
        QFETCH(QString, url);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        // The file address has no placeholder, and QString::arg would print a warning for it.
        if (url.contains(QLatin1String("%1")))
            url = url.arg(listener.serverPort());
        TestHttpServer server;
        if (url.startsWith(QLatin1String("redirect:"))) {
            TestHttpServer::Route route;
            // "redirect:" is 9 characters long; the rest is the target. The first request is then
            // plain http, which is allowed, so the refusal has to happen when the redirect is
            // followed.
            route.redirectTo = url.mid(9).toUtf8();
            server.setRoute("/f", route);
            url = server.url("/f");
        }
        QTemporaryFile file;
        QVERIFY(file.open());
        vokhttp::OutputFile out;
        // The descriptor is borrowed: the temporary file owns it and closes it, so it is not
        // closed here.
        out.fd = int(file.handle());
        TransferContext ctx;
        ctx.file = &out;
        ctx.resetAttempt(0);
        vokhttp::transfer(url.toStdString(), std::string(), ctx, vokhttp::Options(), false, false);
        QCOMPARE(ctx.curlCode, int(CURLE_UNSUPPORTED_PROTOCOL));
        QCOMPARE(qint64(ctx.written), qint64(0));
        // Not even a connection reached the port.
        QVERIFY(!listener.waitForNewConnection(0));
    }
};

// Supplies a main() with a QCoreApplication and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TransferTest)
#include "tst_transfer.moc"
