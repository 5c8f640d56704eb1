#pragma once

#include "TestHttpServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

// A chat-completions provider for tests: handlers on a TestHttpServer that
// answer from a script of replies (in order; the last one repeats) and keep
// every request they served, with its headers and body.
class FakeChatCompletions
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray redirectTo; // answer 302 with this Location instead
        bool endless = false;  // after the body, keep sending without end
    };

    // Serves path (the usual "/v1/chat/completions" unless given) on server.
    explicit FakeChatCompletions(TestHttpServer& server,
                                 const QByteArray& path = QByteArrayLiteral("/v1/chat/completions"));
    FakeChatCompletions(const FakeChatCompletions&) = delete;
    FakeChatCompletions& operator=(const FakeChatCompletions&) = delete;

    // Also answers on another path, from the same script.
    void serve(const QByteArray& path);
    // Replaces the script and forgets the recorded requests.
    void setReplies(const QList<Reply>& replies);
    void setReply(const Reply& reply) { setReplies({reply}); }

    // A 200 reply whose first choice carries content.
    static Reply answer(const QString& content);
    // A reply with any JSON object as its body.
    static Reply json(const QJsonObject& object, int status = 200);

    // The requests served so far, oldest first.
    QList<TestHttpServer::Request> requests() const;
    // The body of request i parsed as a JSON object (empty when it is none).
    QJsonObject requestJson(int i) const;
    // The base address of the server, e.g. for an endpoint of "<base>/v1".
    QString baseUrl() const { return m_server.baseUrl(); }

private:
    TestHttpServer::Route answerFor(const TestHttpServer::Request& request);

    TestHttpServer& m_server;
    mutable QMutex m_mutex;
    QList<Reply> m_replies;
    int m_next = 0;
    QList<TestHttpServer::Request> m_requests;
};
