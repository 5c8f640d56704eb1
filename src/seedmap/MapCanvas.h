#pragma once

#include "app/Config.h"
#include "seedmap/MapResult.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <functional>

class QTimer;

// A fresh tile still fading in: its rectangle in picture pixels and when its
// fade begins (milliseconds since the epoch).
struct TileFlash
{
    QRect rect;
    qint64 startMs = 0;
};

// The seed map's picture: one working image, larger than the widget, into
// which a render's tiles are drawn as they arrive, with structure markers,
// map marks, a fixed crosshair, the tile progress and the last picked point
// on top. It turns pointer gestures into world coordinates and signals; the
// page renders and reacts. GUI thread only.
//
// The page reads and writes several members directly, so they are public and
// keep the names the page's code uses.
class MapCanvas : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(MapCanvas)

public:
    explicit MapCanvas(QWidget* parent);

    // Starts the working picture of render `generation`; with keepOld the old
    // picture stays visible, shifted to the new centre, when scale and size match.
    void beginRender(int imageWidth, int imageHeight, int centreX, int centreZ, int scale, qint64 renderGeneration,
                     bool keepOld);
    // Draws a finished tile at picture pixel (x, y) and, unless quiet, fades it in.
    void addTile(int x, int y, const QImage& tile, int done, int total, bool quiet);
    // addTile for a tile of render tileGeneration: dropped once another render has begun.
    void addTileOf(qint64 tileGeneration, int x, int y, const QImage& tile, int done, int total, bool quiet);

    // The world block under a widget point (the block at the pixel's middle).
    QPoint worldAt(const QPoint& screen) const;
    // Where a world block lies on the widget, unrounded.
    QPointF screenOf(int x, int z) const;
    // The world block at the widget centre, the drag offset included.
    QPoint viewCentre() const;

    // Replaces the wall clock of the tile fades (milliseconds since the epoch).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    MapResult map;        // the current view; structures are the markers
    QImage image;         // the working picture, RGB32; null until the first beginRender
    QList<MapMark> marks; // the page's marks for this seed and dimension
    int wantScale = 4;    // the scale the wheel asked for, 1 … 32
    QPoint dragLast;      // last pointer position taken into the drag offset
    QPoint pressPos;      // pointer position of the last press
    int pickX = 0;        // world block of the last click
    int pickZ = 0;
    bool hasPick = false; // whether the pick marker is drawn
    QPoint dragOffset;    // the picture's offset from its centred position
    bool dragging = false;
    bool atEdge = false;        // the drag offset sits at a clamp limit
    bool showAllLabels = false; // denser labels ("全部结构")
    int selectedIndex = -1;     // into map.structures
    int hoverIndex = -1;        // into map.structures
    qint64 generation = 0;      // the render whose tiles are wanted
    int tilesDone = 0;
    int tilesTotal = 0;
    QVector<TileFlash> flashes;   // tiles still fading in
    qint64 nextFlashAt = 0;       // earliest start of the next fade
    QTimer* flashTimer = nullptr; // 16 ms, runs only while flashes live
    bool recenterAsked = false;   // a recenter was asked during this drag

signals:
    void posClicked(int wx, int wz);
    void structureClicked(StructureHit hit);
    void viewChanged(int cx, int cz, int scale);
    void recenterRequested(int cx, int cz, int scale);
    void regenerateRequested();
    void hovered(int wx, int wz);
    void tileProgress(int done, int total);
    void markAddAt(int wx, int wz);
    void markClicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void tickFlashes();

private:
    qint64 now() const;
    int blocksPerPixel() const;
    QPointF pictureOrigin() const;
    QPoint dragLimit() const;
    bool onScreen(const QPointF& point, int margin) const;
    int nearestStructure(const QPoint& pointer, int radiusSquared) const;
    int markAt(const QPoint& pointer) const;
    void updateHover(const QPoint& pointer);

    void paintFlashes(QPainter& painter, const QPointF& origin, qint64 at) const;
    void paintStructures(QPainter& painter) const;
    void paintMarks(QPainter& painter) const;
    void paintCrosshair(QPainter& painter) const;
    void paintProgress(QPainter& painter) const;
    void paintPick(QPainter& painter) const;

    std::function<qint64()> m_clock;
};
