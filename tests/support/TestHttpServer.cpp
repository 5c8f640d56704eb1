#include "TestHttpServer.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// One client connection: reads one request, answers it, closes.
class Connection : public QObject
{
public:
    Connection(QTcpSocket* socket, TestHttpServer* server) : QObject(socket), m_socket(socket), m_server(server)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        if (m_answered)
            return;
        const int headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        if (!m_parsed) {
            parseHead(m_buffer.left(headerEnd));
            m_parsed = true;
        }
        const qint64 need = m_request.headers.value("content-length", "0").toLongLong();
        if (m_buffer.size() - (headerEnd + 4) < need)
            return;
        m_request.body = m_buffer.mid(headerEnd + 4, int(need));
        m_answered = true;
        answer();
    }

    void parseHead(const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        m_request.method = first.value(0);
        m_request.target = first.value(1);
        const int q = m_request.target.indexOf('?');
        m_request.path = q < 0 ? m_request.target : m_request.target.left(q);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            m_request.headers.insert(name.toLower(), value);
            m_request.headerList.append(qMakePair(name, value));
        }
    }

    void answer()
    {
        if (m_request.method == "GET") {
            const TestHttpServer::StreamStart stream = m_server->streamFor(m_request);
            if (stream.open) {
                openStream(stream);
                return;
            }
        }
        const TestHttpServer::Route route = m_server->answerFor(m_request);
        if (route.closeWithoutAnswer) {
            m_finished = true;
            m_socket->abort();
            return;
        }
        QByteArray head;
        int status = route.status;
        QByteArray body = route.body;
        QList<QPair<QByteArray, QByteArray>> headers = route.headers;

        if (!route.redirectTo.isEmpty()) {
            status = 302;
            headers.append(qMakePair(QByteArray("Location"), route.redirectTo));
            body.clear();
        } else if (status == 200 && !route.ignoreRange && m_request.headers.contains("range")) {
            static const QRegularExpression rangeRe(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
            const auto match = rangeRe.match(QString::fromLatin1(m_request.headers.value("range")));
            if (match.hasMatch()) {
                const qint64 total = body.size();
                const qint64 from = match.captured(1).toLongLong();
                qint64 to = match.captured(2).isEmpty() ? total - 1 : match.captured(2).toLongLong();
                if (from >= total || to < from) {
                    status = 416;
                    headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(total)));
                    body.clear();
                } else {
                    to = qMin(to, total - 1);
                    status = 206;
                    headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-' +
                                                                              QByteArray::number(to) + '/' +
                                                                              QByteArray::number(total)));
                    body = body.mid(int(from), int(to - from + 1));
                }
            }
        }
        if (status == 200 && !route.ignoreRange)
            headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));

        const qint64 announced = route.contentLength >= 0 ? route.contentLength : body.size();
        head += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        if (!route.omitContentLength && !route.endless)
            head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& h : headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "\r\n";
        m_socket->write(head);

        m_body = m_request.method == "HEAD" ? QByteArray() : body;
        if (route.dropAfterBytes >= 0 && route.dropAfterBytes < m_body.size()) {
            m_body.truncate(int(route.dropAfterBytes));
            m_dropAtEnd = true;
        } else if (route.hangAfterBytes >= 0 && route.hangAfterBytes < m_body.size()) {
            m_body.truncate(int(route.hangAfterBytes));
            m_hangAtEnd = true;
        }
        m_bytesPerSecond = route.bytesPerSecond;
        m_endless = route.endless;
        if (route.stallMs > 0)
            QTimer::singleShot(route.stallMs, this, [this] {
                m_bodyStarted = true;
                pump();
            });
        else
            m_bodyStarted = true;
        pump();
    }

    // Headers without a length: the body is whatever is pushed until the stream is cut.
    void openStream(const TestHttpServer::StreamStart& stream)
    {
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + stream.contentType +
                        "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n" + stream.initial);
        m_finished = true;
        const QByteArray path = m_request.path;
        TestHttpServer* server = m_server;
        QTcpSocket* socket = m_socket;
        server->addStream(path, socket);
        connect(socket, &QTcpSocket::disconnected, this,
                [server, path, socket] { server->removeStream(path, socket); });
    }

    // Writes the next piece of the body once the socket has room for it.
    void pump()
    {
        if (!m_bodyStarted || m_finished || m_socket->bytesToWrite() > 256 * 1024 || m_throttled)
            return;
        if (m_sent >= m_body.size() && m_endless) {
            // Paced like a fast link rather than as fast as loopback allows, so
            // the client's network thread gets to act on its own abort.
            m_socket->write(QByteArray(64 * 1024, 'x'));
            m_throttled = true;
            QTimer::singleShot(2, this, [this] {
                m_throttled = false;
                pump();
            });
            return;
        }
        if (m_sent >= m_body.size()) {
            if (m_socket->bytesToWrite() > 0)
                return;
            m_finished = true;
            if (m_hangAtEnd)
                return; // the client gives up (or the server ends) first
            if (m_dropAtEnd)
                m_socket->abort();
            else
                m_socket->disconnectFromHost();
            return;
        }
        int chunk = 64 * 1024;
        if (m_bytesPerSecond > 0)
            chunk = qMax(1, m_bytesPerSecond / 20);
        const QByteArray piece = m_body.mid(int(m_sent), chunk);
        m_sent += piece.size();
        m_socket->write(piece);
        if (m_bytesPerSecond > 0) {
            m_throttled = true;
            QTimer::singleShot(50, this, [this] {
                m_throttled = false;
                pump();
            });
        }
    }

    QTcpSocket* m_socket;
    TestHttpServer* m_server;
    QByteArray m_buffer;
    TestHttpServer::Request m_request;
    bool m_parsed = false;
    bool m_answered = false;
    QByteArray m_body;
    qint64 m_sent = 0;
    bool m_bodyStarted = false;
    bool m_finished = false;
    bool m_dropAtEnd = false;
    bool m_hangAtEnd = false;
    bool m_throttled = false;
    bool m_endless = false;
    int m_bytesPerSecond = 0;
};

} // namespace

