#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// The main window's card background: the player's picture scaled to cover the card under a
// white veil, and a blurred copy for the frosted navigation. Both are rebuilt only when what
// they are made from changes, so painting only ever draws cached images.
class CardBackground
{
public:
    // The card's plain colour (the window's background colour of the light look).
    static constexpr QRgb plainColour = 0xF2F6FD;

    // What the images are made from.
    struct Source
    {
        QSize cardSize;
        QString imagePath;
        int dim = 0;
        QString accentName;
    };

    // The cache key of a source: "%1x%2|%3|%4|%5|%6".
    static QString keyOf(const Source& source);

    // Rebuilds the images when the key changed or force is set; true when they were rebuilt.
    // A picture that is missing or cannot be read gives the plain card colour; the key is
    // still taken, so the file is not read again until something changes.
    bool rebuild(const Source& source, bool force);

    // Both null while the card is plain: the card is painted in its colour already, and two
    // images of the card's size in that one colour held about 7 MB for nothing.
    const QImage& image() const { return m_image; }
    const QImage& blurred() const { return m_blurred; }
    const QString& key() const { return m_key; }

private:
    QImage m_image;
    QImage m_blurred;
    QString m_key;
    bool m_built = false;
};
