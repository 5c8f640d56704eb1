/*
 * Runs the speed probe and the mirror ranking against a local HTTP server whose routes differ in
 * throttling, status, range support and redirects. init() publishes three routes of known speed
 * and puts the probe's clock under the test's control, so cache expiry is reached by adding to
 * m_now instead of waiting. rankMirrors() is judged by the order it returns and by the requests
 * the server counted, probe::measure() by its raw results. Clock and cache are set through free
 * functions and outlive a test, so cleanup() has to reset both.
 */
#include "download/MirrorProbe.h"

#include "TestHttpServer.h"

#include <QDateTime>
#include <QTest>

// Needed for the Route column in measurementRules_data(). The macro specialises a Qt template and
// therefore has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(TestHttpServer::Route)

namespace {

constexpr int kTimeMs = 5000;
// Bytes wanted per URL. The bodies meant to succeed have 65536 bytes or more, so the budget ends
// before the file does.
constexpr qint64 kBudget = 20000;

TestHttpServer::Route throttled(int bytesPerSecond)
{
    TestHttpServer::Route route;
    route.body = testPayload(65536);
    route.bytesPerSecond = bytesPerSecond;
    return route;
}

} // namespace

class MirrorProbeTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_now = QDateTime::currentMSecsSinceEpoch();
        // The lambda reads m_now at each call, so a later change to the member moves the probe's
        // time without setting the clock again.
        probe::setClock([this] { return m_now; });
        // The three routes share one host, and a speed remembered from an earlier test would
        // suppress the requests this one counts.
        probe::clearCache();
        // Unthrottled, 10 kB every 50 ms, 2.5 kB every 50 ms: the budget takes about 0, 50 and 350 ms.
        m_server.setRoute("/fast", throttled(0));
        m_server.setRoute("/medium", throttled(200000));
        m_server.setRoute("/slow", throttled(50000));
        // The server lives as long as the test object, so its request log would otherwise carry
        // over from test to test.
        m_server.clearRequests();
    }

    void cleanup()
    {
        // An empty function replaces the lambda, which holds a pointer to this object.
        probe::setClock({});
        probe::clearCache();
    }

    void ranksBySpeedWithFailuresLast()
    {
        // The input order differs from the expected one at three of four places, so returning the
        // candidates unsorted cannot pass.
        const QList<QUrl> ranked = rankMirrors({url("/slow"), url("/missing"), url("/fast"), url("/medium")},
                                               kTimeMs, kBudget);

        QCOMPARE(ranked, (QList<QUrl>{url("/fast"), url("/medium"), url("/slow"), url("/missing")}));
    }

    void secondRankingInsideCacheTimeMakesNoRequest()
    {
        const QList<QUrl> candidates = {url("/slow"), url("/fast")};
        QCOMPARE(rankMirrors(candidates, kTimeMs, kBudget).size(), 2);
        m_server.clearRequests();
        m_now += 10000;

        const QList<QUrl> again = rankMirrors(candidates, kTimeMs, kBudget);

        QVERIFY(m_server.requests().isEmpty());
        // Both sit on one host, so they share its remembered speed: either order is right.
        QCOMPARE(QSet<QUrl>(again.begin(), again.end()), QSet<QUrl>(candidates.begin(), candidates.end()));
    }

    void failedHostStaysLastWhileRemembered()
    {
        // Results are remembered per host, so the failing URL gets a host name of its own. Its
        // failure can then expire while the speed shared by /slow and /fast stays valid.
        const QUrl missing(QStringLiteral("http://LOCALHOST:%1/missing").arg(m_server.port()));
        const QList<QUrl> candidates = {missing, url("/slow"), url("/fast")};
        QCOMPARE(rankMirrors(candidates, kTimeMs, kBudget).last(), missing);
        m_server.clearRequests();

        m_now += 60000;
        const QList<QUrl> remembered = rankMirrors(candidates, kTimeMs, kBudget);
        QVERIFY(m_server.requests().isEmpty());
        QCOMPARE(remembered.last(), missing);

        // Now 60000 + 31000 = 91000 ms have passed: beyond the 90000 ms a failure is kept, well
        // inside the 300000 ms of a success. Hence one request for /missing and none for the other
        // two.
        m_now += 31000;
        QCOMPARE(rankMirrors(candidates, kTimeMs, kBudget).last(), missing);
        QCOMPARE(m_server.requestCount("/missing"), 1);
        QCOMPARE(m_server.requestCount("/fast") + m_server.requestCount("/slow"), 0);
    }

    // The rows sit one millisecond apart around each limit, which makes the limit itself still
    // fresh: 300000 ms gives no request, 300001 ms gives one.
    void cacheFreshness_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("requests");
        QTest::newRow("success, within five minutes") << true << qint64(300000) << 0;
        QTest::newRow("success, after five minutes") << true << qint64(300001) << 1;
        QTest::newRow("failure, within ninety seconds") << false << qint64(90000) << 0;
        QTest::newRow("failure, after ninety seconds") << false << qint64(90001) << 1;
    }

    void cacheFreshness()
    {
        QFETCH(bool, ok);
        QFETCH(qint64, elapsedMs);
        QFETCH(int, requests);
        // Seeds the cache without touching the server, so each request counted below comes from
        // the ranking.
        probe::storeResults(url("/fast"), 5000, ok);
        m_now += elapsedMs;

        // A URL remembered as failed stays in the list; failure affects its rank, not its
        // presence.
        QCOMPARE(rankMirrors({url("/fast")}, kTimeMs, kBudget), QList<QUrl>{url("/fast")});

        QCOMPARE(m_server.requestCount("/fast"), requests);
    }

    void measurementRules_data()
    {
        QTest::addColumn<TestHttpServer::Route>("route");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("minBytes");
        QTest::addColumn<qint64>("maxBytes");

        TestHttpServer::Route ranged;
        ranged.body = testPayload(65536);
        QTest::newRow("ranged answer") << ranged << true << 206 << kBudget << kBudget;

        TestHttpServer::Route shortFile;
        shortFile.body = testPayload(10000);
        // The file ends at 10000 of 20000 bytes. Too small a sample counts as a failure although
        // the status is a good 206.
        QTest::newRow("too few bytes") << shortFile << false << 206 << qint64(10000) << qint64(10000);

        // Throttled so that without the budget stop the whole file would take ten seconds.
        TestHttpServer::Route streaming;
        streaming.body = testPayload(4 * 1024 * 1024);
        streaming.ignoreRange = true;
        streaming.bytesPerSecond = 400000;
        QTest::newRow("range ignored, stopped at budget")
            << streaming << true << 200 << kBudget << qint64(streaming.body.size() - 1);

        TestHttpServer::Route missing;
        missing.status = 404;
        missing.body = testPayload(30000);
        QTest::newRow("not found") << missing << false << 404 << qint64(0) << qint64(30000);

        TestHttpServer::Route moved;
        moved.redirectTo = "/fast";
        QTest::newRow("redirect followed") << moved << true << 206 << kBudget << kBudget;
    }

    void measurementRules()
    {
        QFETCH(TestHttpServer::Route, route);
        QFETCH(bool, ok);
        QFETCH(int, status);
        QFETCH(qint64, minBytes);
        QFETCH(qint64, maxBytes);
        m_server.setRoute("/file", route);

        const QList<probe::Result> results = probe::measure({url("/file")}, kTimeMs, kBudget);

        QCOMPARE(results.size(), 1);
        const probe::Result& result = results.first();
        // In the redirect row this asks for the address passed in, not for the target /fast.
        QCOMPARE(result.url, url("/file"));
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.status, status);
        QVERIFY2(result.bytes >= minBytes && result.bytes <= maxBytes, qPrintable(QString::number(result.bytes)));
        QCOMPARE(result.speed > 0, ok);
    }

    void probeAsksForTheBudgetOnly()
    {
        probe::measure({url("/fast")}, kTimeMs, kBudget);

        // value(0) yields an empty Request when nothing was sent, so the comparisons fail instead
        // of reading past the list.
        const TestHttpServer::Request sent = m_server.requests().value(0);
        QCOMPARE(sent.headers.value("user-agent"), QByteArray("VarnLauncher/1.0 (probe)"));
        // Both ends of a byte range are inclusive: 0 to 19999 is exactly 20000 bytes.
        QCOMPARE(sent.headers.value("range"), QByteArray("bytes=0-19999"));
    }

    void eachDistinctUrlMeasuredOnce()
    {
        // The bracket of the IPv6 host is never closed, which makes the QUrl invalid rather than
        // empty.
        const QUrl broken(QStringLiteral("http://[::1"));
        const QList<probe::Result> results =
            probe::measure({url("/fast"), QUrl(), broken, url("/medium"), url("/fast")}, kTimeMs, kBudget);

        // Five entries shrink to two: the empty, the invalid and the repeated URL drop out, and
        // the rest keep the order of first appearance.
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].url, url("/fast"));
        QCOMPARE(results[1].url, url("/medium"));
        QVERIFY(results[0].ok && results[1].ok);
        QCOMPARE(m_server.requestCount("/fast"), 1);
        QVERIFY(probe::measure({}, kTimeMs, kBudget).isEmpty());
        QVERIFY(rankMirrors({}, kTimeMs, kBudget).isEmpty());
    }
private:
    QUrl url(const QString& path) const { return QUrl(m_server.url(path)); }

    TestHttpServer m_server;
    qint64 m_now = 0;
};

QTEST_GUILESS_MAIN(MirrorProbeTest)
#include "tst_mirrorprobe.moc"
