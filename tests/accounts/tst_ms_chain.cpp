#include "accounts/MsChain.h"
#include "accounts/MsErrors.h"
#include "accounts/MsTiming.h"

#include "FakeMsServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using Fake = FakeMsServices;

Q_DECLARE_METATYPE(Fake::Step)

namespace {

const qint64 kNow = 1'800'000'000'000;
const char kClientId[] = "0123abcd-4567-89ef-abcd-0123456789ab";
const char kRowTen[] = "连不上微软的认证服务器，检查网络后重试。";
const char kNoLicence[] = "没查到这个账号的 Minecraft 授权，确认已购买 Java 版或用 Game Pass 领取过。";
const char kTransport[] = "<transport>"; // any network-layer text of a reply that never came

enum Fault { None, Stall, HangUp };

QJsonObject bodyOf(const TestHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QByteArray header(const TestHttpServer::Request& request, const QByteArray& name)
{
    return request.headers.value(name.toLower());
}

} // namespace

class MsChainTest : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    Fake m_fake{m_server};

private slots:
    void init()
    {
        m_fake.reset();
        ms::Timing timing;
        timing.requestTimeoutMs = 500;
        timing.nowMs = [] { return kNow; };
        ms::setTiming(timing);
    }

    void cleanupTestCase() { ms::resetTiming(); }

    void chain_data()
    {
        QTest::addColumn<Fake::Step>("step");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("expected"); // empty: signed in

        const QString noXbox = ms::friendlyError("2148916233");
        const QString family = ms::friendlyError("2148916238");
        const QString region = ms::friendlyError("2148916235");
        const QString banned = ms::friendlyError("2148916227");

        QTest::newRow("success") << Fake::Profile << 200 << Fake::defaultBody(Fake::Profile) << int(None) << "";
        const struct
        {
            const char* code;
            QString text;
        } codes[] = {{"2148916233", noXbox}, {"2148916238", family}, {"2148916235", region}, {"2148916227", banned}};
        for (const auto& c : codes) {
            QTest::addRow("xsts XErr %s number", c.code)
                << Fake::Xsts << 401 << QByteArray(R"({"Identity":"0","XErr":)") + c.code + "}" << int(None) << c.text;
            QTest::addRow("xsts XErr %s string", c.code)
                << Fake::Xsts << 401 << QByteArray(R"({"XErr":")") + c.code + "\"}" << int(None) << c.text;
        }
        QTest::newRow("xsts 200 without token or XErr") << Fake::Xsts << 200 << QByteArray("{}") << int(None) << kRowTen;
        QTest::newRow("xsts XErr of another type") << Fake::Xsts << 401 << QByteArray(R"({"XErr":true})") << int(None)
                                                    << "服务器拒绝了访问（HTTP 401）";
        QTest::newRow("user auth 400") << Fake::UserAuth << 400 << QByteArray("{}") << int(None)
                                       << "微软令牌没被 Xbox Live 接受，重新登录一次。";
        QTest::newRow("user auth empty xui")
            << Fake::UserAuth << 200 << QByteArray(R"({"Token":"t","DisplayClaims":{"xui":[]}})") << int(None)
            << kRowTen;
        QTest::newRow("login 403") << Fake::Login << 403 << QByteArray() << int(None)
                                   << "这个客户端 ID 还没获准使用 Minecraft 服务（新注册的应用要先通过审核），换一个已获准的 ID 再试。";
        QTest::newRow("entitlements empty list") << Fake::Entitlements << 200 << QByteArray(R"({"items":[]})")
                                                 << int(None) << "";
        QTest::newRow("entitlements 404") << Fake::Entitlements << 404 << QByteArray() << int(None) << kNoLicence;
        QTest::newRow("entitlements 503") << Fake::Entitlements << 503 << QByteArray() << int(None) << "服务器出错，请稍后再试（HTTP 503）";
        QTest::newRow("entitlements no answer") << Fake::Entitlements << 200 << QByteArray() << int(HangUp)
                                                << kTransport;
        QTest::newRow("profile 404") << Fake::Profile << 404 << QByteArray() << int(None)
                                     << "这个微软账号还没有 Java 版档案。先到 Minecraft 官网创建玩家档案（或确认已购买 Java 版），再回来登录。";
        QTest::newRow("profile dashed id")
            << Fake::Profile << 200 << QByteArray(R"({"id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","name":"FakeSteve"})")
            << int(None) << "";
        QTest::newRow("profile without name") << Fake::Profile << 200 << QByteArray(R"({"id":"0f1e"})") << int(None)
                                              << kRowTen;

        const struct
        {
            Fake::Step step;
            const char* name;
        } steps[] = {{Fake::UserAuth, "user auth"},
                     {Fake::Xsts, "xsts"},
                     {Fake::Login, "login"},
                     {Fake::Entitlements, "entitlements"},
                     {Fake::Profile, "profile"}};
        for (const auto& s : steps) {
            const bool licence = s.step == Fake::Entitlements;
            QTest::addRow("%s 401", s.name) << s.step << 401 << QByteArray("{}") << int(None)
                                            << (licence ? QString(kNoLicence) : QString("服务器拒绝了访问（HTTP 401）"));
            QTest::addRow("%s 429", s.name) << s.step << 429 << QByteArray("{}") << int(None)
                                            << (licence ? QString(kNoLicence) : QString("请求太频繁，服务器暂时拒绝，请稍后再试（HTTP 429）"));
            QTest::addRow("%s 500", s.name) << s.step << 500 << QByteArray("{}") << int(None) << "服务器出错，请稍后再试（HTTP 500）";
            // The entitlement list is not read, so only the status counts there.
            QTest::addRow("%s malformed json", s.name) << s.step << 200 << QByteArray("{\"Token\": ") << int(None)
                                                       << (licence ? QString() : QString(kRowTen));
            QTest::addRow("%s stall", s.name) << s.step << 200 << QByteArray("{}") << int(Stall) << "连接超时";
        }
    }

