/*
 * Downloads news pictures and hands them out at the widths asked for. request answers from
 * m_pixmaps when it can; otherwise it parks the callback in m_waiters under URL and width, and
 * starts a download unless m_pending shows one running for that URL. onFinished then serves the
 * waiting widths from that one picture. The full-size picture is not kept, so a width first asked
 * for later means another download.
 */
#include "launch/NewsImageCache.h"

#include "app/Http.h"
#include "app/ReplyLimit.h"

#include <QCoreApplication>
#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

QString keyOf(const QString& url, int width)
{
    return url + QLatin1Char('@') + QString::number(width);
}

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

NewsImageCache& NewsImageCache::instance()
{
    // Owned by the application, so its network manager goes before the event loop does.
    static NewsImageCache* cache = new NewsImageCache(QCoreApplication::instance());
    return *cache;
}

NewsImageCache::NewsImageCache(QObject* parent) : QObject(parent) {}
NewsImageCache::~NewsImageCache() = default;

QPixmap NewsImageCache::cached(const QString& url) const
{
    // Looks up the detail width only; a thumbnail of the same URL is not found here.
    return m_pixmaps.value(keyOf(url, kDetailWidth));
}

void NewsImageCache::request(const QString& url, int width, std::function<void(const QPixmap&)> done)
{
    const QUrl address(url);
    // Returns without calling done, just as a failed download does.
    if (url.isEmpty() || !isWebUrl(address))
        return;
    const QString key = keyOf(url, width);
    const auto found = m_pixmaps.constFind(key);
    if (found != m_pixmaps.constEnd()) {
        done(found.value());
        return;
    }
    m_waiters[key].append(std::move(done));
    if (m_pending.contains(url))
        return;
    m_pending.insert(url);
    QNetworkRequest request(address);
    applyDefaultHeaders(request);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network.get(request);
    auto* limit = new ReplyLimit(reply, replylimit::kImage);
    connect(reply, &QNetworkReply::finished, this, [this, reply, limit, url] { onFinished(reply, limit, url); });
}

void NewsImageCache::onFinished(QNetworkReply* reply, ReplyLimit* limit, const QString& url)
{
    reply->deleteLater();
    // Cleared before the callbacks run, so that one of them can start a new download of this URL.
    m_pending.remove(url);
    QImage picture;
    if (!limit->exceeded() && reply->error() == QNetworkReply::NoError)
        picture.loadFromData(limit->takeBody());

    const QString prefix = url + QLatin1Char('@');
    // Keys are collected first because take() and any request made from a callback change
    // m_waiters, which would upset the iteration.
    QList<QString> keys;
    for (auto it = m_waiters.constBegin(); it != m_waiters.constEnd(); ++it) {
        if (it.key().startsWith(prefix))
            keys.append(it.key());
    }
    for (const QString& key : keys) {
        // Taken out even when there is no picture, so a later request starts afresh.
        const QVector<std::function<void(const QPixmap&)>> callbacks = m_waiters.take(key);
        if (picture.isNull())
            continue;
        // The width follows the last "@", since the URL may contain one itself.
        const int width = key.mid(key.lastIndexOf(QLatin1Char('@')) + 1).toInt();
        // Pictures are only made smaller: 1600x900 becomes 208x117 for a thumbnail, while one 150
        // wide stays as it is.
        const QImage scaled = width > 0 && width < picture.width()
                                  ? picture.scaledToWidth(width, Qt::SmoothTransformation)
                                  : picture;
        const QPixmap pixmap = QPixmap::fromImage(scaled);
        m_pixmaps.insert(key, pixmap);
        for (const auto& callback : callbacks)
            callback(pixmap);
    }
}
