#pragma once

#include "app/ReplyLimit.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkRequest;

// The outcome of one blocking request.
struct HttpResult
{
    bool ok = false;   // no network error and a status from 200 to 299
    int status = 0;    // HTTP status of the last attempt; 0 when none was received
    QByteArray body;   // filled only when ok
    QString error;     // empty when ok; "HTTP <status>" for a refused answer, else the network error text
};
Q_DECLARE_METATYPE(HttpResult)

// Small blocking requests on Qt's network stack, meant for worker threads: each
// call waits in a private event loop for at most timeoutMs per attempt and makes
// up to retries + 1 attempts back to back (none when retries is negative).
// The body may hold at most maxBytes (see replylimit): a longer one ends the
// call at once, without further attempts, with replylimit::tooLargeText.
//
// A bearer token travels only with the request it is given to. Such a request
// follows redirects only within the same scheme, host and port, and is refused
// outright unless it goes over https or to a loopback address.

// A blocking GET.
HttpResult httpGet(const QUrl& url, int timeoutMs, int retries, qint64 maxBytes,
                   const QString& bearerToken = QString());
// A blocking POST of body with the given Content-Type (sent even for an empty body).
HttpResult httpPost(const QUrl& url, const QByteArray& body, const QByteArray& contentType, int timeoutMs, int retries,
                    qint64 maxBytes, const QString& bearerToken = QString());

// "VarnLauncher/1.0 (Qt)", the user agent of every request made on Qt's network stack.
QByteArray userAgent();
// Puts the common settings on a request: user agent, redirect policy, no cache, HTTP/2, and the
// bearer token when one is given. Returns false, leaving the token out, when the request's URL
// may not receive a credential.
bool applyDefaultHeaders(QNetworkRequest& request, const QString& bearerToken = QString());
// Whether a credential may be sent to url: over https, or plain http to a loopback address.
bool mayCarryCredential(const QUrl& url);
// The calling thread's network manager, created on first use and kept for the thread's lifetime.
QNetworkAccessManager* threadNetworkManager();
