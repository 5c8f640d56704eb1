#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

// The 64×64 skin texture shown texel for texel, enlarged. Left paints (or erases
// with the eraser tool), right erases the whole stroke, Alt+left picks a colour.
class SkinCanvas : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(SkinCanvas)

public:
    explicit SkinCanvas(QWidget* parent);

    QSize sizeHint() const override;

    // The texture: a 64×32 skin is converted to the 64×64 layout, any other size
    // is scaled to 64×64 by nearest neighbour. Emits nothing.
    void setImage(const QImage& image);

    // On-screen size of one texel: 1 below 128 px, else a 64th of the shorter side.
    int cellSize() const;
    // The square the texture occupies, centred.
    QRect canvasRect() const;
    // The texel under a widget position (may lie outside 0..63).
    QPoint cellAt(const QPoint& pos) const;
    // Writes one texel in the stroke's mode; cells outside the texture are skipped.
    void setPixel(const QPoint& cell);
    // Writes every texel of the line between two cells (Bresenham, all octants).
    void drawLine(const QPoint& from, const QPoint& to);

    QImage image;
    QColor brushColor = QColor(QStringLiteral("#C08A5F"));
    bool eraseMode = false;
    bool stroking = false;
    QPoint lastCell = QPoint(-1, -1);

signals:
    void colorPicked(QColor c);
    void edited();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_strokeErases = false; // the stroke in progress erases (eraser tool or right button)
};
