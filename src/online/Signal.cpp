/*
 * Keeps one HTTP stream open on the room's topic and PUTs short encoded records to that same
 * topic. start() resets the per-room state and subscribes; received bytes go from onStreamData()
 * to handleLine(), which filters and decodes them, emits peerFound() and lets answerPeer() reply.
 * Called before start(), setLocalInfo() only stores the endpoints, and without them publish()
 * sends nothing. m_running gates the timer and reply callbacks, while m_since carries the position
 * in the topic from one stream to the next.
 */
#include "online/Signal.h"

#include "app/Endpoints.h"
#include "app/TransferError.h"
#include "online/RoomCode.h"
#include "online/SignalRecord.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <cstdlib>

namespace {

// Counts timer ticks, not records: setLocalInfo() publishes once outside this budget, so an
// unanswered round sends 1 + 6 records, the last one 30 s after the first at the 5000 ms interval.
constexpr int kPublishBudget = 6;
constexpr qint64 kFirstLookBackSeconds = 120;
constexpr qint64 kResumeLookBackSeconds = 60;
constexpr int kDebugPreviewBytes = 400;

// Any non-empty value switches the output on, "0" included.
bool debugOn()
{
    return !qEnvironmentVariableIsEmpty("DOSK_SIGNAL_DEBUG");
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Base for both the PUT and the stream: redirects are followed unless they lead from https to
// http, and a locally cached reply is never used in place of the server's.
QNetworkRequest signalRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("VarnLauncher/1.0"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

} // namespace

Signal::Signal(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_publishTimer(new QTimer(this)),
      m_reconnectTimer(new QTimer(this)), m_server(Endpoints::base(QStringLiteral("signalServer")))
{
    m_publishTimer->setInterval(5000);
    m_reconnectTimer->setSingleShot(true);
    connect(m_publishTimer, &QTimer::timeout, this, &Signal::onPublishTick);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_running)
            subscribe();
    });
}

Signal::~Signal()
{
    // Cleared before the stream is dropped, so nothing run during destruction can schedule another
    // subscription.
    m_running = false;
    dropStream();
}

void Signal::setServer(const QString& url)
{
    // A new address counts from the next request on; a stream that is already open stays where it
    // is. A text of slashes alone shrinks to empty and so changes nothing.
    QString server = url.trimmed();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    if (!server.isEmpty())
        m_server = server;
}

bool Signal::isPublishing() const
{
    return m_publishTimer->isActive();
}

void Signal::setPublishInterval(int ms)
{
    m_publishTimer->setInterval(ms);
}

void Signal::setReconnectDelays(int firstMs, int capMs)
{
    m_firstReconnectDelay = firstMs;
    m_maxReconnectDelay = capMs;
    // Any doubling so far is discarded, but a reconnect timer that is already counting keeps its
    // old delay.
    m_reconnectDelay = firstMs;
}

void Signal::setPeerConnected(bool connected)
{
    // start() sets this back to false, so it has to be reported anew for each room.
    m_peerConnected = connected;
}

void Signal::start(const QString& code, const QString& role, const QString& name)
{
    // A start() inside a running room leaves that room first, so no timer or stream of the old
    // topic reaches into the new one.
    m_running = false;
    m_publishTimer->stop();
    m_reconnectTimer->stop();
    dropStream();

    m_code = code;
    m_topic = room::topicFor(code);
    m_key = room::keyFor(code);
    m_role = role;
    m_name = name;
    m_peerSeen = false;
    m_peerConnected = false;
    // With no remembered endpoint, a member already reported in an earlier room is reported again
    // in this one.
    m_lastPeerEndpoint.clear();
    // An invalid timer means "never answered", which lets the first record of the new room be
    // answered without waiting.
    m_lastAnswer.invalidate();

    m_publishBudget = kPublishBudget;
    m_reconnectDelay = m_firstReconnectDelay;
    m_since = nowSeconds() - kFirstLookBackSeconds;
    m_running = true;
    if (debugOn())
        std::fprintf(stderr, "[sse] topic=%s since=%lld\n", m_topic.constData(), static_cast<long long>(m_since));

    subscribe();
    emit status(QStringLiteral("已连入房间 %1").arg(room::displayCode(code)));
}

void Signal::stop()
{
    m_running = false;
    m_publishTimer->stop();
    m_reconnectTimer->stop();
    dropStream();
}

