#include "window/CardBackground.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace {

// Scales picture so that it covers size completely and draws it centred, cropped evenly.
void drawCovering(QPainter& painter, const QImage& picture, const QSize& size)
{
    const double scale = qMax(double(size.height()) / picture.height(), double(size.width()) / picture.width());
    const QSize scaled(int(picture.width() * scale + 0.5), int(picture.height() * scale + 0.5));
    const QImage fitted = picture.scaled(scaled, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted);
}

} // namespace

QString CardBackground::keyOf(const Source& source)
{
    return QStringLiteral("%1x%2|%3|%4|%5|%6")
        .arg(source.cardSize.width())
        .arg(source.cardSize.height())
        .arg(source.imagePath)
        .arg(source.dim)
        .arg(1)
        .arg(source.accentName);
}

bool CardBackground::rebuild(const Source& source, bool force)
{
    if (force)
        m_key.clear();
    const QString key = keyOf(source);
    if (m_built && key == m_key)
        return false;
    m_key = key;
    m_built = true;
    m_image = QImage();
    m_blurred = QImage();

    if (source.imagePath.isEmpty() || !QFileInfo(source.imagePath).isFile())
        return true;
    QImageReader reader(source.imagePath);
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return true;

    const QSize size(qMax(1, source.cardSize.width()), qMax(1, source.cardSize.height()));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(plainColour));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawCovering(painter, picture, size);
        painter.fillRect(image.rect(), QColor(255, 255, 255, source.dim * 3 / 2 + 40));
    }
    m_image = image;
    const QSize small(size.width() < 20 ? 1 : size.width() / 10, size.height() < 20 ? 1 : size.height() / 10);
    m_blurred = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}
