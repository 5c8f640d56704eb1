#include "accounts/MsErrors.h"
#include "accounts/MsTiming.h"
#include "accounts/MsTransport.h"

#include "TestHttpServer.h"

#include <QTest>

using ms::HttpReply;

class MsTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ms::Timing timing;
        timing.requestTimeoutMs = 400;
        ms::setTiming(timing);
    }

    void cleanupTestCase() { ms::resetTiming(); }

    void errorStatusKeepsStatusAndBody()
    {
        TestHttpServer server;
        const QByteArray body = R"({"error":"invalid_request","error_description":"bad"})";
        server.setBody("/token", body, 400);
        const HttpReply reply = ms::httpRequest("POST", server.url("/token"), "a=b",
                                                "application/x-www-form-urlencoded", {});
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.body, body);
        QCOMPARE(reply.error, QString("HTTP 400"));
    }

    void successHasNoError()
    {
        TestHttpServer server;
        server.setBody("/ok", "{\"a\":1}");
        const HttpReply reply = ms::httpRequest("GET", server.url("/ok"), {}, {}, {});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("{\"a\":1}"));
        QVERIFY(reply.error.isEmpty());
        QCOMPARE(server.requests().first().method, QByteArray("GET"));
    }

    void stalledReplyTimesOut()
    {
        TestHttpServer server;
        TestHttpServer::Route route;
        route.body = "{\"never\":true}";
        route.stallMs = 10 * 60 * 1000;
        server.setRoute("/slow", route);
        const HttpReply reply = ms::httpRequest("POST", server.url("/slow"), "x", "text/plain", {});
        QCOMPARE(reply.error, QString("连接超时"));
    }

    void lowerCaseGetSendsPost()
    {
        TestHttpServer server;
        server.setBody("/m", "{}");
        ms::httpRequest("get", server.url("/m"), "payload", "text/plain", {});
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().body, QByteArray("payload"));
    }

    void headersGoOutInOrderWithoutContentType()
    {
        TestHttpServer server;
        server.setBody("/h", "{}");
        const ms::HeaderList headers = {{"X-First", "1"}, {"X-Second", "2"}, {"X-Third", "3"}};
        // Requests without a content type are the bodiless GETs of the chain.
        ms::httpRequest("GET", server.url("/h"), QByteArray(), QByteArray(), headers);
        const TestHttpServer::Request request = server.requests().first();
        QVERIFY(!request.headers.contains("content-type"));
        QStringList ours;
        for (const auto& header : request.headerList) {
            if (header.first.startsWith("X-"))
                ours << QString::fromLatin1(header.first);
        }
        QCOMPARE(ours, QStringList({"X-First", "X-Second", "X-Third"}));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("VarnLauncher/1.0 (Qt)"));
    }

    void xboxHeadersInOrder()
    {
        TestHttpServer server;
        server.setBody("/x", "{}");
        ms::httpRequest("POST", server.url("/x"), "{}", "application/json", ms::xblHeaders());
        const TestHttpServer::Request request = server.requests().first();
        int accept = -1;
        int contract = -1;
        for (int i = 0; i < request.headerList.size(); ++i) {
            if (request.headerList[i] == qMakePair(QByteArray("Accept"), QByteArray("application/json")))
                accept = i;
            if (request.headerList[i] == qMakePair(QByteArray("x-xbl-contract-version"), QByteArray("1")))
                contract = i;
        }
        QVERIFY(accept >= 0);
        QVERIFY(contract > accept);
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    }

    void plainHttpToOtherHostsIsRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain http") << "http://login.example.invalid/token";
        QTest::newRow("ftp") << "ftp://127.0.0.1/token";
        QTest::newRow("not a url") << "::::";
    }

    void plainHttpToOtherHostsIsRefused()
    {
        QFETCH(QString, url);
        const HttpReply reply = ms::httpRequest("POST", url, "refresh_token=secret", "text/plain", {});
        QCOMPARE(reply.status, 0);
        QVERIFY2(reply.error.startsWith("登录请求只发往 https 地址，已拒绝"), qPrintable(reply.error));
        QVERIFY(!reply.error.contains("secret"));
    }

    void redirectToAnotherPortIsNotFollowed()
    {
        TestHttpServer server;
        TestHttpServer other;
        other.setBody("/catch", "{}");
        TestHttpServer::Route route;
        route.redirectTo = other.url("/catch").toLatin1();
        server.setRoute("/moved", route);
        const HttpReply reply = ms::httpRequest("GET", server.url("/moved"), {}, {},
                                                {{"Authorization", "Bearer secret"}});
        QCOMPARE(other.requestCount("/catch"), 0);
        QVERIFY(!reply.error.isEmpty());
    }

    void redirectWithinTheOriginIsFollowed()
    {
        TestHttpServer server;
        server.setBody("/new", "{\"here\":1}");
        TestHttpServer::Route route;
        route.redirectTo = server.url("/new").toLatin1();
        server.setRoute("/old", route);
        const HttpReply reply = ms::httpRequest("GET", server.url("/old"), {}, {}, {});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("{\"here\":1}"));
    }

    void formEncodeKeepsOrderAndEncodesFully()
    {
        const QByteArray body = ms::formEncode({{"scope", "XboxLive.signin offline_access"},
                                                {"client_id", "a+b&c=d"},
                                                {"名", "值"}});
        QCOMPARE(body, QByteArray("scope=XboxLive.signin%20offline_access&client_id=a%2Bb%26c%3Dd&"
                                  "%E5%90%8D=%E5%80%BC"));
        QCOMPARE(ms::formEncode({}), QByteArray());
    }

    void jsonObjectOfBadText()
    {
        QVERIFY(ms::jsonObject("not json").isEmpty());
        QVERIFY(ms::jsonObject("[1,2]").isEmpty());
        QCOMPARE(ms::jsonObject("{\"a\":\"b\"}").value("a").toString(), QString("b"));
    }

    void friendlyError_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        const QString noXbox = ms::friendlyError("2148916233");
        const QString family = ms::friendlyError("2148916238");
        QVERIFY(noXbox.contains("Xbox"));
        QVERIFY(family.contains("家庭"));
        QTest::newRow("no xbox profile") << "XErr 2148916233" << noXbox;
        QTest::newRow("minor") << "2148916238" << family;
        QTest::newRow("region") << "2148916235" << "当前地区暂时用不了 Xbox Live，换个网络环境再试。";
        QTest::newRow("banned") << "2148916227" << "这个账号被 Xbox Live 停用了。";
        QTest::newRow("client id") << "AADSTS700016: Application not found" << "登录用的客户端 ID 不被微软认可，换一个再试。";
        QTest::newRow("unauthorized") << "unauthorized_client" << "登录用的客户端 ID 不被微软认可，换一个再试。";
        QTest::newRow("grant") << "AADSTS70000: grant expired" << "授权已过期，重新走一遍登录就好。";
        QTest::newRow("invalid_grant") << "invalid_grant" << "授权已过期，重新走一遍登录就好。";
        QTest::newRow("expired code") << "expired_token" << "这串代码过期了，重新点一次登录拿个新代码。";
        QTest::newRow("declined") << "authorization_declined" << "你在网页上点了拒绝，这次登录取消了。";
        QTest::newRow("a bare status") << "HTTP 503" << "服务器出错，请稍后再试（HTTP 503）";
        QTest::newRow("case matters") << "EXPIRED_TOKEN" << "EXPIRED_TOKEN";
        QTest::newRow("empty") << "" << "连不上微软的认证服务器，检查网络后重试。";
        QTest::newRow("first row wins") << "2148916227 expired_token" << "这个账号被 Xbox Live 停用了。";
    }

    void friendlyError()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(ms::friendlyError(raw), expected);
    }

    void clientIdRule_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("kind"); // 0 usable, 1 missing, 2 malformed
        QTest::newRow("guid") << "0123abcd-4567-89ef-ABCD-0123456789ab" << 0;
        QTest::newRow("guid with blanks") << "  0123abcd-4567-89ef-abcd-0123456789ab\n" << 0;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("blank") << "   " << 1;
        QTest::newRow("no dashes") << "0123abcd456789efabcd0123456789ab" << 2;
        QTest::newRow("not hex") << "0123abcg-4567-89ef-abcd-0123456789ab" << 2;
        QTest::newRow("braces") << "{0123abcd-4567-89ef-abcd-0123456789ab}" << 2;
        QTest::newRow("too long") << "0123abcd-4567-89ef-abcd-0123456789abc" << 2;
    }

    void clientIdRule()
    {
        QFETCH(QString, id);
        QFETCH(int, kind);
        const QString problem = ms::clientIdProblem(id);
        if (kind == 0)
            QVERIFY(problem.isEmpty());
        else if (kind == 1)
            QVERIFY(problem.startsWith("还没有设置微软客户端 ID。"));
        else
            QCOMPARE(problem, QString("微软客户端 ID 格式不对，应为 8-4-4-4-12 的十六进制。"));
    }

    // Without a client id the text walks the player through registering one.
    void missingClientIdIsExplainedStepByStep()
    {
        const QString text = ms::clientIdProblem(QString());
        QVERIFY(text.contains("https://entra.microsoft.com"));
        for (const char* step : {"\n1. ", "\n2. ", "\n3. ", "\n4. ", "\n5. "})
            QVERIFY2(text.contains(QString::fromUtf8(step)), step);
        QVERIFY(text.contains(QStringLiteral("允许公共客户端流")));
        QVERIFY(text.contains(QStringLiteral("XboxLive.signin")));
        QVERIFY(text.contains(QStringLiteral("「设置 → 微软客户端 ID」")));
    }

    // The build option's value, empty unless the builder registered an application.
    void defaultClientIdIsTheBuildOption()
    {
        const QString configured = QStringLiteral(VARN_EXPECTED_CLIENT_ID);
        QCOMPARE(ms::defaultClientId(), configured);
        if (!configured.isEmpty())
            QVERIFY(ms::clientIdProblem(configured).isEmpty());
    }
};

QTEST_GUILESS_MAIN(MsTransportTest)
#include "tst_ms_transport.moc"
