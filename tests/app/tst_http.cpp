/*
 * Runs the blocking calls httpGet and httpPost against local test servers and checks both the
 * returned HttpResult and what the server received. A test sets up a route or handler, makes the
 * call, then compares the outcome with the server's request log, which shows retries, headers and
 * redirects that the result alone cannot. Most tests share m_server, whose log is emptied after
 * each test or row; those that need fresh counts or a second origin create their own. The test
 * that announces the application's quit has to run last, because requests made after it fail.
 */
#include "app/Http.h"

#include "TestHttpServer.h"

#include <QNetworkAccessManager>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

#include <atomic>

namespace {

// Short enough to keep the suite quick, long enough for a loaded CI machine.
constexpr int kTimeoutMs = 5000;
// For tests that wait for a time-out to happen, where the full limit would be spent on every
// attempt.
constexpr int kShortTimeoutMs = 300;
// Far above any body these tests send.
constexpr qint64 kLimit = qint64(1) << 20;

// Looks at the first request for the path only. An empty result can mean no such request, no such
// header or an empty value, so tests that need a header to be absent use sawHeader instead.
// Callers pass the names in lower case.
QByteArray headerOf(const TestHttpServer& server, const QByteArray& path, const QByteArray& name)
{
    for (const TestHttpServer::Request& request : server.requests()) {
        if (request.path == path)
            return request.headers.value(name);
    }
    return QByteArray();
}

// Goes through every request for the path, since one that carries the header is enough to break a
// test of absence. It also returns false when the path was never requested, so a check on its own
// does not prove that a request arrived.
bool sawHeader(const TestHttpServer& server, const QByteArray& path, const QByteArray& name)
{
    for (const TestHttpServer::Request& request : server.requests()) {
        if (request.path == path && request.headers.contains(name))
            return true;
    }
    return false;
}

} // namespace

class HttpTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row too, so counts and "first request" lookups start from
    // an empty log every time.
    void cleanup() { m_server.clearRequests(); }

    void statusDecidesOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("200") << 200 << true << QString();
        QTest::newRow("203") << 203 << true << QString();
        QTest::newRow("400") << 400 << false << QString("HTTP 400");
        QTest::newRow("404") << 404 << false << QString("HTTP 404");
        QTest::newRow("500") << 500 << false << QString("HTTP 500");
    }

    void statusDecidesOutcome()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        m_server.setBody("/status", "answer body", status);

        const HttpResult result = httpGet(m_server.url("/status"), kTimeoutMs, 0, kLimit);

        QCOMPARE(result.ok, ok);
        QCOMPARE(result.status, status);
        QCOMPARE(result.error, error);
        // The server sends the same body with every status; on a failure the caller gets none of
        // it, only the error text.
        QCOMPARE(result.body, ok ? QByteArray("answer body") : QByteArray());
    }

    void retriesRepeatFailedAttempts_data()
    {
        QTest::addColumn<int>("failFirst");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The retries number counts extra attempts: 2 allows three requests in all, and 0 allows
        // one. At -1 nothing is sent, which leaves a failed result with status 0 and no error
        // text, so an empty error does not imply success.
        QTest::newRow("negative retries: no attempt") << 0 << -1 << 0 << false << 0 << QString();
        QTest::newRow("no retries: one attempt") << 1 << 0 << 1 << false << 503 << QString("HTTP 503");
        QTest::newRow("success stops retrying") << 0 << 2 << 1 << true << 200 << QString();
        QTest::newRow("second attempt succeeds") << 1 << 2 << 2 << true << 200 << QString();
        QTest::newRow("third attempt succeeds") << 2 << 2 << 3 << true << 200 << QString();
        QTest::newRow("all attempts fail") << 5 << 2 << 3 << false << 503 << QString("HTTP 503");
    }

    void retriesRepeatFailedAttempts()
    {
        QFETCH(int, failFirst);
        QFETCH(int, retries);
        QFETCH(int, sent);
        QFETCH(bool, ok);
        QFETCH(int, status);
        QFETCH(QString, error);
        // A server per row makes both the failure countdown and the request count start at zero.
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = "catalogue";
        route.failFirst = failFirst;
        server.setRoute("/flaky", route);

        const HttpResult result = httpGet(server.url("/flaky"), kTimeoutMs, retries, kLimit);

        QCOMPARE(server.requestCount("/flaky"), sent);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.status, status);
        QCOMPARE(result.body, ok ? QByteArray("catalogue") : QByteArray());
        QCOMPARE(result.error, error);
    }

    // Both rows need far longer than the 300 ms limit: the first waits 60 s before its body, and
    // the second would take 500 s to send 200000 bytes at 400 per second.
    void timeOutCoversWholeAttempt_data()
    {
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<int>("bytesPerSecond");
        QTest::newRow("body never starts") << 60000 << 0;
        QTest::newRow("body trickles") << 0 << 400;
    }

    // Data that keeps moving slowly never trips the manager's stall limit;
    // the per-attempt time-out must still end the request.
    void timeOutCoversWholeAttempt()
    {
        QFETCH(int, stallMs);
        QFETCH(int, bytesPerSecond);
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = testPayload(200000);
        route.stallMs = stallMs;
        route.bytesPerSecond = bytesPerSecond;
        server.setRoute("/slow", route);

        const HttpResult result = httpGet(server.url("/slow"), kShortTimeoutMs, 1, kLimit);

        QVERIFY(!result.ok);
        QVERIFY(result.body.isEmpty());
        // This is Qt's text for an aborted reply, so the request was ended on the client's side
        // and not by an error of the server.
        QCOMPARE(result.error, QString("Operation canceled"));
        // One retry is allowed and a time-out counts as a failed attempt, so the server sees two
        // requests.
        QCOMPARE(server.requestCount("/slow"), 2);
    }

    void attemptAfterTimeOutCanSucceed()
    {
        TestHttpServer server;
        // Atomic because the handler may run on another thread than the test, which reads the
        // count at the end.
        std::atomic<int> calls{0};
        server.setHandler("/once-slow", [&calls](const TestHttpServer::Request&) {
            TestHttpServer::Route route;
            route.body = "late but fine";
            // Only the first call stalls. The second attempt gets its own 300 ms, so time used up
            // by the first must not be charged to it.
            if (++calls == 1)
                route.stallMs = 60000;
            return route;
        });

        const HttpResult result = httpGet(server.url("/once-slow"), kShortTimeoutMs, 1, kLimit);

        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.body, QByteArray("late but fine"));
        QCOMPARE(calls.load(), 2);
    }

    void connectionFailureHasNoStatus()
    {
        quint16 closedPort = 0;
        {
            // The server lives only in this block: its port was free to bind a moment ago and has
            // no listener once the block ends. A fixed number could belong to some other program.
            TestHttpServer gone;
            closedPort = gone.port();
        }
        const HttpResult result =
            httpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)), kTimeoutMs, 0, kLimit);

        QVERIFY(!result.ok);
        QCOMPARE(result.status, 0);
        QVERIFY(!result.error.isEmpty());
        // Error texts that start with HTTP are kept for replies with a status, so callers can tell
        // a refused connection from a server's answer.
        QVERIFY(!result.error.startsWith("HTTP"));
    }

    void droppedBodyIsAFailure()
    {
        TestHttpServer::Route route;
        route.body = testPayload(100000);
        // The connection closes after 1000 of 100000 bytes. The status may already have arrived by
        // then, so success must depend on the complete body, and the part received is not handed
        // out.
        route.dropAfterBytes = 1000;
        m_server.setRoute("/dropped", route);

        const HttpResult result = httpGet(m_server.url("/dropped"), kTimeoutMs, 0, kLimit);

        QVERIFY(!result.ok);
        QVERIFY(result.body.isEmpty());
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!result.error.startsWith("HTTP"));
    }

    void replyLimit_data()
    {
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<bool>("announceHuge"); // a Content-Length of 1 TiB before a short body
        QTest::addColumn<bool>("post");
        QTest::addColumn<bool>("ok");
        // The calls below pass a limit of 4096, and the limit is inclusive: 4096 bytes pass and
        // 4097 fail.
        QTest::newRow("body at the limit") << 4096 << false << false << false << true;
        QTest::newRow("one byte over") << 4097 << false << false << false << false;
        // The 100 bytes of body would fit, so only the announced length can cause the refusal,
        // before the body is counted.
        QTest::newRow("announced far over") << 100 << false << true << false << false;
        QTest::newRow("endless GET") << 10 << true << false << false << false;
        QTest::newRow("endless POST") << 10 << true << false << true << false;
    }

    // A reply that passes the caller's limit ends the call at once, without
    // retries, naming the host; an endless one costs no more than the limit.
    void replyLimit()
    {
        QFETCH(int, bodySize);
        QFETCH(bool, endless);
        QFETCH(bool, announceHuge);
        QFETCH(bool, post);
        QFETCH(bool, ok);
        TestHttpServer::Route route;
        route.body = QByteArray(bodySize, 'a');
        route.endless = endless;
        if (announceHuge)
            route.contentLength = qint64(1) << 40;
        // A path of its own per row: a request the network layer repeats late never counts for the next row.
        const QByteArray path = "/big/" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
        m_server.setRoute(path, route);
        const QUrl url = m_server.url(QString::fromLatin1(path));

        const HttpResult result =
            post ? httpPost(url, "{}", "application/json", kTimeoutMs, 2, 4096) : httpGet(url, kTimeoutMs, 2, 4096);

        QCOMPARE(result.ok, ok);
        // One attempt of ours (three had it been retried); Qt itself may repeat a GET cut short once.
        const int sent = m_server.requestCount(path);
        QVERIFY2(sent >= 1 && sent < 3, qPrintable(QString::number(sent)));
        if (ok) {
            QCOMPARE(result.body.size(), bodySize);
            return;
        }
        QVERIFY(result.body.isEmpty());
        // The text names the host without port or path, and the limit of 4096 bytes is shown as
        // 4096 / 1024 = 4.0 KB.
        QCOMPARE(result.error, QStringLiteral("来自 127.0.0.1 的回复超过 4.0 KB，已中止"));
    }

    void requestsCarryDefaultHeaders()
    {
        m_server.setBody("/plain", "x");

        QVERIFY(httpGet(m_server.url("/plain"), kTimeoutMs, 0, kLimit).ok);

        QCOMPARE(headerOf(m_server, "/plain", "user-agent"), QByteArray("VarnLauncher/1.0 (Qt)"));
        QVERIFY(!sawHeader(m_server, "/plain", "authorization"));
    }

    void postSendsBodyAndContentType_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // The body holds non-ASCII text, so any conversion of the bytes on the way would show in
        // the echoed reply.
        QTest::newRow("json") << QByteArray("{\"q\":\"你好\"}") << QByteArray("application/json");
        QTest::newRow("empty body") << QByteArray() << QByteArray("application/x-www-form-urlencoded");
    }

    void postSendsBodyAndContentType()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        m_server.setHandler("/echo", [](const TestHttpServer::Request& request) {
            TestHttpServer::Route route;
            // The prefix makes the reply non-empty even for the empty body, so that row still
            // proves the handler answered.
            route.body = "got:" + request.body;
            return route;
        });

        const HttpResult result = httpPost(m_server.url("/echo"), body, contentType, kTimeoutMs, 0, kLimit);

        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.body, "got:" + body);
        // The log was emptied after the previous row, so entry 0 is this request. If none arrived,
        // value(0) gives a default one and the comparisons fail without an out-of-range access.
        const TestHttpServer::Request sent = m_server.requests().value(0);
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.headers.value("content-type"), contentType);
        QCOMPARE(sent.headers.value("user-agent"), QByteArray("VarnLauncher/1.0 (Qt)"));
    }

    void tokenTravelsOnlyWithItsRequest()
    {
        m_server.setBody("/private", "secret data");
        m_server.setBody("/public", "open data");

        // The spaces and the newline around the token must be trimmed; a line break inside a
        // header value would corrupt the request.
        QVERIFY(httpGet(m_server.url("/private"), kTimeoutMs, 0, kLimit, "  tok-123 \n").ok);
        // Runs on the same thread as the call before, so it would show a token left behind on that
        // thread's network manager. The next call repeats the check from a pool thread.
        QVERIFY(httpGet(m_server.url("/public"), kTimeoutMs, 0, kLimit).ok);
        const HttpResult onPool =
            QtConcurrent::run([this] { return httpGet(m_server.url("/public"), kTimeoutMs, 0, kLimit); }).result();
        QVERIFY(onPool.ok);

        QCOMPARE(headerOf(m_server, "/private", "authorization"), QByteArray("Bearer tok-123"));
        // Makes the header check below meaningful: both public requests did arrive, and neither
        // carried the token.
        QCOMPARE(m_server.requestCount("/public"), 2);
        QVERIFY(!sawHeader(m_server, "/public", "authorization"));
    }

    void postCarriesToken()
    {
        m_server.setBody("/translate", "ok");

        QVERIFY(httpPost(m_server.url("/translate"), "{}", "application/json", kTimeoutMs, 0, kLimit, "key").ok);

        QCOMPARE(headerOf(m_server, "/translate", "authorization"), QByteArray("Bearer key"));
    }

    void redirectWithinOriginKeepsToken()
    {
        TestHttpServer::Route hop;
        // The target is on the same server, so scheme, host and port all match and the token may
        // follow the redirect.
        hop.redirectTo = m_server.url("/target").toUtf8();
        m_server.setRoute("/hop", hop);
        m_server.setBody("/target", "arrived");

        const HttpResult result = httpGet(m_server.url("/hop"), kTimeoutMs, 0, kLimit, "tok");

        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.body, QByteArray("arrived"));
        QCOMPARE(headerOf(m_server, "/target", "authorization"), QByteArray("Bearer tok"));
    }

    void redirectToOtherOriginIsFollowedOnlyWithoutToken()
    {
        // Both servers run on the local host and differ only in port, which is enough to make this
        // another origin.
        TestHttpServer other;
        other.setBody("/elsewhere", "foreign");
        TestHttpServer::Route hop;
        hop.redirectTo = other.url("/elsewhere").toUtf8();
        m_server.setRoute("/away", hop);

        const HttpResult withToken = httpGet(m_server.url("/away"), kTimeoutMs, 0, kLimit, "tok");

        QVERIFY(!withToken.ok);
        QVERIFY(withToken.body.isEmpty());
        // The redirect has to be stopped before the other server is contacted at all; dropping the
        // header and going on would not pass.
        QCOMPARE(other.requestCount("/elsewhere"), 0);

        // The same redirect without a token is followed, which shows that the token caused the
        // refusal above and not the change of origin itself.
        const HttpResult anonymous = httpGet(m_server.url("/away"), kTimeoutMs, 0, kLimit);

        QVERIFY2(anonymous.ok, qPrintable(anonymous.error));
        QCOMPARE(anonymous.body, QByteArray("foreign"));
        QCOMPARE(other.requestCount("/elsewhere"), 1);
        QVERIFY(!sawHeader(other, "/elsewhere", "authorization"));
    }

    void tokenIsNeverSentOverPlainHttpToOtherHosts()
    {
        // Names under .invalid never resolve, so nothing can leak even if the rule fails. A lookup
        // error could also give status 0, which is why the error text is checked as well.
        const HttpResult result =
            httpGet(QUrl("http://translate.example.invalid/v1?key=abc"), kTimeoutMs, 2, kLimit, "tok");

        QVERIFY(!result.ok);
        QCOMPARE(result.status, 0);
        QVERIFY(result.error.contains("translate.example.invalid"));
        // The query string may hold a key, so the message names the host but not the rest of the
        // URL.
        QVERIFY(!result.error.contains("abc"));
    }

    void credentialRule_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        // Over https any host may receive the token. Plain http is accepted for loopback only, and
        // a private network address does not count as loopback.
        QTest::newRow("https") << QUrl("https://api.example.com/x") << true;
        QTest::newRow("loopback v4") << QUrl("http://127.0.0.1:8080/x") << true;
        QTest::newRow("loopback v6") << QUrl("http://[::1]:8080/x") << true;
        // Host names compare without regard to case; QUrl already turns the host into lower case
        // when it parses the address.
        QTest::newRow("localhost") << QUrl("http://LocalHost/x") << true;
        QTest::newRow("plain http") << QUrl("http://api.example.com/x") << false;
        QTest::newRow("lan address") << QUrl("http://192.168.1.10/x") << false;
        // A loopback host is not enough by itself: the scheme must also be http or https.
        QTest::newRow("other scheme") << QUrl("ftp://127.0.0.1/x") << false;
    }

    void credentialRule()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QCOMPARE(mayCarryCredential(url), allowed);
    }

    void workerThreadsUseTheirOwnManagers()
    {
        m_server.setBody("/w", "worker");
        QThreadPool pool;
        // Six tasks on at most three threads force some thread to run more than one, which tests
        // that a manager is reused and not made per request.
        pool.setMaxThreadCount(3);

        struct Outcome
        {
            HttpResult result;
            bool managerOnOwnThread = false;
            bool managerKept = false;
            QNetworkAccessManager* manager = nullptr;
        };
        QList<QFuture<Outcome>> futures;
        for (int i = 0; i < 6; ++i) {
            futures << QtConcurrent::run(&pool, [this] {
                Outcome outcome;
                // Fetched before the request and compared again after it, so a manager replaced
                // during the call would be noticed. The thread check has to run here, inside the
                // task, where currentThread() is the worker.
                outcome.manager = threadNetworkManager();
                outcome.result = httpGet(m_server.url("/w"), kTimeoutMs, 0, kLimit);
                outcome.managerOnOwnThread = outcome.manager->thread() == QThread::currentThread();
                outcome.managerKept = threadNetworkManager() == outcome.manager;
                return outcome;
            });
        }

        QSet<QNetworkAccessManager*> managers;
        for (QFuture<Outcome>& future : futures) {
            const Outcome outcome = future.result();
            QVERIFY2(outcome.result.ok, qPrintable(outcome.result.error));
            QCOMPARE(outcome.result.body, QByteArray("worker"));
            QVERIFY(outcome.managerOnOwnThread);
            QVERIFY(outcome.managerKept);
            // Only the addresses are collected. The managers belong to the worker threads and are
            // not used from this one.
            managers.insert(outcome.manager);
        }
        // The test's own thread must have a manager that no worker was given, as a
        // QNetworkAccessManager may be used only from the thread it lives in.
        QVERIFY(!managers.contains(threadNetworkManager()));
        QVERIFY(managers.size() <= 3);
        QCOMPARE(m_server.requestCount("/w"), 6);
    }

    // Kept last: once the application has quit, every later request ends at once.
    void applicationQuitEndsRequestsOnWorkerThreads()
    {
        TestHttpServer::Route silent;
        silent.body = "held back";
        // The stall and the time-out are both 60 s, so a call that ends within the 20 s allowed
        // below was ended by the quit signal.
        silent.stallMs = 60000;
        m_server.setRoute("/silent", silent);
        constexpr int kLongTimeoutMs = 60000;

        QFuture<HttpResult> running =
            QtConcurrent::run([this] { return httpGet(m_server.url("/silent"), kLongTimeoutMs, 2, kLimit); });
        // Waits until the request is at the server. Announcing the quit earlier would test a
        // request that had not started, which is the later case below.
        QTRY_COMPARE(m_server.requestCount("/silent"), 1);

        // Sends the signal by name because aboutToQuit is private to QCoreApplication and cannot
        // be emitted from here. The application itself keeps running, so the test can go on to
        // check the effects.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QTRY_VERIFY_WITH_TIMEOUT(running.isFinished(), 20000);
        QVERIFY(!running.result().ok);
        QCOMPARE(running.result().error, QString("Operation canceled"));
        QCOMPARE(m_server.requestCount("/silent"), 1); // no second attempt after the quit

        m_server.setBody("/later", "never fetched");
        // A call started after the quit must fail without contacting the server, although two
        // retries are allowed. It runs on a pool thread, like the one that was cut off.
        const HttpResult later =
            QtConcurrent::run([this] { return httpGet(m_server.url("/later"), kLongTimeoutMs, 2, kLimit); }).result();
        QVERIFY(!later.ok);
        QCOMPARE(m_server.requestCount("/later"), 0);
    }

private:
    // Lives as long as the test object, so its address stays the same for all tests. Tests use
    // their own paths on it, since cleanup() asks only for the log to be cleared, not the routes.
    TestHttpServer m_server;
};

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
