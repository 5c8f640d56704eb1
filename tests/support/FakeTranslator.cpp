/*
 * Plays three translation services and a token issuer, whose routes all lead to answer() with
 * their Service value. A call is recorded first; then a configured failure wins over a raw reply,
 * which wins over a reply built in the service's own format. Bing accepts only the newest token,
 * so a client must call Token before it. Settings and records are guarded by m_mutex, which
 * answer() holds throughout; translationOf() takes no lock and relies on that.
 */
#include "FakeTranslator.h"

#include "app/Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

QString queryValue(const TestHttpServer::Request& request, const QString& key)
{
    const int q = request.target.indexOf('?');
    const QUrlQuery query(QString::fromUtf8(q < 0 ? QByteArray() : request.target.mid(q + 1)));
    // Full decoding matters because the text is looked up as a table key: "/get?q=a%20b" gives "a
    // b". A missing query or key gives an empty string.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

TestHttpServer::Route jsonRoute(const QJsonDocument& doc)
{
    TestHttpServer::Route route;
    route.body = doc.toJson(QJsonDocument::Compact);
    route.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return route;
}

} // namespace

FakeTranslator::FakeTranslator(TestHttpServer& server) : m_server(server)
{
    const QList<QPair<QByteArray, Service>> paths = {
        {"/translate_a/single", Google}, {"/get", MyMemory}, {"/translate/auth", Token}, {"/translate", Bing}};
    for (const auto& path : paths) {
        // Copied out because path refers into a local list that is gone when the handler runs.
        const Service service = path.second;
        server.setHandler(path.first,
                          [this, service](const TestHttpServer::Request& request) { return answer(service, request); });
    }
}

void FakeTranslator::pointEndpoints()
{
    // All four share one base, since the request path alone tells the services apart. The
    // constructor does not do this, so clients reach the fake only after this call.
    for (const char* key : {"googleTranslate", "myMemory", "edgeTranslateAuth", "edgeTranslate"})
        Endpoints::setBase(QLatin1String(key), m_server.baseUrl());
}

const char* FakeTranslator::serviceName(Service service)
{
    switch (service) {
    case Google:
        return "google";
    case MyMemory:
        return "mymemory";
    case Token:
        return "token";
    case Bing:
        return "bing";
    }
    return "";
}

void FakeTranslator::setTranslation(const QString& text, const QString& translation)
{
    QMutexLocker lock(&m_mutex);
    // Matches the whole text exactly. A text without an entry comes back behind the service's tag,
    // so Google turns "Hi" into "G:Hi".
    m_table.insert(text, translation);
}

void FakeTranslator::setFailure(Service service, int status)
{
    QMutexLocker lock(&m_mutex);
    // Stays in force for every call until set to 0, which means no failure.
    m_failure[service] = status;
}

void FakeTranslator::setRawReply(Service service, const QByteArray& body)
{
    QMutexLocker lock(&m_mutex);
    // An empty body switches the raw reply off.
    m_raw[service] = body;
}

void FakeTranslator::setHtmlToken(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_htmlToken = on;
}

void FakeTranslator::setMyMemoryNotice(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_notice = on;
}

void FakeTranslator::setDelayMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delayMs = ms;
}

void FakeTranslator::reset()
{
    QMutexLocker lock(&m_mutex);
    // The bound is the number of Service values, which index these arrays; a new service needs it
    // raised. m_table is not touched, so translations outlive a reset.
    for (int i = 0; i < 4; ++i) {
        m_failure[i] = 0;
        m_raw[i].clear();
        m_requests[i].clear();
        m_texts[i].clear();
    }
    m_htmlToken = false;
    m_notice = false;
    m_mangling = false;
    m_delayMs = 0;
    // Numbering starts over, so the next token is tok-1 again. A client still holding tok-3 is
    // refused until it fetches a new one.
    m_tokensIssued = 0;
    m_order.clear();
}

int FakeTranslator::calls(Service service) const
{
    QMutexLocker lock(&m_mutex);
    return m_requests[service].size();
}

QList<TestHttpServer::Request> FakeTranslator::requests(Service service) const
{
    QMutexLocker lock(&m_mutex);
    return m_requests[service];
}

QStringList FakeTranslator::texts(Service service) const
{
    QMutexLocker lock(&m_mutex);
    return m_texts[service];
}

QStringList FakeTranslator::callOrder() const
{
    QMutexLocker lock(&m_mutex);
    return m_order;
}

QString FakeTranslator::lastToken() const
{
    QMutexLocker lock(&m_mutex);
    // Rebuilt from the counter in the form answer() issues; before the first token it reads
    // "tok-0".
    return QStringLiteral("tok-%1").arg(m_tokensIssued);
}

