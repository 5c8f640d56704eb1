#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QVector>

#include <functional>

class QNetworkReply;
class ReplyLimit;

// The news pictures of this run, in memory: one download per URL whatever widths wait for it,
// each width scaled once and kept until the process ends. Only http and https pictures are
// fetched. GUI thread only.
class NewsImageCache : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(NewsImageCache)

public:
    // Widths of the list thumbnails and of the detail page's picture.
    static constexpr int kThumbWidth = 208;
    static constexpr int kDetailWidth = 760;

    static NewsImageCache& instance();
    ~NewsImageCache() override;

    // The detail-width picture of url, or a null pixmap.
    QPixmap cached(const QString& url) const;
    // Delivers url's picture scaled to at most width: at once when cached, else when the
    // download ends. A failed download drops the callback without calling it.
    void request(const QString& url, int width, std::function<void(const QPixmap&)> done);

private:
    explicit NewsImageCache(QObject* parent);
    void onFinished(QNetworkReply* reply, ReplyLimit* limit, const QString& url);

    QNetworkAccessManager m_network;
    QHash<QString, QPixmap> m_pixmaps;
    QHash<QString, QVector<std::function<void(const QPixmap&)>>> m_waiters;
    QSet<QString> m_pending;
};