    void chain()
    {
        QFETCH(Fake::Step, step);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, fault);
        QFETCH(QString, expected);

        Fake::Reply reply = Fake::json(status, body);
        reply.stall = fault == Stall;
        reply.hangUp = fault == HangUp;
        m_fake.setReply(step, reply);

        const ms::Profile profile = ms::xboxMinecraftLogin(Fake::kMsAccessToken, "refresh-given");
        qInfo().noquote() << QTest::currentDataTag() << "→"
                          << (profile.ok ? profile.name + ' ' + profile.uuid : profile.error);

        if (expected.isEmpty()) {
            QVERIFY2(profile.ok, qPrintable(profile.error));
            QCOMPARE(profile.name, QString(Fake::kProfileName));
            QCOMPARE(profile.uuid, QString(Fake::kProfileId));
            QCOMPARE(profile.refreshToken, QString("refresh-given"));
            QCOMPARE(m_fake.count(Fake::Profile), 1);
            return;
        }
        QVERIFY(!profile.ok);
        if (expected == QLatin1String(kTransport)) {
            QVERIFY(!profile.error.isEmpty());
            QVERIFY(profile.error != QLatin1String(kNoLicence));
            QVERIFY(profile.error != QLatin1String(kRowTen));
        } else {
            QCOMPARE(profile.error, expected);
        }
        // The first failure ends the chain.
        for (int later = step + 1; later < Fake::StepCount; ++later)
            QCOMPARE(m_fake.count(Fake::Step(later)), 0);
    }

    void successCarriesEveryField()
    {
        const ms::Profile profile = ms::xboxMinecraftLogin(Fake::kMsAccessToken, Fake::kMsRefreshToken);
        QVERIFY(profile.ok);
        QVERIFY(profile.error.isEmpty());
        QCOMPARE(profile.accessToken, QString(Fake::kGameToken));
        QCOMPARE(profile.xuid, QString(Fake::kXuid));
        QCOMPARE(profile.refreshToken, QString(Fake::kMsRefreshToken));
        QCOMPARE(profile.expiresAt, kNow + 86400 * 1000 - 60000);
    }

    void expiryFollowsTheLifetime_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<qint64>("expiresAt");
        QTest::newRow("an hour") << QByteArray(R"({"access_token":"a","expires_in":3600})")
                                 << kNow + 3600 * 1000 - 60000;
        QTest::newRow("absent") << QByteArray(R"({"access_token":"a"})") << kNow + 86'340'000;
        QTest::newRow("not a number") << QByteArray(R"({"access_token":"a","expires_in":"60"})")
                                      << kNow + 86'340'000;
    }

    void expiryFollowsTheLifetime()
    {
        QFETCH(QByteArray, login);
        QFETCH(qint64, expiresAt);
        m_fake.setReply(Fake::Login, Fake::json(200, login));
        const ms::Profile profile = ms::xboxMinecraftLogin("a", "r");
        QVERIFY(profile.ok);
        QCOMPARE(profile.expiresAt, expiresAt);
    }

    void requestsCarryWhatTheServicesExpect()
    {
        QVERIFY(ms::xboxMinecraftLogin(Fake::kMsAccessToken, "r").ok);

        const TestHttpServer::Request user = m_fake.requests(Fake::UserAuth).first();
        QCOMPARE(user.method, QByteArray("POST"));
        QCOMPARE(header(user, "Content-Type"), QByteArray("application/json"));
        QVERIFY(!user.body.contains('\n') && !user.body.contains(": "));
        const QJsonObject userBody = bodyOf(user);
        const QJsonObject properties = userBody.value("Properties").toObject();
        QCOMPARE(properties.value("AuthMethod").toString(), QString("RPS"));
        QCOMPARE(properties.value("SiteName").toString(), QString("user.auth.xboxlive.com"));
        QCOMPARE(properties.value("RpsTicket").toString(), QString("d=") + Fake::kMsAccessToken);
        QCOMPARE(userBody.value("RelyingParty").toString(), QString("http://auth.xboxlive.com"));
        QCOMPARE(userBody.value("TokenType").toString(), QString("JWT"));

        const QJsonObject xsts = bodyOf(m_fake.requests(Fake::Xsts).first());
        QCOMPARE(xsts.value("Properties").toObject().value("SandboxId").toString(), QString("RETAIL"));
        QCOMPARE(xsts.value("Properties").toObject().value("UserTokens").toArray(),
                 QJsonArray({QString(Fake::kUserToken)}));
        QCOMPARE(xsts.value("RelyingParty").toString(), QString("rp://api.minecraftservices.com/"));

        const TestHttpServer::Request login = m_fake.requests(Fake::Login).first();
        QCOMPARE(bodyOf(login).value("identityToken").toString(),
                 QString("XBL3.0 x=%1;%2").arg(Fake::kUserHash, Fake::kXstsToken));
        for (Fake::Step step : {Fake::UserAuth, Fake::Xsts, Fake::Login}) {
            const TestHttpServer::Request request = m_fake.requests(step).first();
            QCOMPARE(header(request, "Accept"), QByteArray("application/json"));
            QCOMPARE(header(request, "x-xbl-contract-version"), QByteArray("1"));
            QVERIFY(!request.headers.contains("authorization"));
        }
        for (Fake::Step step : {Fake::Entitlements, Fake::Profile}) {
            const TestHttpServer::Request request = m_fake.requests(step).first();
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(header(request, "Authorization"), QByteArray("Bearer ") + Fake::kGameToken);
            QVERIFY(!request.headers.contains("x-xbl-contract-version"));
            QVERIFY(!request.headers.contains("content-type"));
            QVERIFY(request.body.isEmpty());
        }
    }

    void refreshSendsNothingWithoutInputs_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("refreshToken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank token") << kClientId << "  \t" << "这个账号没有可用的刷新令牌，重新登录一次吧。";
        QTest::newRow("no client id") << "" << "r" << ms::clientIdProblem("");
        QTest::newRow("malformed client id") << "not-a-guid" << "r" << ms::clientIdProblem("not-a-guid");
    }

    void refreshSendsNothingWithoutInputs()
    {
        QFETCH(QString, clientId);
        QFETCH(QString, refreshToken);
        QFETCH(QString, expected);
        const ms::Profile profile = ms::loginWithRefreshToken(clientId, refreshToken);
        QVERIFY(!profile.ok);
        QCOMPARE(profile.error, expected);
        QVERIFY(m_fake.allRequests().isEmpty());
    }

    void refreshSendsTheForm()
    {
        const ms::Profile profile = ms::loginWithRefreshToken(kClientId, " old refresh ");
        QVERIFY2(profile.ok, qPrintable(profile.error));
        QCOMPARE(profile.refreshToken, QString(Fake::kMsRefreshToken));
        const TestHttpServer::Request request = m_fake.requests(Fake::Token).first();
        QCOMPARE(request.body, QByteArray("client_id=") + kClientId +
                                   "&refresh_token=%20old%20refresh%20&grant_type=refresh_token");
        QCOMPARE(header(request, "Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(bodyOf(m_fake.requests(Fake::UserAuth).first()).value("Properties").toObject().value("RpsTicket"),
                 QJsonValue(QString("d=") + Fake::kMsAccessToken));
    }

    void refreshKeepsTheOldTokenWhenNoneComes()
    {
        m_fake.setReply(Fake::Token, Fake::json(200, R"({"access_token":"fresh"})"));
        const ms::Profile profile = ms::loginWithRefreshToken(kClientId, "kept-refresh");
        QVERIFY(profile.ok);
        QCOMPARE(profile.refreshToken, QString("kept-refresh"));
    }

    void refreshErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("invalid_grant") << 400
                                       << QByteArray(R"({"error":"invalid_grant","error_description":"AADSTS70000: x"})")
                                       << "授权已过期，重新走一遍登录就好。";
        QTest::newRow("code only") << 400 << QByteArray(R"({"error":"unauthorized_client"})")
                                   << "登录用的客户端 ID 不被微软认可，换一个再试。";
        QTest::newRow("raw description") << 400 << QByteArray(R"({"error":"x","error_description":"Something odd"})")
                                         << "Something odd";
        QTest::newRow("no tokens") << 200 << QByteArray("{}") << kRowTen;
        QTest::newRow("server error") << 502 << QByteArray("<html>") << "服务器出错，请稍后再试（HTTP 502）";
    }

    void refreshErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_fake.setReply(Fake::Token, Fake::json(status, body));
        const ms::Profile profile = ms::loginWithRefreshToken(kClientId, "r");
        QCOMPARE(profile.error, expected);
        QCOMPARE(m_fake.count(Fake::UserAuth), 0);
    }

    // Every switch that makes the launcher or Qt talk more is on; no secret of
    // the sign-in may reach the console or the message handler.
    void noSecretReachesAnyOutput()
    {
        for (const char* name : {"DOSK_SHOW_DEBUG", "DOSK_SPEED_LOG", "DOSK_WHEEL_DEBUG", "DOSK_COMBO_TRACE",
                                 "DOSK_SIGNAL_DEBUG", "VOKLAUNCHER_DEBUG", "QT_DEBUG_PLUGINS"})
            qputenv(name, "1");
        QLoggingCategory::setFilterRules("*=true");

        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });

        QTemporaryFile capture;
        QVERIFY(capture.open());
        std::fflush(stdout);
        std::fflush(stderr);
        const int savedOut = dup(1);
        const int savedErr = dup(2);
        dup2(capture.handle(), 1);
        dup2(capture.handle(), 2);

        const ms::Profile renewed = ms::loginWithRefreshToken(kClientId, Fake::kMsRefreshToken);
        m_fake.setReply(Fake::Profile, Fake::json(404, "{}"));
        const ms::Profile failed = ms::xboxMinecraftLogin(Fake::kMsAccessToken, Fake::kMsRefreshToken);

        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        for (const char* name : {"DOSK_SHOW_DEBUG", "DOSK_SPEED_LOG", "DOSK_WHEEL_DEBUG", "DOSK_COMBO_TRACE",
                                 "DOSK_SIGNAL_DEBUG", "VOKLAUNCHER_DEBUG", "QT_DEBUG_PLUGINS"})
            qunsetenv(name);

        QVERIFY(renewed.ok);
        QVERIFY(!failed.ok);
        capture.seek(0);
        const QString output = QString::fromUtf8(capture.readAll()) + messages.join('\n');
        for (const QString& secret : Fake::secrets())
            QVERIFY2(!output.contains(secret), qPrintable(secret));
    }
};

QTEST_GUILESS_MAIN(MsChainTest)
#include "tst_ms_chain.moc"
