#include "seedmap/MapCanvas.h"

#include "kit/Theme.h"
#include "seedmap/SeedMapTables.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

const QColor kBackdrop(0xE8, 0xEF, 0xFB); // "#E8EFFB": the empty map and the fade veil
const QColor kVeilLine(0x1D, 0x5B, 0xD6); // "#1D5BD6": the fading tile's outline and the pick marker
const QColor kText(0x16, 0x20, 0x2E);
constexpr int kFadeMs = 260;
constexpr int kFlashStaggerMs = 45;
constexpr int kMarkerMargin = 40;
constexpr int kPickMargin = 16;
constexpr int kHoverRadiusSquared = 144; // 12 px
constexpr int kClickRadiusSquared = 169; // 13 px
constexpr int kMaxScale = 32;
constexpr int kDragThreshold = 8; // Manhattan distance that still counts as a click

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QFont canvasFont(int pointSize)
{
    return theme::font(pointSize, QFont::DemiBold);
}

double squaredDistance(const QPointF& a, const QPoint& b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

} // namespace

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent)
{
    qRegisterMetaType<StructureHit>("StructureHit");
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setMinimumSize(300, 240);
    // Every paint covers the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    flashTimer = new QTimer(this);
    flashTimer->setInterval(16);
    connect(flashTimer, &QTimer::timeout, this, &MapCanvas::tickFlashes);
}

qint64 MapCanvas::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

int MapCanvas::blocksPerPixel() const
{
    return qMax(map.scale, 1);
}

QPointF MapCanvas::pictureOrigin() const
{
    const int cx = (width() - 1) / 2;
    const int cy = (height() - 1) / 2;
    return QPointF(cx - image.width() / 2.0 + dragOffset.x(), cy - image.height() / 2.0 + dragOffset.y());
}

QPoint MapCanvas::dragLimit() const
{
    const int spareX = image.width() - width();
    const int spareY = image.height() - height();
    return QPoint(spareX >= 2 ? spareX >> 1 : 0, spareY >= 2 ? spareY >> 1 : 0);
}

QPoint MapCanvas::worldAt(const QPoint& screen) const
{
    const int s = blocksPerPixel();
    const int cx = (width() - 1) / 2;
    const int cy = (height() - 1) / 2;
    const double fx = double(screen.x() - cx - dragOffset.x()) * s + s / 2.0;
    const double fz = double(screen.y() - cy - dragOffset.y()) * s + s / 2.0;
    return QPoint(map.centreX + int(std::floor(fx)), map.centreZ + int(std::floor(fz)));
}

QPointF MapCanvas::screenOf(int x, int z) const
{
    const double s = blocksPerPixel();
    const int cx = (width() - 1) / 2;
    const int cy = (height() - 1) / 2;
    return QPointF((x - map.centreX) / s + cx + dragOffset.x(), (z - map.centreZ) / s + cy + dragOffset.y());
}

QPoint MapCanvas::viewCentre() const
{
    const int s = blocksPerPixel();
    return QPoint(map.centreX - dragOffset.x() * s, map.centreZ - dragOffset.y() * s);
}

bool MapCanvas::onScreen(const QPointF& point, int margin) const
{
    return rect().adjusted(-margin, -margin, margin, margin).contains(point.toPoint());
}

void MapCanvas::beginRender(int imageWidth, int imageHeight, int centreX, int centreZ, int scale,
                            qint64 renderGeneration, bool keepOld)
{
    // First, so that tiles still queued from the previous render are dropped.
    generation = renderGeneration;

    QImage next(imageWidth, imageHeight, QImage::Format_RGB32);
    next.fill(kBackdrop);
    if (keepOld && !image.isNull() && scale == map.scale && image.size() == next.size()) {
        const int d = qMax(scale, 1);
        QPainter painter(&next);
        painter.drawImage(QPoint((map.centreX - centreX) / d, (map.centreZ - centreZ) / d), image);
    }
    image = next;
    map.centreX = centreX;
    map.centreZ = centreZ;
    map.scale = scale;
    map.width = imageWidth;
    map.height = imageHeight;

    dragOffset = QPoint();
    flashes.clear();
    nextFlashAt = 0;
    flashTimer->stop();
    tilesDone = 0;
    tilesTotal = 0;
    update();
}

