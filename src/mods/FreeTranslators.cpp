/*
 * Translates one text through one of three web services, each with its own request form and reply
 * layout. The Google and MyMemory calls put the text in the query string, while the Bing call
 * posts it as JSON and needs a token from the caller. All three build their address with
 * urlWithQuery, then check transport, JSON shape and content in that order, so the reason in
 * *error belongs to the first step that failed. No state is shared between calls except the
 * MyMemory contact address.
 */
#include "mods/FreeTranslators.h"

#include "app/Endpoints.h"
#include "app/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kGoogleTimeoutMs = 5000;
constexpr int kMyMemoryTimeoutMs = 6000;
constexpr int kBingTimeoutMs = 8000;

using QueryItems = QList<QPair<QString, QString>>;

// key=value pairs with every value fully percent-encoded: QUrlQuery leaves "+"
// alone, which servers read as a space.
QUrl urlWithQuery(const QString& key, const QString& path, const QueryItems& items)
{
    QByteArray query;
    for (const auto& item : items) {
        if (!query.isEmpty())
            query += '&';
        // A text of "a+b" becomes "a%2Bb" here, and "&" or "=" inside a text cannot split the
        // pair.
        query += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    QUrl url(Endpoints::url(key, path));
    // Percent-encoded output is pure ASCII, so the Latin-1 conversion loses nothing.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString orDefault(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

// The contact address MyMemory asks of heavy users, made once per process from
// random digits so that nothing stable about this machine leaves it. The
// domain lies under a top-level domain reserved never to resolve.
QString myMemoryContact()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // they all send the same address.
    static const QString address = [] {
        // The mask keeps 48 bits, which is exactly the 12 hex digits the next line pads to: a
        // value of 0xabc gives "000000000abc".
        const quint64 random = QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFull;
        return QStringLiteral("varn-%1@launcher.invalid").arg(random, 12, 16, QLatin1Char('0'));
    }();
    return address;
}

// The language code the Microsoft service expects for the Chinese scripts.
QString bingLanguage(const QString& target)
{
    if (target.compare(QLatin1String("zh-CN"), Qt::CaseInsensitive) == 0 || target == QLatin1String("zh") ||
        target == QLatin1String("zh_cn"))
        return QStringLiteral("zh-Hans");
    if (target.compare(QLatin1String("zh-TW"), Qt::CaseInsensitive) == 0 || target == QLatin1String("zh_tw"))
        return QStringLiteral("zh-Hant");
    // Other codes, such as "ja", go to the service as they are.
    return target;
}

} // namespace

