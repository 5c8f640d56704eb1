/*
 * Turns a Microsoft access token into a Java Edition profile through five requests in a fixed
 * order. The Microsoft token buys an Xbox user token, that one an XSTS token, and that one the
 * game access token which opens the entitlement and profile requests. A renewal first trades the
 * stored refresh token for new Microsoft tokens and then joins the same chain. A failing step ends
 * the run at once with a Profile whose error is text for the user. The calls block until the
 * replies are in, so they belong on a worker thread.
 */
#include "accounts/MsChain.h"

#include "accounts/MsErrors.h"
#include "accounts/MsTiming.h"
#include "accounts/MsTransport.h"
#include "app/Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ms {

namespace {

// Fixed identifiers of the outside services. They name the real services even
// when a request goes elsewhere, so a stand-in receives the bodies they get.
const char kXboxSiteName[] = "user.auth.xboxlive.com";
// The two relying parties are not interchangeable: step 1 asks for a token addressed to Xbox
// authentication, step 2 for one addressed to the game services.
const char kXboxRelyingParty[] = "http://auth.xboxlive.com";
const char kGameRelyingParty[] = "rp://api.minecraftservices.com/";

const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kForm = QByteArrayLiteral("application/x-www-form-urlencoded");

// Starts from a fresh profile, so tokens gathered before the failing step do not reach the caller.
Profile failed(const QString& error)
{
    Profile profile;
    profile.error = error;
    return profile;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HttpReply postJson(const QString& key, const QString& path, const QJsonObject& body, const HeaderList& headers)
{
    return httpRequest(QStringLiteral("POST"), Endpoints::url(key, path), compact(body), kJson, headers);
}

HeaderList bearer(const QString& accessToken)
{
    return {{QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8()}};
}

// A missing or mistyped level becomes an empty object or array, and first() of an empty array is
// an undefined value. A malformed reply therefore ends as empty strings, which the callers have to
// test for.
QJsonObject firstClaim(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("DisplayClaims")).toObject().value(QStringLiteral("xui")).toArray().first().toObject();
}

// "XErr" as text: a number through 64 bits, a string as it is; empty otherwise.
QString xerrText(const QJsonValue& value)
{
    // Codes such as 2148916233 exceed a 32-bit int, and formatting the double directly would give
    // an exponent form that friendlyError() cannot match. The 64-bit cast keeps every digit.
    if (value.isDouble())
        return QString::number(static_cast<qint64>(value.toDouble()));
    if (value.isString())
        return value.toString();
    return QString();
}

QString string(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

QString oauthErrorText(const QJsonObject& reply)
{
    // The description comes first because it can carry the detailed AADSTS code that
    // friendlyError() looks for. With neither field present, friendlyError() gets an empty text
    // and reports that the service could not be reached.
    const QJsonValue description = reply.value(QStringLiteral("error_description"));
    if (description.isString())
        return friendlyError(description.toString());
    return friendlyError(reply.value(QStringLiteral("error")).toString());
}

Profile xboxMinecraftLogin(const QString& msAccessToken, const QString& msRefreshToken)
{
    // 1. Xbox Live user authentication.
    const HttpReply userAuth = postJson(
        QStringLiteral("xboxUserAuth"), QStringLiteral("/user/authenticate"),
        QJsonObject{{QStringLiteral("Properties"),
                     QJsonObject{{QStringLiteral("AuthMethod"), QStringLiteral("RPS")},
                                 {QStringLiteral("SiteName"), QString::fromLatin1(kXboxSiteName)},
                                 {QStringLiteral("RpsTicket"), QString(QStringLiteral("d=") + msAccessToken)}}},
                    {QStringLiteral("RelyingParty"), QString::fromLatin1(kXboxRelyingParty)},
                    {QStringLiteral("TokenType"), QStringLiteral("JWT")}},
        xblHeaders());
    const QJsonObject userReply = jsonObject(userAuth.body);
    const QString userToken = string(userReply, "Token");
    const QString userHash = string(firstClaim(userReply), "uhs");
    // Both values are needed further on: the token goes into the XSTS request, the hash into the
    // identity token of step 3.
    if (userToken.isEmpty() || userHash.isEmpty()) {
        if (userAuth.status == 400)
            return failed(QStringLiteral("微软令牌没被 Xbox Live 接受，重新登录一次。"));
        return failed(friendlyError(userAuth.error));
    }

    // 2. XSTS authorisation for the game services.
    const HttpReply xsts = postJson(
        QStringLiteral("xboxXsts"), QStringLiteral("/xsts/authorize"),
        QJsonObject{{QStringLiteral("Properties"),
                     QJsonObject{{QStringLiteral("SandboxId"), QStringLiteral("RETAIL")},
                                 {QStringLiteral("UserTokens"), QJsonArray{userToken}}}},
                    {QStringLiteral("RelyingParty"), QString::fromLatin1(kGameRelyingParty)},
                    {QStringLiteral("TokenType"), QStringLiteral("JWT")}},
        xblHeaders());
    const QJsonObject xstsReply = jsonObject(xsts.body);
    const QString xstsToken = string(xstsReply, "Token");
    // A refusal by XSTS names its reason in XErr, which says more than the bare status, so the
    // transport's error is used only when that code is absent.
    if (xsts.status != 200 || xstsToken.isEmpty()) {
        const QString code = xerrText(xstsReply.value(QStringLiteral("XErr")));
        return failed(friendlyError(code.isEmpty() ? xsts.error : code));
    }
    // The xuid is not tested, because an account may do without it; the token checks alone decide
    // whether the chain goes on.
    Profile profile;
    profile.xuid = string(firstClaim(xstsReply), "xid");

    // 3. The game services' login.
    const HttpReply login = postJson(
        QStringLiteral("mcServices"), QStringLiteral("/authentication/login_with_xbox"),
        QJsonObject{{QStringLiteral("identityToken"), QStringLiteral("XBL3.0 x=%1;%2").arg(userHash, xstsToken)}},
        xblHeaders());
    const QJsonObject loginReply = jsonObject(login.body);
    profile.accessToken = string(loginReply, "access_token");
    if (profile.accessToken.isEmpty()) {
        // Status 403 is told apart because it concerns the client id and not the player's account,
        // so signing in again with the same id would not help.
        if (login.status == 403) {
            return failed(QStringLiteral("这个客户端 ID 还没获准使用 Minecraft 服务（新注册的应用要先通过审核），"
                                         "换一个已获准的 ID 再试。"));
        }
        return failed(friendlyError(login.error));
    }
    const QJsonValue lifetime = loginReply.value(QStringLiteral("expires_in"));
    const qint64 seconds = lifetime.isDouble() ? static_cast<qint64>(lifetime.toDouble()) : 86400;
    // The stored expiry lies one minute early, so the token is renewed before it really lapses.
    // Without a numeric expires_in the lifetime counts as 86400 seconds, which puts the expiry
    // 86340000 ms from now.
    profile.expiresAt = nowMs(timing()) + seconds * 1000 - 60000;

    // 4. Entitlements: a real answer other than 200 means no licence; no answer is a transport failure.
    const HttpReply entitlements = httpRequest(QStringLiteral("GET"),
                                               Endpoints::url(QStringLiteral("mcServices"),
                                                              QStringLiteral("/entitlements/mcstore")),
                                               QByteArray(), QByteArray(), bearer(profile.accessToken));
    if (entitlements.status != 200 || !entitlements.error.isEmpty()) {
        // A 404 counts as an answer and gives the licence text. A 503, a status of 0 or a 200
        // whose transfer failed does not, and goes to friendlyError() instead.
        const bool answered = entitlements.status > 0 && entitlements.status < 500 && entitlements.status != 200;
        if (!answered)
            return failed(friendlyError(entitlements.error));
        return failed(QStringLiteral("没查到这个账号的 Minecraft 授权，确认已购买 Java 版或用 Game Pass 领取过。"));
    }

    // 5. The Java Edition profile.
    const HttpReply profileReply = httpRequest(QStringLiteral("GET"),
                                               Endpoints::url(QStringLiteral("mcServices"),
                                                              QStringLiteral("/minecraft/profile")),
                                               QByteArray(), QByteArray(), bearer(profile.accessToken));
    // Tested before the name and id, since an account without a Java profile would otherwise end
    // in the general error below.
    if (profileReply.status == 404) {
        return failed(QStringLiteral("这个微软账号还没有 Java 版档案。先到 Minecraft 官网创建玩家档案"
                                     "（或确认已购买 Java 版），再回来登录。"));
    }
    const QJsonObject javaProfile = jsonObject(profileReply.body);
    profile.name = string(javaProfile, "name");
    // Stored without dashes, so the same player compares equal in
    // accounts::mergeMicrosoftAccount(), which matches the uuid as plain text.
    profile.uuid = string(javaProfile, "id").remove(QLatin1Char('-'));
    if (profile.name.isEmpty() || profile.uuid.isEmpty())
        return failed(friendlyError(profileReply.error));

    // ok is set only here, after the last check, so a profile with ok true has a name, a uuid and
    // an access token.
    profile.refreshToken = msRefreshToken;
    profile.ok = true;
    return profile;
}

Profile loginWithRefreshToken(const QString& clientId, const QString& refreshToken)
{
    // MsLoginDialog recognises this exact sentence and then offers a new sign-in instead of a
    // retry; change both places together.
    if (refreshToken.trimmed().isEmpty())
        return failed(QStringLiteral("这个账号没有可用的刷新令牌，重新登录一次吧。"));
    const QString problem = clientIdProblem(clientId);
    if (!problem.isEmpty())
        return failed(problem);

    const HttpReply reply = httpRequest(QStringLiteral("POST"),
                                        Endpoints::url(QStringLiteral("msLogin"),
                                                       QStringLiteral("/consumers/oauth2/v2.0/token")),
                                        formEncode({{QStringLiteral("client_id"), clientId.trimmed()},
                                                    {QStringLiteral("refresh_token"), refreshToken},
                                                    {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}}),
                                        kForm, HeaderList());
    const QJsonObject tokens = jsonObject(reply.body);
    // Looked at before the token, because an OAuth refusal explains itself in the body and that
    // text is more useful than the transport's error.
    if (!string(tokens, "error").isEmpty())
        return failed(oauthErrorText(tokens));
    const QString accessToken = string(tokens, "access_token");
    // The service may hand out a new refresh token with each renewal, and that one must be kept.
    // When the reply has none, the old one stays in use so that the account can still be renewed
    // next time.
    QString newRefreshToken = string(tokens, "refresh_token");
    if (newRefreshToken.isEmpty())
        newRefreshToken = refreshToken;
    if (accessToken.isEmpty())
        return failed(friendlyError(reply.error));
    return xboxMinecraftLogin(accessToken, newRefreshToken);
}

} // namespace ms
