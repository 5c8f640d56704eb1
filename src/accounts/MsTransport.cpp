#include "accounts/MsTransport.h"

#include "accounts/MsTiming.h"
#include "app/Http.h"
#include "app/ReplyLimit.h"
#include "app/TransferError.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace ms {

namespace {

// Built before main runs and never changed, so worker threads read it without a lock.
const HeaderList kXblHeaders = {
    {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
    {QByteArrayLiteral("x-xbl-contract-version"), QByteArrayLiteral("1")},
};

} // namespace

HttpReply httpRequest(const QString& method, const QString& url, const QByteArray& body,
                      const QByteArray& contentType, const HeaderList& headers)
{
    HttpReply result;
    const QUrl address(url);
    if (!address.isValid() || !mayCarryCredential(address)) {
        result.error = QStringLiteral("登录请求只发往 https 地址，已拒绝：%1")
                           .arg(address.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (const auto& header : headers)
        request.setRawHeader(header.first, header.second);

    QNetworkReply* reply = method == QLatin1String("GET") ? manager.get(request) : manager.post(request, body);
    auto* limit = new ReplyLimit(reply, kReplyLimit);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QByteArray partial; // what had arrived when the time ran out
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, &partial, reply, limit] {
        timedOut = true;
        partial = limit->takeBody();
        reply->abort();
    });
    if (!reply->isFinished()) {
        timer.start(timing().requestTimeoutMs);
        loop.exec();
    }
    timer.stop();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = timedOut ? partial : limit->takeBody();
    result.tooLarge = limit->exceeded();
    if (result.tooLarge)
        result.error = limit->exceededText();
    else if (timedOut)
        result.error = QStringLiteral("连接超时");
    else if (reply->error() != QNetworkReply::NoError)
        result.error = result.status <= 0 ? transferErrorText(reply->errorString())
                                           : QStringLiteral("HTTP %1").arg(result.status);
    delete reply;
    return result;
}

QByteArray formEncode(const FormFields& fields)
{
    QByteArray out;
    for (const auto& field : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return out;
}

QJsonObject jsonObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

const HeaderList& xblHeaders()
{
    return kXblHeaders;
}

} // namespace ms
