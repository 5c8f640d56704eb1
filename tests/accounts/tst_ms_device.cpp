/*
 * Drives the Microsoft device-code sign-in against a local fake server and checks the waits
 * between polls, the error texts, the requests sent and the page offered to the user. The polling
 * tests follow one path: queue the fake's replies, get a code from requestDeviceCode, hand it to
 * pollDeviceToken and inspect the profile that comes back. init() installs a simulated clock that
 * moves only when the poll plans a wait, so fifteen minutes of polling pass at once. The fake, the
 * clock, the recorded waits and the cancel flag are shared by the tests and set anew before each
 * row.
 */
#include "accounts/MsDeviceCode.h"
#include "accounts/MsErrors.h"
#include "accounts/MsTiming.h"
#include "app/Endpoints.h"

#include "FakeMsServices.h"

#include <QTest>

#include <atomic>

using Fake = FakeMsServices;

// Both types have to be known to the meta-type system before they can be table columns and be read
// back with QFETCH.
Q_DECLARE_METATYPE(Fake::Reply)
Q_DECLARE_METATYPE(QList<Fake::Reply>)

namespace {

// Has to pass the client ID check, or requestDeviceCode would stop before sending anything, as it
// does for "my-app" below.
const char kClientId[] = "0123abcd-4567-89ef-abcd-0123456789ab";
const char kRowTen[] = "连不上微软的认证服务器，检查网络后重试。";
const char kTooLate[] = "等了十五分钟还没等到授权，代码已经作废，重新登录一次吧。";

// Builds a device-code reply with just the two codes. `extra` must be empty or start with a comma,
// since it is pasted in before the closing brace: `,"interval":2` gives a valid object with three
// fields. No page address is included, so the rows built on this fall back to the link of the
// endpoint table.
QByteArray deviceReply(const QByteArray& extra)
{
    return QByteArray(R"({"user_code":"FAKE-C0DE","device_code":"device-code-7f3a91")") + extra + "}";
}

// The status can be set apart from the error word because an error must also be recognised in a
// 200 reply.
Fake::Reply tokenError(const char* error, int status = 400)
{
    return Fake::json(status, QByteArray(R"({"error":")") + error + "\"}");
}

// "5×4,10" for 5,5,5,5,10: long pending runs stay readable.
QString describe(const QList<int>& waits)
{
    QStringList parts;
    // The header has no step: i jumps to j, the end of the run. j moves at least once because
    // waits[i] equals itself, so the loop ends, and an empty list gives an empty string.
    for (int i = 0; i < waits.size();) {
        int j = i;
        while (j < waits.size() && waits[j] == waits[i])
            ++j;
        // Runs of up to three stay written out, so 5,5,5 remains "5,5,5" and the fourth equal wait
        // turns it into "5×4". Expected strings in the table must follow the same rule.
        if (j - i > 3) {
            parts << QStringLiteral("%1×%2").arg(waits[i]).arg(j - i);
        } else {
            for (int k = i; k < j; ++k)
                parts << QString::number(waits[k]);
        }
        i = j;
    }
    return parts.join(',');
}

} // namespace

class MsDeviceTest : public QObject
{
    Q_OBJECT

private:
    // Must stay above m_fake, whose initializer takes this server: members are built in the order
    // they are declared.
    TestHttpServer m_server;
    Fake m_fake{m_server};
    // Planned waits in seconds, in the order the poll announced them.
    QList<int> m_waits;
    // The simulated time in milliseconds, read by the poll through timing.nowMs.
    qint64 m_clock = 0;
    // Passed to the poll by address, so a change made while the poll runs is seen by it.
    std::atomic<bool> m_cancel{false};
    bool m_cancelInFirstWait = false;

private slots:
    void init()
    {
        m_fake.reset();
        m_waits.clear();
        m_clock = 1'700'000'000'000;
        m_cancel = false;
        m_cancelInFirstWait = false;
        // Waits take no real time: the clock moves by the planned length of each wait.
        ms::Timing timing;
        // Bounds the rows whose reply stalls: each costs about half a second of real time.
        timing.requestTimeoutMs = 500;
        timing.pollStepMs = 0;
        timing.nowMs = [this] { return m_clock; };
        timing.onPlannedWait = [this](int seconds) {
            m_waits << seconds;
            // Without this step the deadline would never be reached, and a row that only gets
            // pending replies would poll forever.
            m_clock += qint64(seconds) * 1000;
            // Raises the flag from inside the wait, the one moment a test can't reach from outside
            // while the poll blocks it.
            if (m_cancelInFirstWait)
                m_cancel = true;
        };
        ms::setTiming(timing);
    }

