#pragma once

#include "TestHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <functional>

// The Microsoft identity platform, Xbox Live user authentication, XSTS and
// the game services, played by handlers on a TestHttpServer. Each role has a
// path prefix of its own and is reached through its Endpoints key. Every step
// answers from a script (one reply per request, the last one repeating) and
// records what it received. Out of the box every step succeeds.
class FakeMsServices
{
public:
    enum Step { DeviceCode, Token, UserAuth, Xsts, Login, Entitlements, Profile, StepCount };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        bool stall = false;  // send the headers, then nothing more
        bool hangUp = false; // close the connection without an answer
        bool endless = false; // after the body, keep sending without end
    };

    // Points "msLogin", "msDeviceLink", "xboxUserAuth", "xboxXsts" and "mcServices" at the server.
    explicit FakeMsServices(TestHttpServer& server);
    // Takes the handlers off the server.
    ~FakeMsServices();
    FakeMsServices(const FakeMsServices&) = delete;
    FakeMsServices& operator=(const FakeMsServices&) = delete;

    // Every step back to success; counters and records cleared.
    void reset();
    void setReply(Step step, const Reply& reply);
    void setReplies(Step step, const QList<Reply>& replies);
    // Runs on the server thread when a request of the step arrives, before it is answered.
    void setBeforeReply(Step step, std::function<void()> hook);

    int count(Step step) const;
    QList<TestHttpServer::Request> requests(Step step) const;
    // Every request any step received, in arrival order.
    QList<TestHttpServer::Request> allRequests() const;

    static Reply json(int status, const QByteArray& body);
    static QByteArray defaultBody(Step step);
    // The URL path of a step on the server.
    static QByteArray path(Step step);

    // The values the success path hands out.
    static constexpr const char* kUserCode = "FAKE-C0DE";
    static constexpr const char* kDeviceCode = "device-code-7f3a91";
    static constexpr const char* kMsAccessToken = "ms-access-9c1e55";
    static constexpr const char* kMsRefreshToken = "ms-refresh-b7d204";
    static constexpr const char* kUserToken = "xbl-user-4a8e19";
    static constexpr const char* kUserHash = "uhs-31337";
    static constexpr const char* kXstsToken = "xsts-token-e2c6d0";
    static constexpr const char* kXuid = "2535412345678901";
    static constexpr const char* kGameToken = "mc-access-5f0b77";
    static constexpr const char* kProfileId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    static constexpr const char* kProfileName = "FakeSteve";
    // Every secret above, for checks that none of them leaked.
    static QStringList secrets();

private:
    TestHttpServer::Route answer(Step step, const TestHttpServer::Request& request);

    TestHttpServer& m_server;
    mutable QMutex m_mutex;
    QList<Reply> m_scripts[StepCount];
    int m_next[StepCount] = {};
    std::function<void()> m_hooks[StepCount];
    QList<TestHttpServer::Request> m_requests[StepCount];
    QList<TestHttpServer::Request> m_all;
};
