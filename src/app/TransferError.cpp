/*
 * Turns the raw reason of a failed transfer into a Chinese sentence for the user. An HTTP status
 * is looked for first, then a table of known wordings, and a reason that fits neither gets a
 * general network error. The status or the raw reason stays in brackets, so the detail is not
 * lost. Text that already contains Chinese comes back unchanged, so translating a result twice
 * does no harm.
 */
#include "app/TransferError.h"

#include <QRegularExpression>

namespace {

bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        // Covers ideographs only; text whose sole Chinese part is punctuation does not count.
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

QString statusText(int status)
{
    switch (status) {
    case 401:
    case 403:
        return QStringLiteral("服务器拒绝了访问");
    case 404:
    case 410:
        return QStringLiteral("服务器上没有这个文件");
    case 429:
        return QStringLiteral("请求太频繁，服务器暂时拒绝，请稍后再试");
    default:
        break;
    }
    // Reached by codes the switch does not name: 503 is a server error, while 400 falls through to
    // the general refusal.
    if (status >= 500)
        return QStringLiteral("服务器出错，请稍后再试");
    return QStringLiteral("服务器拒绝了请求");
}

// The Chinese sentence for an English reason, or an empty string when none fits.
QString sentenceFor(const QString& reason)
{
    struct Rule
    {
        const char* pattern;
        const char* text;
    };
    // Qt's and libcurl's wording for each failure, most specific first.
    static const Rule rules[] = {
        {"host .* not found|resolve host|resolve proxy|name or service not known|no address associated",
         "找不到服务器，请检查网络连接"},
        {"connection refused", "服务器拒绝连接"},
        {"timed out|timeout|operation canceled|operation cancelled", "连接超时，请检查网络后重试"},
        {"ssl|tls|certificate|handshake", "安全连接（TLS）失败，请检查系统时间或网络代理"},
        {"network unreachable|network is unreachable|host unreachable|no route|network access is disabled|"
         "network session|temporary network failure|couldn't connect|could not connect|failed to connect",
         "无法连接到服务器，请检查网络连接"},
        {"proxy", "代理服务器连接失败，请检查代理设置"},
        {"closed|reset|failure when receiving|server returned nothing|partial file|transferred a partial|"
         "connection was|empty reply|recv failure|send failure|stalled",
         "连接中途断开，请重试"},
        {"size mismatch|exhausted retries|ignored range", "下载的文件大小不对，请重试"},
        {"hash mismatch|cannot hash", "下载的文件校验不符，请重试"},
        {"cannot open output|write", "无法写入下载的文件"},
    };
    // The first match wins, so the order of the rules matters: "Proxy connection refused" is
    // reported as a refused connection, not as a proxy problem.
    for (const Rule& rule : rules) {
        const QRegularExpression pattern(QLatin1String(rule.pattern), QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(reason).hasMatch())
            return QString::fromUtf8(rule.text);
    }
    return QString();
}

} // namespace

QString transferErrorText(const QString& reason)
{
    const QString raw = reason.trimmed();
    if (raw.isEmpty() || hasChinese(raw))
        return reason;

    // Matches "HTTP 404", "HTTP/404" and "HTTP/1.1 404", capturing 404 each time. The closing word
    // boundary keeps "HTTP 4041" from being read as 404.
    static const QRegularExpression httpStatus(QStringLiteral("\\bHTTP[ /]?(?:\\d(?:\\.\\d)? )?(\\d{3})\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch status = httpStatus.match(raw);
    if (status.hasMatch())
        return QStringLiteral("%1（HTTP %2）").arg(statusText(status.captured(1).toInt()), status.captured(1));

    // "Connection refused" becomes "服务器拒绝连接（Connection refused）"; an empty sentence means that no
    // rule matched.
    const QString sentence = sentenceFor(raw);
    if (sentence.isEmpty())
        return QStringLiteral("网络错误（%1）").arg(raw);
    return QStringLiteral("%1（%2）").arg(sentence, raw);
}
