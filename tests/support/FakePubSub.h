#pragma once

#include "TestHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

// An ntfy-compatible publish/subscribe server for tests, on a TestHttpServer:
// PUT (or POST) "/<topic>" publishes the body; GET "/<topic>/sse" is a stream
// of server-sent events that starts with an "open" event, then the kept
// messages no older than the "since" query (Unix seconds or "all"), then every
// new message as `data: {"id","time","event":"message","topic","message"}`.
// A message is kept for later subscribers unless its PUT carried "Cache: no".
class FakePubSub
{
public:
    struct Put
    {
        QByteArray topic;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        int status = 200;                      // what the PUT was answered with
    };

    explicit FakePubSub(TestHttpServer& server);
    FakePubSub(const FakePubSub&) = delete;
    FakePubSub& operator=(const FakePubSub&) = delete;

    QString baseUrl() const { return m_server.baseUrl(); }

    // Every PUT so far (of one topic, or of all when topic is empty), oldest first.
    QList<Put> puts(const QByteArray& topic = QByteArray()) const;
    int putCount(const QByteArray& topic = QByteArray()) const;
    // The next count PUTs are answered with status and publish nothing.
    void failPuts(int count, int status = 503);
    // The next count subscriptions are answered with 503 instead of a stream.
    void failSubscriptions(int count);
    // The subscription requests of a topic, oldest first (their "since" is in the target).
    QList<TestHttpServer::Request> subscriptions(const QByteArray& topic) const;
    int openStreams(const QByteArray& topic) const;
    // Closes the open streams of a topic (all topics when empty).
    void cutStreams(const QByteArray& topic = QByteArray());
    // A "keepalive" event on every open stream.
    void sendKeepalive();
    // Publishes as a PUT would, without HTTP; the message's time is now + offset seconds.
    void publish(const QByteArray& topic, const QByteArray& message, bool keep = true, qint64 timeOffset = 0);
    // Added to the time of every message from now on (tests of clocks that disagree).
    void setClockOffset(qint64 seconds);

private:
    struct Message
    {
        QByteArray id;
        qint64 time = 0;
        QByteArray topic;
        QByteArray message;
    };

    TestHttpServer::Route onRequest(const TestHttpServer::Request& request);
    TestHttpServer::StreamStart onStream(const TestHttpServer::Request& request);
    void deliver(const Message& message, bool keep);
    static QByteArray event(const QByteArray& type, const QByteArray& topic, const Message* message);
    static QByteArray streamPath(const QByteArray& topic) { return '/' + topic + "/sse"; }

    TestHttpServer& m_server;
    mutable QMutex m_mutex;
    QList<Put> m_puts;
    QList<Message> m_kept;
    QList<QByteArray> m_topics;
    int m_failing = 0;
    int m_failingSubscriptions = 0;
    int m_failStatus = 503;
    qint64 m_clockOffset = 0;
};