void MapCanvas::addTile(int x, int y, const QImage& tile, int done, int total, bool quiet)
{
    if (image.isNull())
        return;
    {
        QPainter painter(&image);
        painter.drawImage(x, y, tile);
    }
    tilesDone = done;
    tilesTotal = total;
    if (!quiet) {
        const qint64 start = qMax(now(), nextFlashAt);
        nextFlashAt = start + kFlashStaggerMs;
        flashes.append({QRect(x, y, tile.width(), tile.height()), start});
        if (!flashTimer->isActive())
            flashTimer->start();
    }
    update(QRectF(pictureOrigin() + QPointF(x, y), QSizeF(tile.size())).toAlignedRect());
    emit tileProgress(done, total);
}

void MapCanvas::addTileOf(qint64 tileGeneration, int x, int y, const QImage& tile, int done, int total, bool quiet)
{
    if (tileGeneration == generation)
        addTile(x, y, tile, done, total, quiet);
}

void MapCanvas::tickFlashes()
{
    const qint64 at = now();
    const QPointF origin = pictureOrigin();
    QRectF dirty;
    for (int i = 0; i < flashes.size();) {
        if (at - flashes[i].startMs > kFadeMs - 1) {
            flashes.remove(i);
            continue;
        }
        dirty = dirty.united(QRectF(flashes[i].rect).translated(origin));
        ++i;
    }
    if (flashes.isEmpty())
        flashTimer->stop();
    if (dirty.isValid())
        update(dirty.toAlignedRect().adjusted(-3, -3, 3, 3));
}

void MapCanvas::wheelEvent(QWheelEvent* event)
{
    const int next =
        event->angleDelta().y() > 0 ? (wantScale <= 3 ? 1 : wantScale >> 1) : qMin(2 * wantScale, kMaxScale);
    event->accept();
    if (next == wantScale)
        return;
    wantScale = next;
    emit regenerateRequested();
}

void MapCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QPoint c = viewCentre();
    emit viewChanged(c.x(), c.y(), wantScale);
    emit regenerateRequested();
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->localPos().toPoint();
    dragLast = pressPos;
    recenterAsked = false;
    dragging = false;
    atEdge = false;
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pointer = event->localPos().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        if (!dragging && (pointer - pressPos).manhattanLength() > kDragThreshold)
            dragging = true;
        if (dragging) {
            const QPoint limit = dragLimit();
            const QPoint moved = dragOffset + pointer - dragLast;
            dragOffset = QPoint(qBound(-limit.x(), moved.x(), limit.x()), qBound(-limit.y(), moved.y(), limit.y()));
            dragLast = pointer;
            update();
            const bool edge = qAbs(dragOffset.x()) == limit.x() || qAbs(dragOffset.y()) == limit.y();
            if (!edge) {
                atEdge = false;
            } else if (!atEdge) {
                atEdge = true;
                recenterAsked = true;
                const QPoint c = viewCentre();
                emit recenterRequested(c.x(), c.y(), wantScale);
            }
        }
    }
    const QPoint world = worldAt(pointer);
    emit hovered(world.x(), world.y());
    updateHover(pointer);
}

void MapCanvas::updateHover(const QPoint& pointer)
{
    const int found = map.structures.isEmpty() ? -1 : nearestStructure(pointer, kHoverRadiusSquared);
    if (found == hoverIndex)
        return;
    hoverIndex = found;
    if (found >= 0) {
        const StructureHit& hit = map.structures.at(found);
        setToolTip(QStringLiteral("%1\n坐标 %2, %3").arg(SeedMap::structureName(hit.type)).arg(hit.x).arg(hit.z));
    } else {
        const QPoint world = worldAt(pointer);
        setToolTip(QStringLiteral("%1, %2　·　右键添加标记").arg(world.x()).arg(world.y()));
    }
    update();
}

