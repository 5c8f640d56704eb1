#include "mods/TranslationService.h"

#include "app/Endpoints.h"
#include "app/Http.h"
#include "mods/FreeTranslators.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace {

constexpr int kChunkLength = 400;
constexpr int kLastBreakSearched = 201;
constexpr int kTokenTimeoutMs = 5000;

enum Engine { Google = 1, Bing = 2, MyMemory = 3 };

bool isBreakMark(QChar c)
{
    static const QString marks = QStringLiteral("\n.!;?。！；？");
    return marks.contains(c);
}

QVector<int> engineOrder(int engine)
{
    switch (engine) {
    case Google:
        return {Google, MyMemory, Bing};
    case Bing:
        return {Bing, MyMemory, Google};
    default:
        return {MyMemory, Google, Bing};
    }
}

QString cacheKey(const QString& text, const QString& target)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((target + QLatin1Char('\n') + text).toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

QStringList splitTranslationChunks(const QString& text)
{
    QStringList chunks;
    QString rest = text;
    while (rest.size() > kChunkLength) {
        int length = kChunkLength;
        if (rest.at(kChunkLength - 1).isHighSurrogate())
            length = kChunkLength - 1;
        for (int i = kChunkLength; i >= kLastBreakSearched; --i) {
            if (isBreakMark(rest.at(i))) {
                length = i + 1;
                break;
            }
        }
        chunks.append(rest.left(length));
        rest.remove(0, length);
    }
    if (!rest.isEmpty())
        chunks.append(rest);
    return chunks;
}

TranslationService::TranslationService(Clock clock) : m_clock(std::move(clock)) {}

TranslationService& TranslationService::instance()
{
    static TranslationService service;
    return service;
}

qint64 TranslationService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

int TranslationService::cacheSize() const
{
    QMutexLocker lock(&m_cacheMutex);
    return m_cache.size();
}

QString TranslationService::translate(const QString& text, const QString& target, int engine, QString* error)
{
    if (text.trimmed().isEmpty())
        return text;

    const QString key = cacheKey(text, target);
    {
        QMutexLocker lock(&m_cacheMutex);
        const auto hit = m_cache.constFind(key);
        if (hit != m_cache.constEnd())
            return hit.value();
    }

    const QStringList chunks = splitTranslationChunks(text);
    QStringList reasons;
    for (const int candidate : engineOrder(engine)) {
        std::atomic<qint64>& backoff = m_backoffUntil[candidate - 1];
        const qint64 until = backoff.load();
        if (until != 0 && until >= now()) {
            reasons.append(QStringLiteral("%1：最近连接失败，本次跳过").arg(freeEngineName(candidate)));
            continue;
        }
        backoff.store(0);

        QString reason;
        const QString output = runEngine(candidate, chunks, target, &reason);
        if (output.trimmed().isEmpty()) {
            backoff.store(now() + kBackoffMs);
            reasons.append(QStringLiteral("%1：%2").arg(freeEngineName(candidate),
                                                        reason.isEmpty() ? QStringLiteral("无结果") : reason));
            continue;
        }
        {
            QMutexLocker lock(&m_cacheMutex);
            if (m_cache.size() > kCacheLimit)
                m_cache.clear();
            m_cache.insert(key, output);
        }
        return output;
    }
    if (error)
        *error = reasons.join(QStringLiteral("；"));
    return QString();
}

// The chunks of one text through one engine, joined; empty with the failing
// chunk's reason as soon as one chunk gives nothing.
QString TranslationService::runEngine(int engine, const QStringList& chunks, const QString& target, QString* error)
{
    QString output;
    for (const QString& chunk : chunks) {
        QString reason;
        QString piece;
        switch (engine) {
        case Google:
            piece = googleTranslate(chunk, target, &reason);
            break;
        case Bing:
            piece = bingChunk(chunk, target, &reason);
            break;
        default:
            piece = myMemoryTranslate(chunk, target, &reason);
            break;
        }
        if (piece.trimmed().isEmpty()) {
            *error = reason;
            return QString();
        }
        output += piece;
    }
    return output;
}

QString TranslationService::bingChunk(const QString& chunk, const QString& target, QString* error)
{
    const QString token = edgeToken(error);
    if (token.isEmpty())
        return QString();
    return bingTranslate(chunk, target, token, error);
}

QString TranslationService::edgeToken(QString* error)
{
    // Held across the request, so concurrent callers share one fetch.
    QMutexLocker lock(&m_tokenMutex);
    if (!m_token.isEmpty() && now() + kTokenRefreshMarginMs < m_tokenExpiry)
        return m_token;

    const HttpResult result =
        httpGet(QUrl(Endpoints::url(QStringLiteral("edgeTranslateAuth"), QStringLiteral("/translate/auth"))),
                kTokenTimeoutMs, 0, replylimit::kApi);
    const QString token = QString::fromUtf8(result.body).trimmed();
    // An HTML page in place of a token means the service has moved or gone.
    if (!result.ok || token.isEmpty() || token.startsWith(QLatin1Char('<'))) {
        if (error)
            *error = result.error.isEmpty() ? QStringLiteral("无法获取必应翻译令牌（接口可能已下线）") : result.error;
        return QString();
    }
    m_token = token;
    m_tokenExpiry = now() + kTokenLifetimeMs;
    return m_token;
}

QString translate(const QString& text, const QString& target, int engine, QString* error)
{
    return TranslationService::instance().translate(text, target, engine, error);
}

QString edgeTranslatorToken(QString* error)
{
    return TranslationService::instance().edgeToken(error);
}
