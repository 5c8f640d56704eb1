// Project icons of ModManager: a table in memory, a disk cache under the game
// directory and asynchronous downloads on the GUI thread, with limits on what
// a reply or a cache file may cost to decode.
#include "mods/ModManager.h"

#include "app/Config.h"
#include "app/FileCheck.h"
#include "app/Http.h"
#include "app/ReplyLimit.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmapCache>
#include <QSaveFile>
#include <QTimer>

namespace {

constexpr qint64 kMaxIconBytes = 2 * 1024 * 1024;
constexpr int kMaxIconSide = 2048;
constexpr int kIconSize = 96;

// Decodes an icon whose header announces at most 2048 x 2048 pixels; null otherwise.
QImage decodeIcon(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxIconBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide)
        return QImage();
    return reader.read();
}

QByteArray readCacheFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIconBytes)
        return QByteArray();
    return file.readAll();
}

} // namespace

QString ModManager::iconCachePath(const QString& url) const
{
    const QString name = QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
    return Config::instance().gameDir + QStringLiteral("/cache/icons/") + name + QStringLiteral(".img");
}

void ModManager::acceptIcon(const QString& url, const QImage& image)
{
    const QPixmap pixmap = QPixmap::fromImage(image).scaled(kIconSize, kIconSize, Qt::KeepAspectRatioByExpanding,
                                                            Qt::SmoothTransformation);
    m_icons.insert(url, pixmap);
    emit iconReady(url, pixmap);
}

void ModManager::requestIcon(const QString& url)
{
    if (url.isEmpty())
        return;
    const auto known = m_icons.constFind(url);
    if (known != m_icons.constEnd()) {
        emit iconReady(url, known.value());
        return;
    }
    const QString cachePath = iconCachePath(url);
    const QImage cached = decodeIcon(readCacheFile(cachePath));
    if (!cached.isNull()) {
        acceptIcon(url, cached);
        return;
    }
    const QUrl address(url);
    if (!mayCarryCredential(address))
        return; // only https, or plain http to this machine

    QNetworkRequest request(address);
    applyDefaultHeaders(request);
    QNetworkReply* reply = m_network->get(request);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(m_iconTimeoutMs);
    auto* limit = new ReplyLimit(reply, kMaxIconBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, limit, url, cachePath] {
        reply->deleteLater();
        if (limit->exceeded() || reply->error() != QNetworkReply::NoError)
            return;
        const QImage image = decodeIcon(limit->takeBody());
        if (image.isNull())
            return;
        ensureDir(QFileInfo(cachePath).absolutePath());
        QSaveFile file(cachePath);
        if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG"))
            file.commit();
        acceptIcon(url, image);
    });
}

void ModManager::clearIconCache()
{
    m_icons.clear();
    QPixmapCache::clear();
}
