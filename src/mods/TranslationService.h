#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Translates text through the free translators: a cache of whole results,
// long texts cut into chunks, the engines tried in an order chosen by the
// engine setting, and an engine that just failed left out for ten minutes.
// Blocking; safe to call from several worker threads at once.
class TranslationService
{
public:
    // Milliseconds since the Unix epoch.
    using Clock = std::function<qint64()>;

    // A failed engine is skipped for this long.
    static constexpr qint64 kBackoffMs = 600000;
    // An Edge token is kept this long, and fetched anew this close to its end.
    static constexpr qint64 kTokenLifetimeMs = 540000;
    static constexpr qint64 kTokenRefreshMarginMs = 60000;
    // The cache is emptied before an insertion once it holds more than this.
    static constexpr int kCacheLimit = 2000;

    // clock defaults to the wall clock.
    explicit TranslationService(Clock clock = Clock());
    TranslationService(const TranslationService&) = delete;
    TranslationService& operator=(const TranslationService&) = delete;

    // The process-wide service behind translate().
    static TranslationService& instance();

    // See translate().
    QString translate(const QString& text, const QString& target, int engine, QString* error);
    // See edgeTranslatorToken().
    QString edgeToken(QString* error);
    // Number of cached translations.
    int cacheSize() const;

private:
    QString runEngine(int engine, const QStringList& chunks, const QString& target, QString* error);
    QString bingChunk(const QString& chunk, const QString& target, QString* error);
    qint64 now() const;

    Clock m_clock;
    mutable QMutex m_cacheMutex;
    QHash<QString, QString> m_cache;
    std::atomic<qint64> m_backoffUntil[3] = {{0}, {0}, {0}}; // engines 1..3
    QMutex m_tokenMutex;
    QString m_token;
    qint64 m_tokenExpiry = 0;
};

// Cuts text into the pieces sent one request each: at most 401 characters,
// ending just after a break mark found from position 400 down to 201, else
// after 400 characters (399 when that would split a surrogate pair).
QStringList splitTranslationChunks(const QString& text);

// The translation of text into target ("zh-CN") with free engine `engine`
// (0 automatic, 1 Google, 2 Bing, 3 MyMemory). A blank text comes back as it
// is; on failure the result is empty and *error (when given) holds one reason
// per engine, joined by "；".
QString translate(const QString& text, const QString& target, int engine, QString* error);
// A valid Edge translator token, cached for eight minutes; empty with *error on failure.
QString edgeTranslatorToken(QString* error);