void Signal::setLocalInfo(const QHostAddress& publicAddress, quint16 publicPort, const QHostAddress& lanAddress,
                          quint16 lanPort)
{
    m_publicAddress = publicAddress;
    m_publicPort = publicPort;
    m_lanAddress = lanAddress;
    m_lanPort = lanPort;
    // Changed endpoints earn a full round again. If the other member was already seen, though, the
    // first tick ends the round, leaving the one immediate publication below.
    m_publishBudget = kPublishBudget;
    // Port 0 stands for "not known": the values are stored, but nothing is sent and the timer is
    // not started.
    if (publicPort == 0)
        return;
    publish();
    if (m_running)
        m_publishTimer->start();
}

void Signal::onPublishTick()
{
    if (m_publishBudget < 1 || m_peerSeen) {
        m_publishTimer->stop();
        return;
    }
    --m_publishBudget;
    publish();
    if (m_publishBudget == 0)
        m_publishTimer->stop();
}

void Signal::publish()
{
    if (!m_running || m_publicPort == 0 || m_publicAddress.isNull())
        return;
    // handleLine() on the other side reads these same keys. "t" is the sender's clock in Unix
    // seconds, checked there against the replay window, and an empty "lip" arrives as a null
    // address.
    const QJsonObject record{
        {QStringLiteral("r"), m_role},
        {QStringLiteral("ip"), m_publicAddress.toString()},
        {QStringLiteral("p"), int(m_publicPort)},
        {QStringLiteral("lip"), m_lanAddress.isNull() ? QString() : m_lanAddress.toString()},
        {QStringLiteral("lp"), int(m_lanPort)},
        {QStringLiteral("n"), m_name},
        {QStringLiteral("t"), nowSeconds()},
    };
    const QByteArray body = signalwire::wrap(QJsonDocument(record).toJson(QJsonDocument::Compact), m_key);

    QNetworkRequest request = signalRequest(QUrl(m_server + QLatin1Char('/') + QString::fromLatin1(m_topic)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    // Our records are only useful live: the server need not keep them for later subscribers.
    request.setRawHeader("Cache", "no");
    QNetworkReply* reply = m_network->put(request, body);
    // A lost PUT is not retried here; the next tick or answer sends a fresh record. Errors that
    // come in after leaving the room stay silent.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError && m_running)
            emit status(QStringLiteral("信令服务暂时不可用：%1").arg(transferErrorText(reply->errorString())));
    });
}

