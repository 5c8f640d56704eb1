#include "accounts/SkinImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace skin {

namespace {

QString notASkin()
{
    return QStringLiteral("这张图不是有效的皮肤（需要 64×64 或 64×32）");
}

// Copies the w×h block at (x, y) to (x + dx, y + dy), mirrored left to right.
void copyMirrored(QImage& image, int x, int y, int dx, int dy, int w, int h)
{
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col)
            image.setPixel(x + dx + w - 1 - col, y + dy + row, image.pixel(x + col, y + row));
    }
}

} // namespace

QString inputProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("这个 PNG 读不出来");
    if (info.size() > kMaxFileBytes)
        return notASkin();
    QImageReader reader(path, "png");
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        return QStringLiteral("这个 PNG 读不出来");
    const QSize size = reader.size();
    if (size != QSize(64, 64) && size != QSize(64, 32))
        return notASkin();
    return QString();
}

QImage readSkin(const QString& path, QString* problem)
{
    const QString why = inputProblem(path);
    if (!why.isEmpty()) {
        if (problem)
            *problem = why;
        return QImage();
    }
    QImageReader reader(path, "png");
    reader.setDecideFormatFromContent(false);
    const QImage image = reader.read();
    if (image.isNull() || (image.size() != QSize(64, 64) && image.size() != QSize(64, 32))) {
        if (problem)
            *problem = QStringLiteral("这个 PNG 读不出来");
        return QImage();
    }
    return toModernLayout(image);
}

QImage toModernLayout(const QImage& image)
{
    QImage source = image.convertToFormat(QImage::Format_ARGB32);
    if (source.size() != QSize(64, 32))
        return source;
    QImage out(64, 64, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            out.setPixel(x, y, source.pixel(x, y));
    }
    // The leg: top and bottom faces, then the four sides with front and back swapped sides.
    copyMirrored(out, 4, 16, 16, 32, 4, 4);
    copyMirrored(out, 8, 16, 16, 32, 4, 4);
    copyMirrored(out, 0, 20, 24, 32, 4, 12);
    copyMirrored(out, 4, 20, 16, 32, 4, 12);
    copyMirrored(out, 8, 20, 8, 32, 4, 12);
    copyMirrored(out, 12, 20, 16, 32, 4, 12);
    // The arm, the same way.
    copyMirrored(out, 44, 16, -8, 32, 4, 4);
    copyMirrored(out, 48, 16, -8, 32, 4, 4);
    copyMirrored(out, 40, 20, 0, 32, 4, 12);
    copyMirrored(out, 44, 20, -8, 32, 4, 12);
    copyMirrored(out, 48, 20, -16, 32, 4, 12);
    copyMirrored(out, 52, 20, -8, 32, 4, 12);
    return out;
}

QImage face(const QImage& skin, int size)
{
    if (skin.width() < 16 || skin.height() < 16)
        return QImage();
    return skin.copy(8, 8, 8, 8).scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace skin
