/*
 * Plays a chain of sign-in HTTP steps from per-step scripts. The constructor points the endpoint
 * bases at path prefixes on one server and registers a handler per step, and these handlers all
 * end in answer(). There the request is recorded, the next scripted reply and the step's hook are
 * picked, and the reply becomes a server route. Scripts, counters, hooks and records share
 * m_mutex, because tests change and read them while the server thread answers.
 */
#include "FakeMsServices.h"

#include "app/Endpoints.h"

namespace {

struct StepInfo
{
    const char* prefix;
    const char* path;
};

// Indexed by Step, so the rows must stay in enum order. path() joins the two halves: Token is
// served at /ms/consumers/oauth2/v2.0/token.
const StepInfo kSteps[FakeMsServices::StepCount] = {
    {"/ms", "/consumers/oauth2/v2.0/devicecode"}, {"/ms", "/consumers/oauth2/v2.0/token"},
    {"/xbl", "/user/authenticate"},               {"/xsts", "/xsts/authorize"},
    {"/mc", "/authentication/login_with_xbox"},   {"/mc", "/entitlements/mcstore"},
    {"/mc", "/minecraft/profile"},
};

} // namespace

FakeMsServices::FakeMsServices(TestHttpServer& server) : m_server(server)
{
    Endpoints::setBase(QStringLiteral("msLogin"), server.url(QStringLiteral("/ms")));
    Endpoints::setBase(QStringLiteral("msDeviceLink"), server.url(QStringLiteral("/link")));
    Endpoints::setBase(QStringLiteral("xboxUserAuth"), server.url(QStringLiteral("/xbl")));
    Endpoints::setBase(QStringLiteral("xboxXsts"), server.url(QStringLiteral("/xsts")));
    Endpoints::setBase(QStringLiteral("mcServices"), server.url(QStringLiteral("/mc")));
    // The scripts are filled before the first handler is set, since a request may arrive as soon
    // as its route exists.
    reset();
    for (int i = 0; i < StepCount; ++i) {
        const Step step = Step(i);
        // The handler captures this, so the routes must not outlive the object; the destructor
        // removes the same paths.
        server.setHandler(path(step), [this, step](const TestHttpServer::Request& request) {
            return answer(step, request);
        });
    }
}

FakeMsServices::~FakeMsServices()
{
    for (int i = 0; i < StepCount; ++i)
        m_server.removeRoute(path(Step(i)));
}

QByteArray FakeMsServices::path(Step step)
{
    return QByteArray(kSteps[step].prefix) + kSteps[step].path;
}

QByteArray FakeMsServices::defaultBody(Step step)
{
    switch (step) {
    case DeviceCode:
        return QByteArray(R"({"user_code":")") + kUserCode + R"(","device_code":")" + kDeviceCode +
               R"(","verification_uri":"https://www.microsoft.com/link","interval":5,"expires_in":900})";
    case Token:
        return QByteArray(R"({"token_type":"Bearer","access_token":")") + kMsAccessToken +
               R"(","refresh_token":")" + kMsRefreshToken + R"(","expires_in":3600})";
    case UserAuth:
        return QByteArray(R"({"Token":")") + kUserToken + R"(","DisplayClaims":{"xui":[{"uhs":")" + kUserHash +
               R"("}]}})";
    case Xsts:
        return QByteArray(R"({"Token":")") + kXstsToken + R"(","DisplayClaims":{"xui":[{"uhs":")" + kUserHash +
               R"(","xid":")" + kXuid + R"("}]}})";
    case Login:
        return QByteArray(R"({"username":"x","access_token":")") + kGameToken + R"(","expires_in":86400})";
    case Entitlements:
        return R"({"items":[{"name":"product_minecraft"},{"name":"game_minecraft"}]})";
    case Profile:
        return QByteArray(R"({"id":")") + kProfileId + R"(","name":")" + kProfileName + R"("})";
    // Not a real step; it falls through to the empty body.
    case StepCount:
        break;
    }
    return QByteArray();
}

QStringList FakeMsServices::secrets()
{
    // Holds the device code and the tokens only. The user code, user hash, XUID and profile values
    // are left out, so a check built on this list does not cover them.
    return {kDeviceCode, kMsAccessToken, kMsRefreshToken, kUserToken, kXstsToken, kGameToken};
}

FakeMsServices::Reply FakeMsServices::json(int status, const QByteArray& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

void FakeMsServices::reset()
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < StepCount; ++i) {
        // One entry is enough for unlimited successes, because answer() repeats the last reply.
        m_scripts[i] = {json(200, defaultBody(Step(i)))};
        m_next[i] = 0;
        m_hooks[i] = nullptr;
        m_requests[i].clear();
    }
    m_all.clear();
}

void FakeMsServices::setReply(Step step, const Reply& reply)
{
    setReplies(step, {reply});
}

void FakeMsServices::setReplies(Step step, const QList<Reply>& replies)
{
    QMutexLocker lock(&m_mutex);
    m_scripts[step] = replies;
    // Rewinding makes the new script start at its first reply even if the old one was half used.
    // Records are kept, so count() goes on from before. An empty list makes the step answer with a
    // default Reply: status 200 and no body.
    m_next[step] = 0;
}

void FakeMsServices::setBeforeReply(Step step, std::function<void()> hook)
{
    QMutexLocker lock(&m_mutex);
    m_hooks[step] = std::move(hook);
}

int FakeMsServices::count(Step step) const
{
    QMutexLocker lock(&m_mutex);
    return m_requests[step].size();
}

QList<TestHttpServer::Request> FakeMsServices::requests(Step step) const
{
    QMutexLocker lock(&m_mutex);
    return m_requests[step];
}

QList<TestHttpServer::Request> FakeMsServices::allRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_all;
}

TestHttpServer::Route FakeMsServices::answer(Step step, const TestHttpServer::Request& request)
{
    Reply reply;
    std::function<void()> hook;
    {
        QMutexLocker lock(&m_mutex);
        m_requests[step].append(request);
        m_all.append(request);
        const QList<Reply>& script = m_scripts[step];
        // The index stops at the last entry: with two replies, successive requests get 0, 1, 1, 1
        // while m_next keeps counting.
        if (!script.isEmpty())
            reply = script.at(qMin(m_next[step]++, script.size() - 1));
        hook = m_hooks[step];
    }
    // Runs with the mutex released, so a hook may call setReply() or count() without deadlocking.
    // The reply is already chosen by then, so a script set in the hook takes effect from the next
    // request.
    if (hook)
        hook();

    TestHttpServer::Route route;
    route.status = reply.status;
    route.body = reply.body;
    route.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (reply.stall) {
        // The headers go out; the announced body never comes.
        route.stallMs = 10 * 60 * 1000;
        // Stalling needs a body to announce, so an empty one is replaced by two bytes.
        if (route.body.isEmpty())
            route.body = "{}";
    }
    route.closeWithoutAnswer = reply.hangUp;
    route.endless = reply.endless;
    return route;
}