void Signal::subscribe()
{
    // Guarantees a single stream at a time and an empty line buffer for the new one.
    dropStream();
    QUrl url(m_server + QLatin1Char('/') + QString::fromLatin1(m_topic) + QStringLiteral("/sse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("since"), QString::number(m_since));
    url.setQuery(query);
    QNetworkRequest request = signalRequest(url);
    request.setRawHeader("Accept", "text/event-stream");
    m_stream = m_network->get(request);
    connect(m_stream, &QNetworkReply::readyRead, this, &Signal::onStreamData);
    connect(m_stream, &QNetworkReply::finished, this, &Signal::onStreamFinished);
}

void Signal::dropStream()
{
    if (m_stream) {
        QNetworkReply* reply = m_stream;
        // abort() emits finished synchronously. Without clearing the member and disconnecting
        // first, onStreamFinished() would run in the middle of this and start the reconnect timer.
        m_stream = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    // Half a line from the old stream must not be joined to the first line of the next.
    m_lineBuffer.clear();
}

void Signal::onStreamData()
{
    if (!m_stream)
        return;
    // An error page is no event stream: it neither feeds the parser nor
    // shortens the wait before the next try.
    const int httpStatus = m_stream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (httpStatus < 200 || httpStatus > 299) {
        m_stream->readAll();
        return;
    }
    const QByteArray data = m_stream->readAll();
    if (debugOn())
        std::fprintf(stderr, "[sse] %s\n", data.left(kDebugPreviewBytes).constData());
    m_lineBuffer += data;
    // Data under a success status proves the connection works, so the next wait starts from the
    // shortest delay again.
    m_reconnectDelay = m_firstReconnectDelay;

    int end;
    // A chunk may hold several lines or stop in the middle of one; the unfinished rest stays in
    // the buffer until its newline arrives.
    while ((end = m_lineBuffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_lineBuffer.left(end).trimmed();
        // Removed before it is handled, because handleLine() emits signals and a slot that calls
        // stop() or start() clears this buffer.
        m_lineBuffer.remove(0, end + 1);
        handleLine(line);
        if (!m_running)
            return;
    }
}

void Signal::handleLine(const QByteArray& line)
{
    if (!line.startsWith("data:"))
        return;
    const QByteArray payload = line.mid(5).trimmed();
    if (payload.isEmpty())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(payload);
    if (!doc.isObject())
        return;
    const QJsonObject event = doc.object();
    // The server's own events, such as open and keepalive, carry no record.
    if (event.value(QStringLiteral("event")).toString() != QLatin1String("message"))
        return;
    // Moved forward before the record is judged, so foreign, own or undecodable messages also
    // advance the resume point; qMax keeps an older time from moving it back.
    m_since = qMax(m_since, static_cast<qint64>(event.value(QStringLiteral("time")).toDouble()));

    const QByteArray plain = signalwire::unwrap(event.value(QStringLiteral("message")).toString().toLatin1(), m_key);
    if (plain.isEmpty())
        return;
    // Text decoded with a wrong key is hardly ever JSON; it then yields an empty object and leaves
    // at the empty role below.
    const QJsonObject record = QJsonDocument::fromJson(plain).object();

    const QString role = record.value(QStringLiteral("r")).toString();
    // The topic also echoes our own publications, recognised by our own role.
    if (role.isEmpty() || role == m_role)
        return;
    // A record replayed from the server's cache or a copied one from another day is no live member.
    const QJsonValue sentAt = record.value(QStringLiteral("t"));
    // The window is open to both sides: 300 s off is accepted, 301 s early or late is dropped, and
    // so is a record without a numeric "t".
    if (!sentAt.isDouble() ||
        std::llabs(static_cast<long long>(sentAt.toDouble()) - nowSeconds()) > kReplayWindowSeconds) {
        if (debugOn())
            std::fprintf(stderr, "[sse] skipped a record outside the %llds replay window\n",
                         static_cast<long long>(kReplayWindowSeconds));
        return;
    }
    const QString ipText = record.value(QStringLiteral("ip")).toString();
    const int port = record.value(QStringLiteral("p")).toInt(0);
    QHostAddress address;
    // The range is checked while the port is still an int, since 65536 would turn into 0 in the
    // cast to ushort.
    if (ipText.isEmpty() || port < 1 || port > 65535 || !address.setAddress(ipText))
        return;
    QHostAddress lanAddress;
    if (!lanAddress.setAddress(record.value(QStringLiteral("lip")).toString()))
        lanAddress = QHostAddress();
    const int lanPort = record.value(QStringLiteral("lp")).toInt(0);
    const QString endpoint = QStringLiteral("%1:%2").arg(ipText).arg(port);

    // Any valid record ends the periodic round; from here on answerPeer() decides when we publish.
    m_peerSeen = true;
    m_publishTimer->stop();
    // Repeated records from the same endpoint are reported once; a changed address or port is
    // reported again.
    if (endpoint != m_lastPeerEndpoint) {
        m_lastPeerEndpoint = endpoint;
        const QJsonValue name = record.value(QStringLiteral("n"));
        emit status(QStringLiteral("发现房间成员 %1（%2）")
                        .arg(endpoint, name.isString() ? name.toString() : QStringLiteral("对手")));
        emit peerFound(address, ushort(port), lanAddress, ushort(lanPort & 0xFFFF), role, name.toString());
    }
    // Comes after the signals, so a slot that called stop() or setPeerConnected(true) already
    // suppresses the answer.
    answerPeer();
}

// Our record for the member who just spoke: repeated for each of its records
// until the tunnel stands, since one answer may be lost, but never more often
// than the publication interval.
void Signal::answerPeer()
{
    if (m_peerConnected || !m_running || m_publicPort == 0 || m_publicAddress.isNull())
        return;
    // With a 5000 ms interval, records arriving at 0, 3 and 6 s are answered at 0 and 6 s.
    if (m_lastAnswer.isValid() && m_lastAnswer.elapsed() < m_publishTimer->interval())
        return;
    m_publishBudget = 0;
    m_lastAnswer.start();
    publish();
}

void Signal::onStreamFinished()
{
    // Limits how far a resumed stream looks back: with m_since 1000 and the clock at 1500 it
    // becomes 1440, while at 1030 it stays 1000.
    if (m_running && m_stream)
        m_since = qMax(m_since, nowSeconds() - kResumeLookBackSeconds);
    dropStream();
    if (!m_running)
        return;
    m_reconnectTimer->start(m_reconnectDelay);
    // Doubled after use, so by default successive failures wait 1500, 3000, 6000, 12000 and then
    // 15000 ms.
    m_reconnectDelay = qMin(m_reconnectDelay * 2, m_maxReconnectDelay);
}