    // The timing is global and its lambdas capture this object, so they are taken out before it
    // goes away.
    void cleanupTestCase() { ms::resetTiming(); }

    // The expected waits follow from three rules: a wait comes before the first request, the
    // interval is at least 5 seconds, and the lifetime is at most 900. A row with a single pending
    // reply relies on the fake giving it again for each further poll.
    void poll_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QList<Fake::Reply>>("tokens");
        QTest::addColumn<QString>("waits");
        QTest::addColumn<QString>("outcome"); // "ok" or the error text

        const QByteArray normal = deviceReply(R"(,"interval":5,"expires_in":900)");
        const Fake::Reply granted = Fake::json(200, Fake::defaultBody(Fake::Token));
        const Fake::Reply pending = tokenError("authorization_pending");
        const Fake::Reply slowDown = tokenError("slow_down");

        QTest::newRow("granted at once") << normal << QList<Fake::Reply>{granted} << "5" << "ok";
        QTest::newRow("pending ×2") << normal << QList<Fake::Reply>{pending, pending, granted} << "5,5,5" << "ok";
        // Each slow_down adds 5 seconds to the interval for the rest of the poll: 5, then 10, then
        // 15.
        QTest::newRow("slow_down ×2") << normal << QList<Fake::Reply>{slowDown, slowDown, granted} << "5,10,15"
                                      << "ok";
        QTest::newRow("interval 2") << deviceReply(R"(,"interval":2)") << QList<Fake::Reply>{granted} << "5" << "ok";
        QTest::newRow("no interval") << deviceReply("") << QList<Fake::Reply>{granted} << "5" << "ok";
        QTest::newRow("interval 7") << deviceReply(R"(,"interval":7)") << QList<Fake::Reply>{pending, granted}
                                    << "7,7" << "ok";
        // 180 waits of 5 seconds use up exactly 900. The code counts as expired only once the
        // deadline has passed, hence one more wait of 1 second.
        QTest::newRow("no expires_in → 900") << deviceReply(R"(,"interval":5)") << QList<Fake::Reply>{pending}
                                             << "5×180,1" << kTooLate;
        QTest::newRow("expires_in 1800 → 900") << deviceReply(R"(,"expires_in":1800)") << QList<Fake::Reply>{pending}
                                               << "5×180,1" << kTooLate;
        // After 5 + 5 seconds 2 are left, and the last wait is cut to those 2 plus 1, which takes
        // the clock to 13, just past the deadline of 12.
        QTest::newRow("expires_in 12") << deviceReply(R"(,"expires_in":12)") << QList<Fake::Reply>{pending}
                                       << "5,5,3" << kTooLate;
        // The interval is cut to the time left plus one, 900 + 1, so a huge value can't hold the
        // poll beyond the lifetime.
        QTest::newRow("absurd interval") << deviceReply(R"(,"interval":100000000)") << QList<Fake::Reply>{pending}
                                         << "901" << kTooLate;
        QTest::newRow("declined") << normal << QList<Fake::Reply>{tokenError("authorization_declined")} << "5"
                                  << "你在网页上点了拒绝，这次登录取消了。";
        // The error field decides even when the HTTP status reports success.
        QTest::newRow("declined in a 200 reply") << normal << QList<Fake::Reply>{tokenError("authorization_declined", 200)}
                                                 << "5" << "你在网页上点了拒绝，这次登录取消了。";
        QTest::newRow("expired_token") << normal << QList<Fake::Reply>{pending, tokenError("expired_token")} << "5,5"
                                       << "这串代码过期了，重新点一次登录拿个新代码。";
        // The AADSTS number in the description selects the text, although the error word itself is
        // unknown.
        QTest::newRow("description wins")
            << normal
            << QList<Fake::Reply>{Fake::json(400, R"({"error":"bad","error_description":"AADSTS700016: no app"})")}
            << "5" << "登录用的客户端 ID 不被微软认可，换一个再试。";
        QTest::newRow("200 without tokens") << normal << QList<Fake::Reply>{Fake::json(200, "{}")} << "5" << kRowTen;
        // Without JSON to read, the text is built from the HTTP status. The same kind of failure
        // while asking for the code gives kRowTen instead, see "server error" below.
        QTest::newRow("error status without json") << normal << QList<Fake::Reply>{Fake::json(502, "<html>")} << "5"
                                                   << "服务器出错，请稍后再试（HTTP 502）";
        Fake::Reply stalled = Fake::json(200, "{}");
        stalled.stall = true;
        QTest::newRow("token request never ends") << normal << QList<Fake::Reply>{stalled} << "5" << "连接超时";
    }

    void poll()
    {
        QFETCH(QByteArray, device);
        QFETCH(QList<Fake::Reply>, tokens);
        QFETCH(QString, waits);
        QFETCH(QString, outcome);
        m_fake.setReply(Fake::DeviceCode, Fake::json(200, device));
        m_fake.setReplies(Fake::Token, tokens);

        const ms::DeviceCode code = ms::requestDeviceCode(kClientId);
        QVERIFY2(code.ok, qPrintable(code.error));
        const ms::Profile profile = ms::pollDeviceToken(kClientId, code, &m_cancel);
        const QString result = profile.ok ? QStringLiteral("ok") : profile.error;
        // Logged ahead of the checks, so a failing row still shows its waits and result.
        qInfo().noquote() << QTest::currentDataTag() << "→ waits" << describe(m_waits) << "→" << result;

        QCOMPARE(describe(m_waits), waits);
        QCOMPARE(result, outcome);
        if (profile.ok) {
            QCOMPARE(profile.name, QString(Fake::kProfileName));
            QCOMPARE(profile.refreshToken, QString(Fake::kMsRefreshToken));
            // The account chain behind the token reply starts once on success and not at all on
            // failure, so an error must end the sign-in before the user-auth request.
            QCOMPARE(m_fake.requests(Fake::UserAuth).size(), 1);
        } else {
            QCOMPARE(m_fake.count(Fake::UserAuth), 0);
        }
    }

    // Checks the record by itself. The lifetime is kept as sent, 1800 included; the limit of 900
    // seen in poll_data() is applied later, by the poll.
    void deviceCodeRecord_data()
    {
        QTest::addColumn<Fake::Reply>("reply");
        QTest::addColumn<QString>("error"); // empty: a usable code
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<QString>("page");
        // A leading slash marks a path on the fake server, which the test turns into a full
        // address.
        const QString link = "/link";
        QTest::newRow("full") << Fake::json(200, Fake::defaultBody(Fake::DeviceCode)) << "" << 5 << 900
                              << "https://www.microsoft.com/link";
        QTest::newRow("interval 2") << Fake::json(200, deviceReply(R"(,"interval":2)")) << "" << 5 << 900 << link;
        QTest::newRow("no interval, no lifetime") << Fake::json(200, deviceReply("")) << "" << 5 << 900 << link;
        QTest::newRow("lifetime as it comes") << Fake::json(200, deviceReply(R"(,"expires_in":1800)")) << "" << 5
                                              << 1800 << link;
        QTest::newRow("address not a string") << Fake::json(200, deviceReply(R"(,"verification_uri":5)")) << "" << 5
                                              << 900 << link;
        QTest::newRow("200 with error") << Fake::json(200, deviceReply(R"(,"error":"expired_token")"))
                                        << "这串代码过期了，重新点一次登录拿个新代码。" << 5 << 900 << "";
        QTest::newRow("no user code") << Fake::json(200, R"({"device_code":"d"})")
                                      << "微软没返回可用的登录代码，稍后再试。" << 5 << 900 << "";
        QTest::newRow("refused client")
            << Fake::json(400, R"({"error":"unauthorized_client","error_description":"AADSTS700016: not found"})")
            << "登录用的客户端 ID 不被微软认可，换一个再试。" << 5 << 900 << "";
        QTest::newRow("server error") << Fake::json(503, "busy") << kRowTen << 5 << 900 << "";
        Fake::Reply stalled = Fake::json(200, "{}");
        stalled.stall = true;
        QTest::newRow("time-out") << stalled << kRowTen << 5 << 900 << "";
        // The string is opened and never closed, so only the size limit can end this reply, not
        // the end of the JSON.
        Fake::Reply endless = Fake::json(200, "{\"user_code\":\"");
        endless.endless = true;
        QTest::newRow("endless") << endless << "来自 127.0.0.1 的回复超过 1.0 MB，已中止" << 5 << 900 << "";
    }

    void deviceCodeRecord()
    {
        QFETCH(Fake::Reply, reply);
        QFETCH(QString, error);
        QFETCH(int, interval);
        QFETCH(int, expiresIn);
        QFETCH(QString, page);
        m_fake.setReply(Fake::DeviceCode, reply);
        const ms::DeviceCode code = ms::requestDeviceCode(kClientId);
        QCOMPARE(code.error, error);
        QCOMPARE(code.ok, error.isEmpty());
        // Failing rows stop here, so the interval, lifetime and page in their table lines are only
        // fillers.
        if (!code.ok)
            return;
        QCOMPARE(code.interval, interval);
        QCOMPARE(code.expiresIn, expiresIn);
        if (page.startsWith('/'))
            QCOMPARE(code.verificationUri, m_server.url(page));
        else
            QCOMPARE(code.verificationUri, page);
        // The space between the scopes must travel as %20; the comparison covers the whole body,
        // field order included.
        QCOMPARE(m_fake.requests(Fake::DeviceCode).first().body,
                 QByteArray("client_id=") + kClientId + "&scope=XboxLive.signin%20offline_access");
    }

    void failedCodeSendsNoPoll()
    {
        m_fake.setReply(Fake::DeviceCode, Fake::json(400, R"({"error":"invalid_client"})"));
        const ms::DeviceCode code = ms::requestDeviceCode(kClientId);
        // A failed code may be passed on without a check: the poll returns its error at once, with
        // no wait and no request. A null cancel flag is accepted too.
        const ms::Profile profile = ms::pollDeviceToken(kClientId, code, nullptr);
        QCOMPARE(profile.error, QString("invalid_client"));
        QCOMPARE(m_fake.count(Fake::Token), 0);
        QVERIFY(m_waits.isEmpty());
    }

    void unusableClientIdSendsNothing_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::newRow("empty") << "";
        QTest::newRow("malformed") << "my-app";
    }

    void unusableClientIdSendsNothing()
    {
        QFETCH(QString, clientId);
        const ms::DeviceCode code = ms::requestDeviceCode(clientId);
        QVERIFY(!code.ok);
        // Compared with the function's own answer, so this holds the two together without fixing
        // the wording.
        QCOMPARE(code.error, ms::clientIdProblem(clientId));
        QVERIFY(m_fake.allRequests().isEmpty());
    }

    void pollSendsTheCodeField()
    {
        const ms::DeviceCode code = ms::requestDeviceCode(kClientId);
        QVERIFY(ms::pollDeviceToken(kClientId, code, nullptr).ok);
        const QByteArray body = m_fake.requests(Fake::Token).first().body;
        QCOMPARE(body, QByteArray("grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&code=") +
                           Fake::kDeviceCode + "&client_id=" + kClientId);
        // The grant type ends in device_code but is followed by "&", so only a wrongly named field
        // could match here.
        QVERIFY(!body.contains("device_code="));
    }

    void cancelDuringTheFirstWait()
    {
        m_cancelInFirstWait = true;
        const ms::DeviceCode code = ms::requestDeviceCode(kClientId);
        const ms::Profile profile = ms::pollDeviceToken(kClientId, code, &m_cancel);
        QCOMPARE(profile.error, QString("已取消"));
        // The flag has to be checked between the end of the wait and the request, or one token
        // request would still go out.
        QCOMPARE(m_fake.count(Fake::Token), 0);
    }

    void cancelWhileTheTokensAreGranted()
    {
        // The flag goes up while the token request is being answered with a grant. The poll must
        // look at it again after the reply: one token request is made, yet the account chain
        // doesn't start.
        m_fake.setBeforeReply(Fake::Token, [this] { m_cancel = true; });
        const ms::DeviceCode code = ms::requestDeviceCode(kClientId);
        const ms::Profile profile = ms::pollDeviceToken(kClientId, code, &m_cancel);
        QCOMPARE(profile.error, QString("已取消"));
        QCOMPARE(m_fake.count(Fake::Token), 1);
        QCOMPARE(m_fake.count(Fake::UserAuth), 0);
    }

    void cancelIsSeenWithinOneStep()
    {
        // Real steps, cut short: the flag set from the test's thread ends a wait of 5 steps early.
        ms::Timing timing = ms::timing();
        timing.pollStepMs = 20;
        // Clearing both hooks puts the real clock and real waits back for this test; the request
        // timeout of init() stays, and init() restores the rest.
        timing.nowMs = nullptr;
        timing.onPlannedWait = nullptr;
        ms::setTiming(timing);
        m_fake.setReply(Fake::Token, tokenError("authorization_pending"));
        m_fake.setBeforeReply(Fake::Token, [this] { m_cancel = true; });
        const ms::DeviceCode code = ms::requestDeviceCode(kClientId);
        const ms::Profile profile = ms::pollDeviceToken(kClientId, code, &m_cancel);
        QCOMPARE(profile.error, QString("已取消"));
        QCOMPARE(m_fake.count(Fake::Token), 1);
    }

    // A given address is used only if it is https on a known host; otherwise the table's link
    // takes its place. The code is added to the short link unless that already has a query, and
    // the login.live.com page is left as it is.
    void verificationPage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected"); // "<link>" stands for the short-link page of the table
        QTest::newRow("short link") << "AB CD" << "https://www.microsoft.com/link"
                                    << "https://www.microsoft.com/link?code=AB%20CD";
        QTest::newRow("short link with query") << "ABCD" << "https://www.microsoft.com/link?otc=1"
                                               << "https://www.microsoft.com/link?otc=1";
        // Host names ignore case and come out in lower case, while the path keeps its own.
        QTest::newRow("short link, upper case") << "ABCD" << "https://WWW.Microsoft.com/LINK"
                                                << "https://www.microsoft.com/LINK?code=ABCD";
        QTest::newRow("login.live.com") << "ABCD" << "https://login.live.com/oauth20_remoteconnect.srf"
                                        << "https://login.live.com/oauth20_remoteconnect.srf";
        QTest::newRow("plain http") << "ABCD" << "http://www.microsoft.com/link" << "<link>?code=ABCD";
        QTest::newRow("lookalike host") << "ABCD" << "https://www.microsoft.com.evil.test/link"
                                        << "<link>?code=ABCD";
        // Everything before the @ is user info; the host here is evil.test.
        QTest::newRow("user info") << "ABCD" << "https://www.microsoft.com@evil.test/" << "<link>?code=ABCD";
        QTest::newRow("script") << "ABCD" << "javascript:alert(1)" << "<link>?code=ABCD";
        QTest::newRow("empty") << "ABCD" << "" << "<link>?code=ABCD";
        QTest::newRow("the table's own page") << "ABCD" << "<link>" << "<link>?code=ABCD";
    }

    void verificationPage()
    {
        QFETCH(QString, code);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        // The fake server's address comes from the running server, so the marker is replaced here
        // and not in the table.
        const QString link = m_server.url("/link");
        given.replace("<link>", link);
        expected.replace("<link>", link);
        QCOMPARE(ms::verificationPage(code, given), expected);
    }

    void verificationPageWithTheRealTable()
    {
        Endpoints::setBase("msDeviceLink", "https://www.microsoft.com/link");
        const QString page = ms::verificationPage("XY-1", "https://evil.test/link");
        // Put back before the comparison, because a failing QCOMPARE leaves the function and later
        // tests would get the real page.
        Endpoints::setBase("msDeviceLink", m_server.url("/link"));
        QCOMPARE(page, QString("https://www.microsoft.com/link?code=XY-1"));
    }
};

// No widget is used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(MsDeviceTest)
#include "tst_ms_device.moc"
