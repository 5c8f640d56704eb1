// The Microsoft sign-in dialog against the faked sign-in services: a code waiting for
// approval, a renewal under way, a failed code request, no client id, and a success; and the
// failures a player meets: a code that expired, a renewal refused.

#include "PageView.h"

#include "FakeMsServices.h"
#include "accounts/MsLoginDialog.h"
#include "accounts/MsTiming.h"
#include "accounts/SignInPool.h"
#include "app/Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QThreadPool>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

const char kSampleClientId[] = "0123abcd-4567-89ef-abcd-0123456789ab";
using Fake = FakeMsServices;

// Runs the event loop until ready() holds or five seconds have passed.
bool waitUntil(const std::function<bool()>& ready)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ready();
}

QString statusOf(const MsLoginDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("msStatus"))->text();
}

bool shootDialog(const QString& refreshToken, const QDir& out, const QString& file,
                 const std::function<bool(const MsLoginDialog&)>& ready)
{
    MsLoginDialog dialog(nullptr, refreshToken);
    dialog.setAcceptDelay(60 * 60 * 1000);
    dialog.show();
    const bool settled = waitUntil([&] { return ready(dialog); });
    const bool shot = pageview::shoot(&dialog, dialog.size(), out, file);
    dialog.reject();
    ms::signInPool()->waitForDone(10000);
    if (!settled)
        std::fprintf(stderr, "signin: %s did not reach its state (status \"%s\")\n", qPrintable(file),
                     qPrintable(statusOf(dialog)));
    return settled && shot;
}

bool renderSigninSet(const QDir& out)
{
    TestHttpServer server;
    Fake fake(server);
    const QString savedClientId = Config::instance().msClientId;
    Config::instance().msClientId = QString::fromLatin1(kSampleClientId);
    ms::Timing timing;
    timing.requestTimeoutMs = 3000;
    ms::setTiming(timing);
    const Fake::Reply pending = Fake::json(400, R"({"error":"authorization_pending"})");
    bool ok = true;

    fake.setReply(Fake::Token, pending);
    ok &= shootDialog(QString(), out, QStringLiteral("signin_waiting.png"), [](const MsLoginDialog& d) {
        return statusOf(d).startsWith(QStringLiteral("代码已经复制到剪贴板"));
    });

    Fake::Reply stalled = Fake::json(200, "{}");
    stalled.stall = true;
    fake.setReply(Fake::Token, stalled);
    ok &= shootDialog(QStringLiteral("stored-refresh-token"), out, QStringLiteral("signin_renew.png"),
                      [](const MsLoginDialog& d) { return statusOf(d) == QStringLiteral("正在核对账号…"); });

    fake.reset();
    fake.setReply(Fake::DeviceCode,
                  Fake::json(400, R"({"error":"unauthorized_client","error_description":"AADSTS700016: not found"})"));
    ok &= shootDialog(QString(), out, QStringLiteral("signin_error.png"), [](const MsLoginDialog& d) {
        return statusOf(d) == QStringLiteral("登录用的客户端 ID 不被微软认可，换一个再试。");
    });

    fake.reset();
    fake.setReply(Fake::Token, Fake::json(400, R"({"error":"expired_token"})"));
    timing.pollStepMs = 1; // the first poll comes at once
    ms::setTiming(timing);
    ok &= shootDialog(QString(), out, QStringLiteral("signin_expired.png"), [](const MsLoginDialog& d) {
        return statusOf(d) == QStringLiteral("这串代码过期了，重新点一次登录拿个新代码。");
    });
    timing = ms::Timing();
    timing.requestTimeoutMs = 3000;
    ms::setTiming(timing);

    fake.reset();
    fake.setReply(Fake::Token, Fake::json(400, R"({"error":"invalid_grant","error_description":"AADSTS70000"})"));
    ok &= shootDialog(
        QStringLiteral("stored-refresh-token"), out, QStringLiteral("signin_renew_refused.png"),
        [](const MsLoginDialog& d) { return statusOf(d) == QStringLiteral("授权已过期，重新走一遍登录就好。"); });

    Config::instance().msClientId.clear();
    ok &= shootDialog(QString(), out, QStringLiteral("signin_no_client_id.png"),
                      [](const MsLoginDialog& d) { return !statusOf(d).isEmpty(); });
    Config::instance().msClientId = QString::fromLatin1(kSampleClientId);

    fake.reset();
    timing.pollStepMs = 1; // the five-second interval passes at once
    ms::setTiming(timing);
    ok &= shootDialog(QString(), out, QStringLiteral("signin_success.png"),
                      [](const MsLoginDialog& d) { return d.hasProfile; });

    ms::resetTiming();
    Config::instance().msClientId = savedClientId;
    return ok;
}

// By hand: the code is approved on the third poll (about fifteen seconds).
QWidget* showSigninDialog()
{
    static TestHttpServer server;
    static Fake fake(server);
    const Fake::Reply pending = Fake::json(400, R"({"error":"authorization_pending"})");
    fake.setReplies(Fake::Token, {pending, pending, Fake::json(200, Fake::defaultBody(Fake::Token))});
    if (Config::instance().msClientId.trimmed().isEmpty())
        Config::instance().msClientId = QString::fromLatin1(kSampleClientId);
    return new MsLoginDialog(nullptr, QString());
}

const bool registered = pageview::addSet({QStringLiteral("signin"), renderSigninSet, showSigninDialog});

} // namespace
