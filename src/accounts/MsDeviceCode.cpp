/*
 * Carries out the device code sign-in: one request fetches a code for the player, then a loop asks
 * the token endpoint until the player has decided or the code runs out. The DeviceCode from the
 * first call is the input of the poll, and the tokens the poll receives go on to
 * xboxMinecraftLogin(). Both calls block, the poll possibly for minutes, so they need a worker
 * thread. The cancel flag is the way to stop the poll from another thread.
 */
#include "accounts/MsDeviceCode.h"

#include "accounts/MsErrors.h"
#include "accounts/MsTiming.h"
#include "accounts/MsTransport.h"
#include "app/Endpoints.h"

#include <QJsonObject>
#include <QThread>
#include <QUrl>

namespace ms {

namespace {

const QByteArray kForm = QByteArrayLiteral("application/x-www-form-urlencoded");

QString linkPage()
{
    return Endpoints::base(QStringLiteral("msDeviceLink"));
}

Profile failed(const QString& error)
{
    Profile profile;
    profile.error = error;
    return profile;
}

HttpReply postForm(const QString& path, const FormFields& fields)
{
    return httpRequest(QStringLiteral("POST"), Endpoints::url(QStringLiteral("msLogin"), path), formEncode(fields),
                       kForm, HeaderList());
}

int intOr(const QJsonValue& value, int fallback)
{
    // Converting a double outside the range of int is undefined in C++, so the value is bounded
    // first: 1e12 becomes 1e9.
    return value.isDouble() ? static_cast<int>(qBound(-1e9, value.toDouble(), 1e9)) : fallback;
}

bool isSet(const std::atomic<bool>* cancel)
{
    // A null flag means that the poll cannot be cancelled.
    return cancel && cancel->load();
}

// Waits the given seconds in steps, looking at the flag before every step and
// after the last. False when the flag was set.
bool waitSeconds(int seconds, const Timing& time, const std::atomic<bool>* cancel)
{
    if (time.onPlannedWait)
        time.onPlannedWait(seconds);
    // Each step counts as one second but sleeps pollStepMs, so a step length of 0 runs through the
    // wait without sleeping. A cancel takes effect within one step.
    for (int step = 0; step < seconds; ++step) {
        if (isSet(cancel))
            return false;
        if (time.pollStepMs > 0)
            QThread::msleep(static_cast<unsigned long>(time.pollStepMs));
    }
    return !isSet(cancel);
}

} // namespace

DeviceCode requestDeviceCode(const QString& clientId)
{
    DeviceCode code;
    const QString problem = clientIdProblem(clientId);
    if (!problem.isEmpty()) {
        code.error = problem;
        return code;
    }
    const HttpReply reply = postForm(QStringLiteral("/consumers/oauth2/v2.0/devicecode"),
                                     {{QStringLiteral("client_id"), clientId.trimmed()},
                                      {QStringLiteral("scope"), QStringLiteral("XboxLive.signin offline_access")}});
    const QJsonObject object = jsonObject(reply.body);
    // A reply cut short is no answer, whatever status its headers carried.
    if (reply.status != 200 || !reply.error.isEmpty() || object.contains(QStringLiteral("error"))) {
        // A reply over the size limit keeps the transport's own error, since its body cannot be
        // relied on to explain anything.
        code.error = reply.tooLarge ? reply.error : oauthErrorText(object);
        return code;
    }
    code.userCode = object.value(QStringLiteral("user_code")).toString();
    code.deviceCode = object.value(QStringLiteral("device_code")).toString();
    const QJsonValue uri = object.value(QStringLiteral("verification_uri"));
    code.verificationUri = uri.isString() ? uri.toString() : linkPage();
    // The larger value wins, so a service asking for 1 second under a minimum of 5 is polled every
    // 5.
    code.interval = qMax(intOr(object.value(QStringLiteral("interval")), 5), timing().minIntervalS);
    code.expiresIn = intOr(object.value(QStringLiteral("expires_in")), 900);
    code.ok = !code.userCode.isEmpty() && !code.deviceCode.isEmpty();
    if (!code.ok)
        code.error = QStringLiteral("微软没返回可用的登录代码，稍后再试。");
    return code;
}

Profile pollDeviceToken(const QString& clientId, const DeviceCode& code, const std::atomic<bool>* cancel)
{
    if (!code.ok)
        return failed(code.error);

    const Timing time = timing();
    const qint64 start = nowMs(time);
    // Widened before the multiplication, because a lifetime of 1e9 seconds times 1000 would
    // overflow an int.
    const qint64 deadline = start + qint64(qMin(code.expiresIn, time.maxLifetimeS)) * 1000;
    int interval = code.interval;

    for (;;) {
        // Never plan a wait past the deadline: one second beyond it is enough to give up.
        const qint64 leftS = qMax<qint64>(0, (deadline - nowMs(time)) / 1000);
        // With 2.4 seconds left and an interval of 5, leftS is 2 and the wait is 3, so the loop
        // wakes just past the deadline and gives up below.
        const int wait = static_cast<int>(qMin<qint64>(interval, leftS + 1));
        if (!waitSeconds(wait, time, cancel))
            return failed(cancelledText());
        if (nowMs(time) > deadline)
            return failed(QStringLiteral("等了十五分钟还没等到授权，代码已经作废，重新登录一次吧。"));

        const HttpReply reply = postForm(QStringLiteral("/consumers/oauth2/v2.0/token"),
                                         {{QStringLiteral("grant_type"),
                                           QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")},
                                          {QStringLiteral("code"), code.deviceCode},
                                          {QStringLiteral("client_id"), clientId.trimmed()}});
        const QJsonObject object = jsonObject(reply.body);
        const QString error = object.value(QStringLiteral("error")).toString();
        if (error == QLatin1String("authorization_pending"))
            continue;
        if (error == QLatin1String("slow_down")) {
            // The longer interval holds for the rest of the poll; it is not reduced again, and
            // each further slow_down adds another step.
            interval += time.slowDownStepS;
            continue;
        }
        if (!error.isEmpty())
            return failed(oauthErrorText(object));

        const QString accessToken = object.value(QStringLiteral("access_token")).toString();
        const QString refreshToken = object.value(QStringLiteral("refresh_token")).toString();
        // A failed transfer has neither an error field nor a token, so it ends the poll here
        // instead of being tried again.
        if (accessToken.isEmpty())
            return failed(friendlyError(reply.error));
        // The player may have cancelled while the request was under way; checking now avoids
        // starting the whole Xbox chain for nothing.
        if (isSet(cancel))
            return failed(cancelledText());
        return xboxMinecraftLogin(accessToken, refreshToken);
    }
}

QString verificationPage(const QString& userCode, const QString& verificationUri)
{
    const QUrl link(linkPage());
    const QUrl given(verificationUri.trimmed(), QUrl::StrictMode);
    const QString host = given.host().toLower();
    // Hosts are compared whole, so a longer name that merely contains one of these falls back to
    // the link page. A user part is refused because the text before an @ can look like the host.
    const bool trusted = given.isValid() && given.scheme() == QLatin1String("https") && given.userInfo().isEmpty() &&
                         (host == QLatin1String("www.microsoft.com") || host == QLatin1String("microsoft.com") ||
                          host == QLatin1String("login.microsoftonline.com") ||
                          host == QLatin1String("login.live.com") || host == link.host().toLower());
    QString page = trusted ? given.toString(QUrl::FullyEncoded) : link.toString(QUrl::FullyEncoded);

    const QUrl chosen(page);
    const bool isShortLink = page.contains(QStringLiteral("microsoft.com/link"), Qt::CaseInsensitive) ||
                             (chosen.host() == link.host() &&
                              chosen.path().compare(link.path(), Qt::CaseInsensitive) == 0);
    // A code of ABCD1234 gives an address ending in ?code=ABCD1234, which spares the player the
    // typing. An address that already has a query is left alone, since a second question mark
    // would not start a new one.
    if (isShortLink && !page.contains(QLatin1Char('?')) && !userCode.isEmpty())
        page += QStringLiteral("?code=") + QString::fromLatin1(QUrl::toPercentEncoding(userCode));
    return page;
}

} // namespace ms
