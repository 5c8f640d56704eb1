#include "app/Http.h"

#include "app/ReplyLimit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

#include <mutex>

namespace {

// A transfer during which no data moves for this long is aborted by the manager itself.
constexpr int kStallAbortMs = 120000;

// The threads waiting for a request. When the application quits, or is
// destroyed without having run its event loop (tests, command-line actions),
// their waits end at once and no new one starts: the application's destructor
// waits for the global thread pool, and a silent server must not keep a closed
// launcher alive. The end cannot travel as an event: once the destructor is
// under way no thread gets events any more, not even a request's own answer
// or its time-out, so the waiting thread's event loop is told to exit.
class RequestWaits
{
public:
    static RequestWaits& instance()
    {
        static RequestWaits waits;
        return waits;
    }

    // Registers the calling thread's wait; false when the application is going
    // (a request first made while it is being destroyed finds no watch in place:
    // the routines the destructor runs before waiting for the pool have run).
    bool enter()
    {
        watchApplication();
        QMutexLocker lock(&m_mutex);
        if (m_ending || QCoreApplication::closingDown())
            return false;
        m_threads.append(QThread::currentThread());
        return true;
    }

    void leave()
    {
        QMutexLocker lock(&m_mutex);
        m_threads.removeOne(QThread::currentThread());
    }

    bool ending() const
    {
        QMutexLocker lock(&m_mutex);
        return m_ending || QCoreApplication::closingDown();
    }

private:
    void watchApplication()
    {
        std::call_once(m_watching, [] {
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QObject::connect(app, &QCoreApplication::aboutToQuit, [] { instance().endAll(); });
                qAddPostRoutine([] { instance().endAll(); });
            }
        });
    }

    // QThread::exit also ends a wait that is about to start.
    void endAll()
    {
        QMutexLocker lock(&m_mutex);
        m_ending = true;
        for (QThread* thread : qAsConst(m_threads))
            thread->exit();
    }

    mutable QMutex m_mutex;
    QList<QThread*> m_threads;
    bool m_ending = false;
    std::once_flag m_watching;
};

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// One request through the calling thread's manager, bounded by timeoutMs from
// sending until the whole body has arrived and by maxBytes of body. postBody
// is null for a GET. *tooLarge tells whether the body passed its limit.
HttpResult runAttempt(const QNetworkRequest& request, const QByteArray* postBody, int timeoutMs, qint64 maxBytes,
                      bool* tooLarge)
{
    QNetworkAccessManager* manager = threadNetworkManager();
    QNetworkReply* reply = postBody ? manager->post(request, *postBody) : manager->get(request);
    auto* limit = new ReplyLimit(reply, maxBytes);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    if (!reply->isFinished()) {
        if (RequestWaits::instance().enter()) {
            timer.start(timeoutMs);
            loop.exec();
            RequestWaits::instance().leave();
        }
        if (!reply->isFinished()) // the application is going
            reply->abort();
    }

    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = limit->takeBody();
    *tooLarge = limit->exceeded();
    if (*tooLarge) {
        result.error = limit->exceededText();
    } else if (reply->error() == QNetworkReply::NoError && isSuccessStatus(result.status)) {
        result.ok = true;
        result.body = body;
    } else if (result.status >= 1 && !isSuccessStatus(result.status)) {
        result.error = QStringLiteral("HTTP %1").arg(result.status);
    } else {
        // No status, or a good status followed by a broken or timed-out body:
        // the network layer's text says what went wrong, "HTTP 200" would not.
        result.error = reply->errorString();
    }
    reply->deleteLater();
    return result;
}

HttpResult runAttempts(const QUrl& url, const QByteArray* postBody, const QByteArray& contentType, int timeoutMs,
                       int retries, qint64 maxBytes, const QString& bearerToken)
{
    HttpResult result;
    if (retries < 0)
        return result;

    QNetworkRequest request(url);
    if (!applyDefaultHeaders(request, bearerToken)) {
        result.error = QStringLiteral("Refused to send credentials over an unencrypted connection: %1")
                           .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        return result;
    }
    if (postBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);

    for (int attempt = 0; attempt <= retries; ++attempt) {
        // Nothing more is sent once the application is going.
        if (RequestWaits::instance().ending()) {
            result = HttpResult();
            result.error = QStringLiteral("Operation canceled");
            break;
        }
        bool tooLarge = false;
        result = runAttempt(request, postBody, timeoutMs, maxBytes, &tooLarge);
        if (result.ok || tooLarge) // the same server would only send too much again
            break;
    }
    return result;
}

} // namespace

HttpResult httpGet(const QUrl& url, int timeoutMs, int retries, qint64 maxBytes, const QString& bearerToken)
{
    return runAttempts(url, nullptr, QByteArray(), timeoutMs, retries, maxBytes, bearerToken);
}

HttpResult httpPost(const QUrl& url, const QByteArray& body, const QByteArray& contentType, int timeoutMs, int retries,
                    qint64 maxBytes, const QString& bearerToken)
{
    return runAttempts(url, &body, contentType, timeoutMs, retries, maxBytes, bearerToken);
}

QByteArray userAgent()
{
    return QByteArrayLiteral("VarnLauncher/1.0 (Qt)");
}

bool mayCarryCredential(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool applyDefaultHeaders(QNetworkRequest& request, const QString& bearerToken)
{
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);

    const QByteArray token = bearerToken.trimmed().toUtf8();
    if (token.isEmpty()) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        return true;
    }
    // Qt copies the headers onto a followed redirect, so a request with a
    // credential may only be redirected to the origin it was meant for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (!mayCarryCredential(request.url()))
        return false;
    request.setRawHeader("Authorization", "Bearer " + token);
    return true;
}

QNetworkAccessManager* threadNetworkManager()
{
    // Deleted with its thread (for the main thread: with the application object).
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) {
        auto* manager = new QNetworkAccessManager;
        manager->setTransferTimeout(kStallAbortMs);
        managers.setLocalData(manager);
    }
    return managers.localData();
}
