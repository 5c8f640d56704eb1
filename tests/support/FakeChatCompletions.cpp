#include "FakeChatCompletions.h"

#include <QJsonArray>
#include <QJsonDocument>

FakeChatCompletions::FakeChatCompletions(TestHttpServer& server, const QByteArray& path) : m_server(server)
{
    m_replies = {answer(QStringLiteral("译文"))};
    serve(path);
}

void FakeChatCompletions::serve(const QByteArray& path)
{
    m_server.setHandler(path, [this](const TestHttpServer::Request& request) { return answerFor(request); });
}

void FakeChatCompletions::setReplies(const QList<Reply>& replies)
{
    QMutexLocker lock(&m_mutex);
    m_replies = replies;
    m_next = 0;
    m_requests.clear();
}

FakeChatCompletions::Reply FakeChatCompletions::answer(const QString& content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
    return json(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}});
}

FakeChatCompletions::Reply FakeChatCompletions::json(const QJsonObject& object, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

QList<TestHttpServer::Request> FakeChatCompletions::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QJsonObject FakeChatCompletions::requestJson(int i) const
{
    return QJsonDocument::fromJson(requests().value(i).body).object();
}

TestHttpServer::Route FakeChatCompletions::answerFor(const TestHttpServer::Request& request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    const Reply reply = m_replies.value(qMin(m_next, m_replies.size() - 1));
    ++m_next;

    TestHttpServer::Route route;
    route.status = reply.status;
    route.body = reply.body;
    route.redirectTo = reply.redirectTo;
    route.endless = reply.endless;
    route.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return route;
}
