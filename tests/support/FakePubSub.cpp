/*
 * Implements topics on two callbacks of the HTTP server: onStream() decides whether a request
 * becomes an event stream, and onRequest() answers the rest. A PUT or POST is recorded, made into
 * a message and handed to deliver(), which keeps it if asked and pushes it to the topic's open
 * streams; publish() joins at the same point without HTTP. Kept messages, records, failure
 * counters and the clock offset share m_mutex, which is released before the server is called to
 * push.
 */
#include "FakePubSub.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

QByteArray randomId()
{
    // The array also holds a terminating null at index 62; bounded(62) yields 0 to 61 and so never
    // picks it.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray id;
    for (int i = 0; i < 12; ++i)
        id += alphabet[QRandomGenerator::global()->bounded(62)];
    return id;
}

// "<topic>" of "/<topic>", or of "/<topic>/sse" when stream is set; empty for any other path.
QByteArray topicOf(const QByteArray& path, bool stream)
{
    // "/news/sse" gives "news" with stream set, but an empty result without it, because the inner
    // slash remains. The same path can therefore never count as both a subscription and a publish.
    QByteArray rest = path.mid(1);
    if (stream) {
        if (!rest.endsWith("/sse"))
            return QByteArray();
        rest.chop(4);
    }
    return rest.isEmpty() || rest.contains('/') ? QByteArray() : rest;
}

} // namespace

FakePubSub::FakePubSub(TestHttpServer& server) : m_server(server)
{
    // Both callbacks capture this, so the object must stay alive for as long as the server can
    // call them.
    server.setFallbackHandler([this](const TestHttpServer::Request& request) { return onRequest(request); });
    server.setStreamOpener([this](const TestHttpServer::Request& request) { return onStream(request); });
}

QByteArray FakePubSub::event(const QByteArray& type, const QByteArray& topic, const Message* message)
{
    // Without a message this builds a control event with a fresh id and the real current time;
    // m_clockOffset affects messages only.
    QJsonObject object{{QStringLiteral("id"), QString::fromLatin1(message ? message->id : randomId())},
                       {QStringLiteral("time"), message ? message->time : QDateTime::currentSecsSinceEpoch()},
                       {QStringLiteral("event"), QString::fromLatin1(type)},
                       {QStringLiteral("topic"), QString::fromUtf8(topic)}};
    if (message)
        object.insert(QStringLiteral("message"), QString::fromUtf8(message->message));
    // The blank line ends the event. Compact JSON keeps the data on one line, as a raw line break
    // would split the field.
    return "event: " + type + "\ndata: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
}

TestHttpServer::StreamStart FakePubSub::onStream(const TestHttpServer::Request& request)
{
    TestHttpServer::StreamStart start;
    const QByteArray topic = topicOf(request.path, true);
    // A start returned without open set leaves the request to onRequest().
    if (topic.isEmpty())
        return start;
    {
        QMutexLocker lock(&m_mutex);
        if (m_failingSubscriptions > 0) {
            --m_failingSubscriptions;
            return start; // answered by onRequest
        }
    }
    // For "/news/sse?since=1700" this yields "1700". Without a since value nothing is replayed.
    // Text that is not a number converts to 0 and so replays every kept message of the topic, like
    // "all".
    const int q = request.target.indexOf('?');
    const QString since =
        QUrlQuery(QString::fromUtf8(q < 0 ? QByteArray() : request.target.mid(q + 1))).queryItemValue("since");
    start.open = true;
    start.initial = event("open", topic, nullptr);
    QMutexLocker lock(&m_mutex);
    if (!since.isEmpty()) {
        const qint64 from = since == QLatin1String("all") ? 0 : since.toLongLong();
        for (const Message& message : m_kept) {
            if (message.topic == topic && message.time >= from)
                start.initial += event("message", topic, &message);
        }
    }
    // Remembered once per topic for sendKeepalive(), and not removed when the streams close.
    if (!m_topics.contains(topic))
        m_topics.append(topic);
    return start;
}