TestHttpServer::TestHttpServer()
{
    // Bind here so the port is known at once, then serve from the own thread.
    m_server = new QTcpServer;
    m_server->listen(QHostAddress::LocalHost, 0);
    m_port = m_server->serverPort();
    QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            new Connection(socket, this);
    });
    m_thread.setObjectName(QStringLiteral("TestHttpServer"));
    m_server->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    m_thread.start();
}

TestHttpServer::~TestHttpServer()
{
    m_thread.quit();
    m_thread.wait();
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString TestHttpServer::url(const QString& path) const
{
    return baseUrl() + path;
}

void TestHttpServer::setRoute(const QByteArray& path, const Route& route)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, route);
    m_handlers.remove(path);
}

void TestHttpServer::setBody(const QByteArray& path, const QByteArray& body, int status)
{
    Route route;
    route.body = body;
    route.status = status;
    setRoute(path, route);
}

void TestHttpServer::setHandler(const QByteArray& path, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handlers.insert(path, std::move(handler));
    m_routes.remove(path);
}

void TestHttpServer::setFallbackHandler(Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_fallback = std::move(handler);
}

void TestHttpServer::setStreamOpener(StreamOpener opener)
{
    QMutexLocker lock(&m_mutex);
    m_streamOpener = std::move(opener);
}

TestHttpServer::StreamStart TestHttpServer::streamFor(const Request& request)
{
    StreamOpener opener;
    {
        QMutexLocker lock(&m_mutex);
        opener = m_streamOpener;
    }
    StreamStart start;
    if (opener)
        start = opener(request);
    if (start.open) {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        ++m_counts[request.path];
    }
    return start;
}

void TestHttpServer::addStream(const QByteArray& path, QTcpSocket* socket)
{
    m_streams[path].append(socket);
    QMutexLocker lock(&m_mutex);
    m_openStreams[path] = m_streams[path].size();
}

void TestHttpServer::removeStream(const QByteArray& path, QTcpSocket* socket)
{
    m_streams[path].removeAll(socket);
    QMutexLocker lock(&m_mutex);
    m_openStreams[path] = m_streams[path].size();
}

void TestHttpServer::pushToStreams(const QByteArray& path, const QByteArray& bytes)
{
    const auto push = [this, path, bytes] {
        for (QTcpSocket* socket : m_streams.value(path))
            socket->write(bytes);
    };
    if (QThread::currentThread() == &m_thread)
        push();
    else
        QMetaObject::invokeMethod(m_server, push, Qt::QueuedConnection);
}

void TestHttpServer::cutStreams(const QByteArray& path)
{
    const auto cut = [this, path] {
        QList<QTcpSocket*> sockets;
        for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
            if (path.isEmpty() || it.key() == path)
                sockets += it.value();
        }
        for (QTcpSocket* socket : sockets)
            socket->disconnectFromHost();
    };
    if (QThread::currentThread() == &m_thread)
        cut();
    else
        QMetaObject::invokeMethod(m_server, cut, Qt::QueuedConnection);
}

int TestHttpServer::openStreams(const QByteArray& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_openStreams.value(path);
}

void TestHttpServer::removeRoute(const QByteArray& path)
{
    QMutexLocker lock(&m_mutex);
    m_routes.remove(path);
    m_handlers.remove(path);
}

int TestHttpServer::requestCount(const QByteArray& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_counts.value(path);
}

QList<TestHttpServer::Request> TestHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void TestHttpServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_counts.clear();
}

TestHttpServer::Route TestHttpServer::answerFor(const Request& request)
{
    Handler handler;
    Route route;
    bool found = false;
    int count = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        count = ++m_counts[request.path];
        if (request.target != request.path)
            ++m_counts[request.target];
        for (const QByteArray& key : {request.target, request.path}) {
            if (m_handlers.contains(key)) {
                handler = m_handlers.value(key);
                found = true;
                break;
            }
            if (m_routes.contains(key)) {
                route = m_routes.value(key);
                found = true;
                break;
            }
        }
    }
    if (handler)
        route = handler(request);
    if (!found) {
        Handler fallback;
        {
            QMutexLocker lock(&m_mutex);
            fallback = m_fallback;
        }
        if (fallback) {
            route = fallback(request);
        } else {
            route = Route();
            route.status = 404;
            route.body = "not found";
        }
    }
    if (count <= route.failFirst) {
        Route failure;
        failure.status = route.failStatus;
        failure.body = "failure " + QByteArray::number(count);
        return failure;
    }
    return route;
}

QByteArray testPayload(qint64 size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray data(int(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[int(i)] = char(generator.bounded(256));
    return data;
}