int MapCanvas::nearestStructure(const QPoint& pointer, int radiusSquared) const
{
    int best = -1;
    double bestDistance = radiusSquared;
    for (int i = 0; i < map.structures.size(); ++i) {
        const StructureHit& hit = map.structures.at(i);
        const double d = squaredDistance(screenOf(hit.x, hit.z), pointer);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int MapCanvas::markAt(const QPoint& pointer) const
{
    for (int i = 0; i < marks.size(); ++i) {
        if (squaredDistance(screenOf(marks.at(i).x, marks.at(i).z), pointer) < kHoverRadiusSquared)
            return i;
    }
    return -1;
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging) {
        dragging = false;
        const QPoint c = viewCentre();
        const bool far = qAbs(dragOffset.x()) > width() / 5 || qAbs(dragOffset.y()) > height() / 5;
        if (!recenterAsked && far)
            emit recenterRequested(c.x(), c.y(), wantScale);
        else
            emit viewChanged(c.x(), c.y(), wantScale);
        return;
    }
    if (image.isNull())
        return;
    const QPoint world = worldAt(pressPos);
    pickX = world.x();
    pickZ = world.y();
    hasPick = true;
    if (event->button() == Qt::RightButton) {
        emit markAddAt(world.x(), world.y());
    } else if (event->button() == Qt::LeftButton) {
        const int mark = markAt(pressPos);
        if (mark >= 0) {
            emit markClicked(mark);
            return;
        }
        const int hit = nearestStructure(pressPos, kClickRadiusSquared);
        if (hit >= 0) {
            selectedIndex = hit;
            update();
            emit structureClicked(map.structures.at(hit));
            return;
        }
        emit posClicked(world.x(), world.y());
    }
}

void MapCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackdrop);
    if (image.isNull()) {
        painter.setPen(QColor(0x47, 0x54, 0x6B));
        painter.setFont(canvasFont(13));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("正在生成地图…"));
        return;
    }
    const QPointF origin = pictureOrigin();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(origin, image);
    paintFlashes(painter, origin, now());
    paintStructures(painter);
    paintMarks(painter);
    paintCrosshair(painter);
    paintProgress(painter);
    paintPick(painter);
}

void MapCanvas::paintFlashes(QPainter& painter, const QPointF& origin, qint64 at) const
{
    for (const TileFlash& flash : flashes) {
        const qint64 age = at - flash.startMs;
        if (age < 0 || age >= kFadeMs)
            continue;
        const double t = double(age) / kFadeMs;
        const double a = 1.0 - t * t;
        const QRectF area(origin + flash.rect.topLeft(), QSizeF(flash.rect.size()));
        painter.fillRect(area, withAlpha(kBackdrop, int(std::floor(210 * a))));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(kVeilLine, int(std::floor(160 * a))), 1.5));
        painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void MapCanvas::paintStructures(QPainter& painter) const
{
    const QFont labelFont = canvasFont(11);
    const QFont compactFont = canvasFont(9);
    const QFontMetricsF metrics(labelFont);
    painter.setFont(labelFont);
    const int n = map.structures.size();
    for (int i = 0; i < n; ++i) {
        const StructureHit& hit = map.structures.at(i);
        const QPointF p = screenOf(hit.x, hit.z);
        if (!onScreen(p, kMarkerMargin))
            continue;
        const bool selected = i == selectedIndex;
        const bool raised = selected || i == hoverIndex;
        const QColor colour = SeedMap::structureColor(hit.type);

        painter.setBrush(colour);
        painter.setPen(QPen(withAlpha(Qt::white, 235), selected ? 3 : 2));
        const double radius = raised ? 8 : 6;
        painter.drawEllipse(p, radius, radius);
        if (selected) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, 2));
            painter.drawEllipse(p, 13, 13);
        }

        const bool pill = raised || (showAllLabels ? n <= 30 : n <= 20);
        const bool compact = !pill && showAllLabels;
        const QString name = SeedMap::structureName(hit.type);
        if (pill) {
            const QRectF box(p.x() + 10, p.y() - 9, metrics.horizontalAdvance(name) + 10, 18);
            painter.setPen(QPen(QColor(0xBD, 0xC1, 0xC6), 1));
            painter.setBrush(withAlpha(Qt::white, 238));
            painter.drawRoundedRect(box, 4, 4, Qt::AbsoluteSize);
            painter.setPen(kText);
            painter.drawText(box, Qt::AlignCenter, name);
        } else if (compact) {
            const QPointF q(p.x() + 8, p.y() + 3);
            painter.setFont(compactFont);
            painter.setPen(withAlpha(Qt::white, 220));
            painter.drawText(q + QPointF(1, 1), name);
            painter.drawText(q + QPointF(-1, 1), name);
            painter.setPen(kText);
            painter.drawText(q, name);
            painter.setFont(labelFont);
        }
    }
}