TestHttpServer::Route FakePubSub::onRequest(const TestHttpServer::Request& request)
{
    TestHttpServer::Route route;
    // A stream path with a valid topic comes here only after onStream() has used up one planned
    // failure.
    if (request.method == "GET" && !topicOf(request.path, true).isEmpty()) {
        route.status = 503; // a subscription the test wants refused
        route.body = R"({"code":50301,"http":503,"error":"server is busy"})";
        return route;
    }
    const QByteArray topic = topicOf(request.path, false);
    // These requests are turned away before the record is made, so puts() does not show them.
    if (topic.isEmpty() || (request.method != "PUT" && request.method != "POST")) {
        route.status = 404;
        route.body = R"({"code":40401,"http":404,"error":"page not found"})";
        return route;
    }
    Put put{topic, request.body, request.headers, 200};
    qint64 offset = 0;
    {
        QMutexLocker lock(&m_mutex);
        // A refused PUT is still recorded, with the status it got, but returns before a message
        // exists. Tests can thus count retries.
        if (m_failing > 0) {
            --m_failing;
            put.status = m_failStatus;
            m_puts.append(put);
            route.status = m_failStatus;
            route.body = R"({"code":50301,"http":503,"error":"server is busy"})";
            return route;
        }
        m_puts.append(put);
        offset = m_clockOffset;
    }
    // With an offset of -3600 the message is stamped an hour ago, so a later subscriber asking for
    // messages since now does not get it. The lock was dropped above because deliver() takes it
    // again.
    Message message{randomId(), QDateTime::currentSecsSinceEpoch() + offset, topic, request.body};
    // The value is compared in lower case, so "No" works too; a missing header means keep.
    deliver(message, request.headers.value("cache").toLower() != "no");
    QJsonObject reply{{QStringLiteral("id"), QString::fromLatin1(message.id)},
                      {QStringLiteral("time"), message.time},
                      {QStringLiteral("event"), QStringLiteral("message")},
                      {QStringLiteral("topic"), QString::fromUtf8(topic)},
                      {QStringLiteral("message"), QString::fromUtf8(message.message)}};
    route.body = QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
    route.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return route;
}

void FakePubSub::deliver(const Message& message, bool keep)
{
    // Keeping comes before pushing, so a subscriber that arrives between the two can still find
    // the message in its replay.
    if (keep) {
        QMutexLocker lock(&m_mutex);
        m_kept.append(message);
    }
    m_server.pushToStreams(streamPath(message.topic), event("message", message.topic, &message));
}

void FakePubSub::publish(const QByteArray& topic, const QByteArray& message, bool keep, qint64 timeOffset)
{
    qint64 offset;
    {
        QMutexLocker lock(&m_mutex);
        offset = m_clockOffset;
    }
    // The two offsets add up: a clock offset of 10 and a timeOffset of -60 give now minus 50
    // seconds.
    deliver(Message{randomId(), QDateTime::currentSecsSinceEpoch() + offset + timeOffset, topic, message}, keep);
}

QList<FakePubSub::Put> FakePubSub::puts(const QByteArray& topic) const
{
    QMutexLocker lock(&m_mutex);
    QList<Put> result;
    for (const Put& put : m_puts) {
        if (topic.isEmpty() || put.topic == topic)
            result.append(put);
    }
    return result;
}

int FakePubSub::putCount(const QByteArray& topic) const
{
    return puts(topic).size();
}

void FakePubSub::failPuts(int count, int status)
{
    QMutexLocker lock(&m_mutex);
    // Replaces what was left of an earlier count rather than adding to it; 0 ends the failures.
    m_failing = count;
    m_failStatus = status;
}

void FakePubSub::failSubscriptions(int count)
{
    QMutexLocker lock(&m_mutex);
    m_failingSubscriptions = count;
}

QList<TestHttpServer::Request> FakePubSub::subscriptions(const QByteArray& topic) const
{
    QList<TestHttpServer::Request> result;
    // Taken from the server's own request log, not from m_topics, which lists only accepted
    // subscriptions.
    for (const TestHttpServer::Request& request : m_server.requests()) {
        if (request.method == "GET" && request.path == streamPath(topic))
            result.append(request);
    }
    return result;
}

int FakePubSub::openStreams(const QByteArray& topic) const
{
    return m_server.openStreams(streamPath(topic));
}

void FakePubSub::cutStreams(const QByteArray& topic)
{
    m_server.cutStreams(topic.isEmpty() ? QByteArray() : streamPath(topic));
}

void FakePubSub::sendKeepalive()
{
    QList<QByteArray> topics;
    {
        QMutexLocker lock(&m_mutex);
        // Copied so that the pushes below run without the lock.
        topics = m_topics;
    }
    for (const QByteArray& topic : topics)
        m_server.pushToStreams(streamPath(topic), event("keepalive", topic, nullptr));
}

void FakePubSub::setClockOffset(qint64 seconds)
{
    QMutexLocker lock(&m_mutex);
    m_clockOffset = seconds;
}
