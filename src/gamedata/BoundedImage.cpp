#include "gamedata/BoundedImage.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// A reader over the bytes in place, PNG only (the format is named, not guessed).
struct PngReader
{
    explicit PngReader(const QByteArray& bytes) : reader(&buffer, "png")
    {
        buffer.setData(bytes); // shared, not copied
        buffer.open(QIODevice::ReadOnly);
        reader.setDecideFormatFromContent(false);
    }
    QBuffer buffer;
    QImageReader reader;
};

bool isBounded(const QSize& size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxImageSide && size.height() <= kMaxImageSide;
}

} // namespace

QSize pngSize(const QByteArray& bytes)
{
    PngReader png(bytes);
    return png.reader.canRead() ? png.reader.size() : QSize();
}

bool isBoundedPng(const QByteArray& bytes)
{
    return isBounded(pngSize(bytes));
}

QImage decodeBoundedPng(const QByteArray& bytes)
{
    PngReader png(bytes);
    if (!png.reader.canRead() || !isBounded(png.reader.size()))
        return QImage();
    return png.reader.read();
}

QImage readBoundedImage(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !isBounded(reader.size()))
        return QImage();
    return reader.read();
}