void MapCanvas::paintMarks(QPainter& painter) const
{
    const QFont labelFont = canvasFont(10);
    const QFontMetricsF metrics(labelFont);
    for (const MapMark& mark : marks) {
        const QPointF p = screenOf(mark.x, mark.z);
        if (!onScreen(p, kMarkerMargin))
            continue;
        const QColor colour = mark.done ? QColor(0x3F, 0xA8, 0x58) : QColor(0xF0, 0x8A, 0x24);

        painter.setPen(QPen(withAlpha(Qt::white, 220), 2));
        painter.drawLine(p, p + QPointF(0, -17));
        const QPolygonF flag({p + QPointF(0, -17), p + QPointF(15, -13), p + QPointF(0, -9)});
        painter.setPen(QPen(colour.darker(130), 1));
        painter.setBrush(colour);
        painter.drawPolygon(flag);
        if (mark.done) {
            painter.setPen(QPen(Qt::white, 1.6));
            painter.drawLine(p + QPointF(2, -14), p + QPointF(5, -11));
            painter.drawLine(p + QPointF(5, -11), p + QPointF(11, -16));
        }

        // The name is the user's text from config.json: drawn as plain text, never as markup.
        painter.setFont(labelFont);
        const QRectF box(p.x() + 16, p.y() - 20, metrics.horizontalAdvance(mark.name) + 8, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::white, 238));
        painter.drawRoundedRect(box, 3, 3, Qt::AbsoluteSize);
        painter.setPen(kText);
        painter.drawText(box, Qt::AlignCenter, mark.name);
    }
}

void MapCanvas::paintCrosshair(QPainter& painter) const
{
    const int cx = (width() - 1) / 2;
    const int cy = (height() - 1) / 2;
    painter.setPen(QPen(QColor(60, 64, 67, 150), 1));
    painter.drawLine(cx - 9, cy, cx + 9, cy);
    painter.drawLine(cx, cy - 9, cx, cy + 9);
}

void MapCanvas::paintProgress(QPainter& painter) const
{
    if (tilesTotal <= 0 || tilesDone >= tilesTotal)
        return;
    const QFont font = canvasFont(11);
    const QString text = QStringLiteral("生成区块 %1 / %2").arg(tilesDone).arg(tilesTotal);
    const QRectF box(10, 10, QFontMetricsF(font).horizontalAdvance(text) + 16, 24);
    painter.setFont(font);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::white, 235));
    painter.drawRoundedRect(box, 5, 5, Qt::AbsoluteSize);
    painter.setPen(kText);
    painter.drawText(box, Qt::AlignCenter, text);
}

void MapCanvas::paintPick(QPainter& painter) const
{
    if (!hasPick)
        return;
    const QPointF p = screenOf(pickX, pickZ);
    if (!onScreen(p, kPickMargin))
        return;
    painter.setBrush(Qt::NoBrush);
    const auto arms = [&painter, &p] {
        painter.drawLine(p + QPointF(-10, 0), p + QPointF(10, 0));
        painter.drawLine(p + QPointF(0, -10), p + QPointF(0, 10));
    };
    painter.setPen(QPen(QColor(0, 0, 0, 160), 4));
    arms();
    painter.setPen(QPen(withAlpha(kVeilLine, 240), 2));
    arms();
    painter.drawEllipse(p, 4.5, 4.5);
}