QString googleTranslate(const QString& text, const QString& target, QString* error)
{
    const QUrl url = urlWithQuery(QStringLiteral("googleTranslate"), QStringLiteral("/translate_a/single"),
                                  {{QStringLiteral("client"), QStringLiteral("gtx")},
                                   {QStringLiteral("sl"), QStringLiteral("auto")},
                                   {QStringLiteral("tl"), target},
                                   {QStringLiteral("dt"), QStringLiteral("t")},
                                   {QStringLiteral("q"), text}});
    const HttpResult result = httpGet(url, kGoogleTimeoutMs, 0, replylimit::kApi);
    // A reply without a body counts as a failure even if the request went through; orDefault
    // supplies a reason when the result carries none.
    if (!result.ok || result.body.isEmpty()) {
        *error = orDefault(result.error, QStringLiteral("谷歌翻译无法连接"));
        return QString();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    // Malformed JSON yields a null document, so it ends here too.
    if (!doc.isArray()) {
        *error = QStringLiteral("谷歌翻译返回格式异常");
        return QString();
    }
    const QJsonArray root = doc.array();
    if (root.isEmpty() || !root.first().isArray()) {
        *error = QStringLiteral("谷歌翻译返回为空");
        return QString();
    }
    QString joined;
    // The first element lists the translated segments, and each segment starts with its
    // translation: [[["你好","Hello"],["世界","World"]]] gives "你好世界". Segments must be joined, or a
    // longer text would lose all but its first piece.
    for (const QJsonValue& segment : root.first().toArray()) {
        // toArray() is empty for anything that is not an array, so odd segments are skipped rather
        // than failing the whole text.
        const QJsonArray parts = segment.toArray();
        if (!parts.isEmpty())
            joined += parts.first().toString();
    }
    if (joined.isEmpty())
        *error = QStringLiteral("谷歌翻译结果为空");
    return joined;
}

QString myMemoryTranslate(const QString& text, const QString& target, QString* error)
{
    // Only the bare "zh" is rewritten; "zh-TW" or "ja" stays as given. With "zh" the pair sent is
    // "en|zh-CN".
    const QString language =
        target.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0 ? QStringLiteral("zh-CN") : target;
    const QUrl url = urlWithQuery(QStringLiteral("myMemory"), QStringLiteral("/get"),
                                  {{QStringLiteral("q"), text},
                                   {QStringLiteral("langpair"), QStringLiteral("en|") + language},
                                   {QStringLiteral("de"), myMemoryContact()}});
    const HttpResult result = httpGet(url, kMyMemoryTimeoutMs, 0, replylimit::kApi);
    if (!result.ok || result.body.isEmpty()) {
        *error = orDefault(result.error, QStringLiteral("MyMemory 无法连接"));
        return QString();
    }
    // A body that is not a JSON object becomes an empty object, which leaves the translation empty
    // and leads to the error branch below.
    const QJsonObject reply = QJsonDocument::fromJson(result.body).object();
    const QString translated =
        reply.value(QStringLiteral("responseData")).toObject().value(QStringLiteral("translatedText")).toString();
    // Quota and length notices come back in place of the translation.
    if (translated.isEmpty() || translated.startsWith(QLatin1String("MYMEMORY"), Qt::CaseInsensitive) ||
        translated.contains(QLatin1String("QUERY LENGTH LIMIT"), Qt::CaseInsensitive)) {
        // The service's own explanation is preferred; the fixed text steps in when the field is
        // missing or not a string.
        const QJsonValue details = reply.value(QStringLiteral("responseDetails"));
        *error = details.isString() ? details.toString() : QStringLiteral("MyMemory 返回空或已达配额");
        return QString();
    }
    return translated;
}

QString bingTranslate(const QString& text, const QString& target, const QString& token, QString* error)
{
    const QUrl url = urlWithQuery(
        QStringLiteral("edgeTranslate"), QStringLiteral("/translate"),
        {{QStringLiteral("api-version"), QStringLiteral("3.0")}, {QStringLiteral("to"), bingLanguage(target)}});
    // The service takes a list of texts, so the single text is wrapped: [{"Text":"Hello"}].
    const QByteArray body =
        QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("Text"), text}}}).toJson(QJsonDocument::Compact);
    const HttpResult result =
        httpPost(url, body, QByteArrayLiteral("application/json"), kBingTimeoutMs, 0, replylimit::kApi, token);
    if (!result.ok || result.body.isEmpty()) {
        *error = orDefault(result.error, QStringLiteral("必应翻译请求失败（HTTP %1）").arg(result.status));
        return QString();
    }
    // An error reply that is a JSON object, not an array, turns into an empty array here and is
    // reported as an empty answer.
    const QJsonArray reply = QJsonDocument::fromJson(result.body).array();
    if (reply.isEmpty()) {
        *error = QStringLiteral("必应翻译返回为空");
        return QString();
    }
    // The expected layout is [{"translations":[{"text":"…"}]}]: one outer entry for the one text
    // sent, one inner entry for the one target language.
    const QJsonArray translations = reply.first().toObject().value(QStringLiteral("translations")).toArray();
    if (translations.isEmpty()) {
        *error = QStringLiteral("必应翻译没有给出译文");
        return QString();
    }
    return translations.first().toObject().value(QStringLiteral("text")).toString();
}

QStringList freeEngineNames()
{
    return {QStringLiteral("自动（推荐）"), QStringLiteral("谷歌"), QStringLiteral("必应"), QStringLiteral("MyMemory")};
}

QString freeEngineName(int index)
{
    const QStringList names = freeEngineNames();
    // An index of -1 gives the automatic choice and 9 gives MyMemory.
    return names.at(std::clamp(index, 0, int(names.size()) - 1));
}
