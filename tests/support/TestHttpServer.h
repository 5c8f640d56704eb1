#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests, running on its own thread so
// that blocking clients (libcurl, QEventLoop based helpers) can talk to it from
// the test thread. Routes answer with fixed bodies; Range requests get 206;
// each route can be switched to misbehave in the ways real servers do.
class TestHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;                               // path with query, as sent
        QByteArray path;                                 // without query
        QHash<QByteArray, QByteArray> headers;           // names in lower case
        QList<QPair<QByteArray, QByteArray>> headerList; // names as sent, in arrival order
        QByteArray body;
    };

    struct Route
    {
        QByteArray body;
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool ignoreRange = false;       // answer 200 with the whole body even when a Range is asked
        qint64 dropAfterBytes = -1;     // close the connection after sending this many body bytes
        qint64 hangAfterBytes = -1;     // send this many body bytes, then nothing more, keeping the connection open
        int stallMs = 0;                // wait this long after the headers before sending the body
        qint64 contentLength = -1;      // announce this Content-Length instead of the real one
        bool omitContentLength = false; // send no Content-Length: the body ends when the connection closes
        QByteArray redirectTo;          // answer 302 with this Location
        int bytesPerSecond = 0;         // throttle the body (0: as fast as possible)
        int failFirst = 0;              // answer the first N requests with failStatus
        int failStatus = 503;
        bool closeWithoutAnswer = false; // hang up after reading the request, sending nothing
        bool endless = false;            // after the body, send filler without end and without a length
    };

    // Builds the answer for a request on the server thread (for POST bodies, query-dependent replies).
    using Handler = std::function<Route(const Request&)>;

    // An event stream: a GET that stays open; the server pushes bytes to every
    // open stream of a path until it cuts them.
    struct StreamStart
    {
        bool open = false;  // false: the request is answered like any other
        QByteArray initial; // sent right after the headers
        QByteArray contentType = "text/event-stream";
    };
    // Asked on the server thread for every GET before the routes.
    using StreamOpener = std::function<StreamStart(const Request&)>;

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // baseUrl() + path
    QString url(const QString& path) const;

    void setRoute(const QByteArray& path, const Route& route);
    void setBody(const QByteArray& path, const QByteArray& body, int status = 200);
    void setHandler(const QByteArray& path, Handler handler);
    void removeRoute(const QByteArray& path);
    // Answers requests that no route or handler matches (instead of 404).
    void setFallbackHandler(Handler handler);

    void setStreamOpener(StreamOpener opener);
    // Sends bytes to every open stream of path (from any thread; at once on the server thread).
    void pushToStreams(const QByteArray& path, const QByteArray& bytes);
    // Closes every open stream of path, or of every path when path is empty.
    void cutStreams(const QByteArray& path = QByteArray());
    // How many streams of path are open now.
    int openStreams(const QByteArray& path) const;

    int requestCount(const QByteArray& path) const;
    QList<Request> requests() const;
    void clearRequests();

    // Called on the server thread; routes by full target first, then by path.
    Route answerFor(const Request& request);
    // Called on the server thread for a GET; records the request when it opens a stream.
    StreamStart streamFor(const Request& request);
    // Server thread: an opened stream joins its path, a closed one leaves it.
    void addStream(const QByteArray& path, QTcpSocket* socket);
    void removeStream(const QByteArray& path, QTcpSocket* socket);

private:
    QThread m_thread;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;

    mutable QMutex m_mutex;
    QHash<QByteArray, Route> m_routes;
    QHash<QByteArray, Handler> m_handlers;
    QHash<QByteArray, int> m_counts;
    QList<Request> m_requests;
    Handler m_fallback;
    StreamOpener m_streamOpener;
    QHash<QByteArray, QList<QTcpSocket*>> m_streams; // touched on the server thread only
    QHash<QByteArray, int> m_openStreams;            // mirrored under m_mutex for other threads
};

// Random bytes of a given length, the same for the same seed.
QByteArray testPayload(qint64 size, quint32 seed = 1);
