#include "mods/ChatTranslate.h"

#include "app/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QLatin1String kCompletionsPath("/chat/completions");

// The address the request goes to: trimmed, without trailing slashes, and with
// the chat-completions path appended when the address does not name it already.
QString completionsAddress(const QString& endpoint)
{
    QString address = endpoint.trimmed();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    if (!address.isEmpty() && !address.contains(kCompletionsPath))
        address += kCompletionsPath;
    return address;
}

QByteArray requestBody(const QString& model, const QString& systemPrompt, const QString& userText)
{
    QJsonArray messages;
    if (!systemPrompt.isEmpty())
        messages.append(
            QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), systemPrompt}});
    messages.append(
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), userText}});
    const QJsonObject body{
        {QStringLiteral("model"), model.isEmpty() ? QStringLiteral("gpt-4o-mini") : model},
        {QStringLiteral("temperature"), 0.2},
        {QStringLiteral("stream"), false},
        {QStringLiteral("messages"), messages},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The provider's own error text, or the generic one when it gives none.
QString providerError(const QJsonValue& member)
{
    const QJsonValue text = member.isObject() ? member.toObject().value(QStringLiteral("message")) : member;
    if (text.isString() && !text.toString().isEmpty())
        return text.toString();
    return QStringLiteral("服务返回错误");
}

// Writes a failure reason with any echo of the key masked: providers like to
// quote the key they rejected, and reasons end up on screen and in logs.
void fail(QString* error, QString reason, const QString& apiKey)
{
    if (!error)
        return;
    const QString key = apiKey.trimmed();
    if (!key.isEmpty())
        reason.replace(key, QStringLiteral("***"));
    *error = reason;
}

} // namespace

QString chatTranslate(const QString& endpoint, const QString& model, const QString& apiKey, const QString& systemPrompt,
                      const QString& userText, QString* error, int timeoutMs)
{
    const QString address = completionsAddress(endpoint);
    if (address.isEmpty()) {
        fail(error, QStringLiteral("未填写接口地址"), apiKey);
        return QString();
    }
    const QUrl url(address);
    if (!mayCarryCredential(url)) {
        fail(error, QStringLiteral("接口地址必须使用 https（本机地址除外）"), apiKey);
        return QString();
    }

    const HttpResult result = httpPost(url, requestBody(model, systemPrompt, userText),
                                       QByteArrayLiteral("application/json"), timeoutMs, 0, replylimit::kApi, apiKey);
    if (!result.ok || result.body.isEmpty()) {
        fail(error, result.error.isEmpty() ? QStringLiteral("请求失败（HTTP %1）").arg(result.status) : result.error,
             apiKey);
        return QString();
    }

    const QJsonObject reply = QJsonDocument::fromJson(result.body).object();
    // The member's presence decides, even when it is null or choices hold an answer.
    if (reply.contains(QStringLiteral("error"))) {
        fail(error, providerError(reply.value(QStringLiteral("error"))), apiKey);
        return QString();
    }
    const QJsonArray choices = reply.value(QStringLiteral("choices")).toArray();
    if (choices.isEmpty()) {
        fail(error, QStringLiteral("服务没有返回内容"), apiKey);
        return QString();
    }
    return choices.first()
        .toObject()
        .value(QStringLiteral("message"))
        .toObject()
        .value(QStringLiteral("content"))
        .toString();
}
