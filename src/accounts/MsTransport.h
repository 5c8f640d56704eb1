#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// The transport that every Microsoft sign-in request shares. The functions
// block and belong on worker threads; none of them logs anything, because
// every request and reply of the sign-in carries a secret.
namespace ms {

// The outcome of one request.
struct HttpReply
{
    int status = 0;   // HTTP status; 0 when none arrived
    QByteArray body;  // everything that arrived, error replies included
    QString error;    // empty on success; "连接超时", "HTTP <status>", a too-large text or the network's
    bool tooLarge = false; // cut at kReplyLimit; error names the host
};

// The most any sign-in reply may hold: every one of them is a small JSON object.
constexpr qint64 kReplyLimit = qint64(1) << 20;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
using FormFields = QList<QPair<QString, QString>>;

// One blocking request: "GET" (exactly) sends a GET, anything else a POST of body.
// The content type is sent only when not empty, then the headers in list order.
// Refused before connecting when the address may not receive a credential;
// redirects are followed only within the same scheme, host and port.
HttpReply httpRequest(const QString& method, const QString& url, const QByteArray& body,
                      const QByteArray& contentType, const HeaderList& headers);

// The body of a form post: key=value pairs in order, fully percent-encoded, joined by "&".
QByteArray formEncode(const FormFields& fields);

// The top-level object of a JSON text; empty when the text is not a JSON object.
QJsonObject jsonObject(const QByteArray& text);

// ("Accept", "application/json"), ("x-xbl-contract-version", "1"): the Xbox request headers.
const HeaderList& xblHeaders();

} // namespace ms
