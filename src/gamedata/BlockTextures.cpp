#include "gamedata/BlockTextures.h"

#include "gamedata/AssetPack.h"
#include "gamedata/BoundedImage.h"
#include "gamedata/DataFolder.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr quint32 kMaxEntries = 100000;
constexpr quint16 kMaxNameBytes = 300;
// The game's block textures fill a few megabytes; anything far larger is no texture pack.
constexpr qint64 kMaxPackBytes = qint64(256) << 20;
constexpr int kTileSide = 16;

struct PictureCaches
{
    bool searched = false;
    QHash<QString, QByteArray> packTextures;
    QString textureFolder; // empty when no folder exists
    QHash<QString, QImage> textureCache;
    QStringList dataFolders; // empty: the defaults
};

PictureCaches& caches()
{
    static PictureCaches instance;
    return instance;
}

QStringList dataFolders()
{
    const QStringList& chosen = caches().dataFolders;
    if (!chosen.isEmpty())
        return chosen;
    return programDataFolders();
}

QByteArray readPackFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPackBytes)
        return QByteArray();
    return file.readAll();
}

// The first folder with the container and the first with loose textures, read once.
void searchOnce(PictureCaches& c)
{
    if (c.searched)
        return;
    c.searched = true;
    const QStringList folders = dataFolders();
    for (const QString& folder : folders) {
        const QString pack = folder + QStringLiteral("/textures.pak");
        if (QFileInfo::exists(pack)) {
            c.packTextures = readTexturePack(readPackFile(pack));
            break;
        }
    }
    for (const QString& folder : folders) {
        const QString loose = folder + QStringLiteral("/textures/block");
        if (QFileInfo(loose).isDir()) {
            c.textureFolder = loose;
            break;
        }
    }
}

// An animation strip keeps its first frame; every picture becomes one tile.
QImage prepared(const QImage& image)
{
    QImage picture = image;
    if (picture.height() > picture.width() && picture.height() % picture.width() == 0)
        picture = picture.copy(0, 0, picture.width(), picture.width());
    return picture.scaled(kTileSide, kTileSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage findPicture(const PictureCaches& c, const QString& candidate)
{
    QImage image = decodeBoundedPng(c.packTextures.value(candidate));
    // Ids come from template files too: only a plain name may become a path.
    if (image.isNull() && !c.textureFolder.isEmpty() && isSafeDataName(candidate) &&
        !candidate.contains(QLatin1Char('/')))
        image = readBoundedImage(c.textureFolder + QLatin1Char('/') + candidate + QStringLiteral(".png"));
    return image;
}

} // namespace

QHash<QString, QByteArray> readTexturePack(const QByteArray& bytes)
{
    QHash<QString, QByteArray> textures;
    quint32 version = 0;
    quint32 count = 0;
    if (!readAssetPackHeader(bytes, &version, &count) || version != 1 || count < 1 || count > kMaxEntries)
        return textures;
    // Unlike the asset store, a texture pack is read only while it is sound:
    // the first odd entry ends the list.
    const quint64 length = quint64(bytes.size());
    walkAssetPackIndex(bytes, count, [&](const QByteArray& name, quint32 offset, quint32 size) {
        if (name.isEmpty() || name.size() > kMaxNameBytes || size == 0 || quint64(offset) + size > length)
            return false;
        textures.insert(QString::fromUtf8(name), bytes.mid(int(offset), int(size)));
        return true;
    });
    return textures;
}

QImage blockPicture(const QString& id, bool top)
{
    static const QString prefix = QStringLiteral("minecraft:");
    const QString name = id.startsWith(prefix) ? id.mid(prefix.size()) : id;
    const QString key = name + (top ? QStringLiteral("|top") : QStringLiteral("|side"));
    PictureCaches& c = caches();
    const auto cached = c.textureCache.constFind(key);
    if (cached != c.textureCache.constEnd())
        return cached.value();

    searchOnce(c);
    QImage picture;
    const QString faceName = name + (top ? QStringLiteral("_top") : QStringLiteral("_side"));
    for (const QString& candidate : {faceName, name}) {
        const QImage image = findPicture(c, candidate);
        if (!image.isNull()) {
            picture = prepared(image);
            break;
        }
    }
    c.textureCache.insert(key, picture);
    return picture;
}

void resetAtlasCaches()
{
    PictureCaches& c = caches();
    c.searched = false;
    c.packTextures.clear();
    c.textureFolder.clear();
    c.textureCache.clear();
}

void setBlockPictureFolders(const QStringList& folders)
{
    caches().dataFolders = folders;
    resetAtlasCaches();
}