QString FakeTranslator::translationOf(const QString& text, const QString& tag) const
{
    const QString translation = m_table.value(text, tag + text);
    if (!m_mangling)
        return translation;
    // What real free translators do to format placeholders.
    QString mangled = translation;
    // "%1$s" becomes "% 1 $ s", and "%s has %d" becomes "% s has ％d" with a full-width percent
    // sign. Entries from the table are mangled as well, not just tagged text.
    static const QRegularExpression positional(QStringLiteral("%(\\d)\\$s"));
    mangled.replace(positional, QStringLiteral("% \\1 $ s"));
    mangled.replace(QStringLiteral("%s"), QStringLiteral("% s"));
    mangled.replace(QStringLiteral("%d"), QStringLiteral("％d"));
    return mangled;
}

void FakeTranslator::setMangling(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_mangling = on;
}

TestHttpServer::Route FakeTranslator::answer(Service service, const TestHttpServer::Request& request)
{
    // The mutex is not recursive, so nothing called from here may use the locking setters or
    // getters.
    QMutexLocker lock(&m_mutex);
    m_requests[service].append(request);
    m_order.append(QLatin1String(serviceName(service)));

    QString text;
    // The first two carry the text in the query, while Bing has it in a JSON array in the body.
    // Only the first element is read, so further texts of a batch are neither recorded nor
    // translated. A body that does not parse gives an empty text.
    if (service == Google || service == MyMemory)
        text = queryValue(request, QStringLiteral("q"));
    else if (service == Bing)
        text =
            QJsonDocument::fromJson(request.body).array().first().toObject().value(QStringLiteral("Text")).toString();
    if (service != Token)
        m_texts[service].append(text);

    TestHttpServer::Route route;
    // Checked before the service's own logic, so a failing Token call issues no token and a
    // failing Bing call does not look at the authorization.
    if (m_failure[service] != 0) {
        route.status = m_failure[service];
        route.body = "service failure";
    } else if (!m_raw[service].isEmpty()) {
        route.body = m_raw[service];
    } else {
        switch (service) {
        case Google: {
            // One segment per line, as the service splits sentences.
            QJsonArray segments;
            const QString translated = translationOf(text, QStringLiteral("G:"));
            int from = 0;
            while (from < translated.size()) {
                int end = translated.indexOf(QLatin1Char('\n'), from);
                // The line break stays with its segment, so joining the segments restores the
                // text: "G:a\nb" splits into "G:a\n" and "b". An empty translation gives no
                // segments.
                end = end < 0 ? translated.size() : end + 1;
                segments.append(QJsonArray{translated.mid(from, end - from), text, QJsonValue(), QJsonValue()});
                from = end;
            }
            route = jsonRoute(QJsonDocument(QJsonArray{segments, QJsonValue(), QStringLiteral("en")}));
            break;
        }
        case MyMemory: {
            const QString translated = m_notice ? QStringLiteral("MYMEMORY WARNING: YOU USED ALL AVAILABLE FREE "
                                                                 "TRANSLATIONS FOR TODAY.")
                                                : translationOf(text, QStringLiteral("M:"));
            const QString details =
                m_notice ? QStringLiteral("YOU USED ALL AVAILABLE FREE TRANSLATIONS FOR TODAY") : QString();
            // The quota notice shows only inside the JSON, as the text and a responseStatus of
            // 429. The HTTP status is left alone, so a client has to read the body to notice it.
            route = jsonRoute(QJsonDocument(
                QJsonObject{{QStringLiteral("responseData"),
                             QJsonObject{{QStringLiteral("translatedText"), translated}, {QStringLiteral("match"), 1}}},
                            {QStringLiteral("responseDetails"), details},
                            {QStringLiteral("responseStatus"), m_notice ? 429 : 200}}));
            break;
        }
        case Token:
            // The counter does not move here, so a token issued earlier stays valid.
            if (m_htmlToken) {
                route.body = "<!DOCTYPE html><html><body>moved</body></html>";
            } else {
                ++m_tokensIssued;
                route.body = "tok-" + QByteArray::number(m_tokensIssued);
            }
            break;
        case Bing: {
            // Only the latest number matches: once tok-2 is out, tok-1 gets a 401. This lets tests
            // make a cached token expire by requesting another.
            const QByteArray expected = "Bearer tok-" + QByteArray::number(m_tokensIssued);
            if (request.headers.value("authorization") != expected) {
                route.status = 401;
                route.body = R"({"error":{"code":401000,"message":"The request is not authorized"}})";
                break;
            }
            const QJsonObject translation{{QStringLiteral("text"), translationOf(text, QStringLiteral("B:"))},
                                          {QStringLiteral("to"), queryValue(request, QStringLiteral("to"))}};
            route = jsonRoute(
                QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("translations"), QJsonArray{translation}}}}));
            break;
        }
        }
    }
    // Set last because jsonRoute() replaces the whole route; set earlier, the delay would be lost.
    // Here it also covers failures and raw replies.
    route.stallMs = m_delayMs;
    return route;
}
