#include "mods/ModGraphDialog.h"

#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <functional>

// The drawing surface: it owns no data and hands painting and input to the dialog.
class GraphCanvas : public QWidget
{
public:
    explicit GraphCanvas(QWidget* parent) : QWidget(parent)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
        setMinimumHeight(280);
    }

    std::function<void(QPainter&, const QRectF&)> paint;
    std::function<void(const std::optional<QPoint>&)> hover;
    std::function<void()> resized;
    std::function<void(QWheelEvent*, const QPoint&)> wheel;
    std::function<void(const QPoint&)> pan;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_lastDrag = event->localPos().toPoint();
            setCursor(Qt::ClosedHandCursor);
        }
        QWidget::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            setCursor(Qt::ArrowCursor);
        QWidget::mouseReleaseEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint position = event->localPos().toPoint();
        if (event->buttons() & Qt::LeftButton) {
            if (pan) {
                pan(position - m_lastDrag);
                m_lastDrag = position;
            }
        } else if (hover) {
            hover(position);
        }
        QWidget::mouseMoveEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        if (wheel)
            wheel(event, event->position().toPoint());
        event->accept();
    }

    void leaveEvent(QEvent* event) override
    {
        if (hover)
            hover(std::nullopt);
        QWidget::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (paint)
            paint(painter, QRectF(0, 0, width(), height()));
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }

private:
    QPoint m_lastDrag;
};

namespace {

const double kMinZoom = 0.25;
const double kMaxZoom = 3.0;
const double kMaxFitZoom = 1.15;
const double kButtonZoom = 1.2;
const double kWheelZoom = 1.15;
const double kFitMargin = 22;
const double kPaintMargin = 240; // graph units painted beyond the visible area

const QString kMuted = QStringLiteral("#77849B");

QFont labelFont()
{
    return theme::font(12, 63);
}

QPushButton* makeZoomButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(30, 26);
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:7px;"
                                         "color:%2;font-size:13px;padding:0px;}QPushButton:hover{background:%3;}")
                              .arg(QStringLiteral("#DCE5F4"), QStringLiteral("#47546B"), QStringLiteral("#EAF0FB")));
    return button;
}

QLabel* makeMutedLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style.arg(kMuted));
    return label;
}

} // namespace

ModGraphDialog::ModGraphDialog(const QString& modsDir, QWidget* parent)
    : ToolDialog(QStringLiteral("模组依赖图"), parent)
{
    resize(940, 640);
    m_mods = scanMods(modsDir);
    buildGraph();

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    const QString summary =
        m_mods.isEmpty()
            ? QStringLiteral("mods 目录里还没有模组。安装几个模组后再回来看依赖关系。")
            : QStringLiteral("共 %1 个模组、%2 条依赖。红色节点 = 缺失的前置。").arg(m_mods.size()).arg(m_edges.size());
    m_summary = makeMutedLabel(summary, QStringLiteral("color:%1;font-size:11px;background:transparent;"), body());
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("缩放"), body()));
    QPushButton* zoomOut = makeZoomButton(QStringLiteral("−"), QStringLiteral("graphZoomOut"), body());
    QPushButton* zoomIn = makeZoomButton(QStringLiteral("+"), QStringLiteral("graphZoomIn"), body());
    row->addWidget(zoomOut);
    row->addWidget(zoomIn);
    m_zoomLabel = makeMutedLabel(QStringLiteral("100%"), QStringLiteral("color:%1;font-size:11px;"), body());
    m_zoomLabel->setFixedWidth(44);
    row->addWidget(m_zoomLabel);
    auto* fit = new QPushButton(QStringLiteral("适应窗口"), body());
    fit->setObjectName(QStringLiteral("graphFit"));
    fit->setCursor(Qt::PointingHandCursor);
    fit->setFixedSize(76, 26);
    fit->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:7px;"
                                      "color:%2;font-size:11px;padding:0px;}QPushButton:hover{background:%3;}")
                           .arg(QStringLiteral("#DCE5F4"), QStringLiteral("#47546B"), QStringLiteral("#EAF0FB")));
    row->addWidget(fit);
    row->addStretch(1);
    row->addWidget(
        makeMutedLabel(QStringLiteral("滚轮缩放 · 拖动平移"), QStringLiteral("color:%1;font-size:10px;"), body()));
    layout->addLayout(row);

    m_canvas = new GraphCanvas(body());
    m_canvas->setObjectName(QStringLiteral("graphCanvas"));
    layout->addWidget(m_canvas, 1);

    m_canvas->paint = [this](QPainter& painter, const QRectF& rect) { paintCanvas(painter, rect); };
    m_canvas->hover = [this](const std::optional<QPoint>& point) { hoverAt(point); };
    m_canvas->resized = [this] {
        layoutGraph();
        if (m_fitPending) {
            m_fitPending = false;
            fitToView();
        }
    };
    m_canvas->wheel = [this](QWheelEvent* event, const QPoint& position) {
        const double factor = event->angleDelta().y() > 0 ? kWheelZoom : 1.0 / kWheelZoom;
        zoomAround(m_zoom * factor, position);
    };
    m_canvas->pan = [this](const QPoint& delta) {
        m_pan += delta;
        m_userAdjusted = true;
        m_canvas->update();
    };

    connect(zoomIn, &QPushButton::clicked, this, [this] { zoomAround(m_zoom * kButtonZoom, canvasCentre()); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoomAround(m_zoom / kButtonZoom, canvasCentre()); });
    connect(fit, &QPushButton::clicked, this, &ModGraphDialog::fitToView);

    setMinimumSize(760, 520);
    layoutGraph();
}

QList<ScannedMod> ModGraphDialog::scanMods(const QString& modsDir)
{
    return modgraph::scanMods(modsDir);
}

void ModGraphDialog::buildGraph()
{
    ModGraph graph = modgraph::buildModGraph(m_mods);
    m_nodes = std::move(graph.nodes);
    m_edges = std::move(graph.edges);
}

void ModGraphDialog::layoutGraph()
{
    QSizeF area;
    if (m_canvas)
        area = QSizeF(std::max(400, m_canvas->width() - 24), std::max(260, m_canvas->height() - 16));
    else
        area = QSizeF(std::max(400, width() - 40), std::max(300, height() - 130));
    if (m_nodes.isEmpty())
        return;
    const QFontMetricsF metrics(labelFont());
    double widest = 0;
    for (const GraphNode& node : qAsConst(m_nodes))
        widest = std::max(widest, metrics.horizontalAdvance(node.label));
    m_nodeWidth = modgraph::nodeWidthFor(widest);
    modgraph::layOutModGraph(m_nodes, m_nodeWidth, area);
}

void ModGraphDialog::resizeEvent(QResizeEvent* event)
{
    ToolDialog::resizeEvent(event);
    layoutGraph();
    if (m_userAdjusted) {
        if (m_canvas)
            m_canvas->update();
    } else {
        fitToView();
    }
}

QPointF ModGraphDialog::canvasCentre() const
{
    return QPointF((m_canvas->width() - 1) / 2, (m_canvas->height() - 1) / 2);
}

void ModGraphDialog::updateZoomLabel()
{
    if (m_zoomLabel)
        m_zoomLabel->setText(QStringLiteral("%1%").arg(int(m_zoom * 100 + 0.5)));
}

void ModGraphDialog::fitToView()
{
    if (!m_canvas || m_nodes.isEmpty()) {
        m_zoom = 1.0;
        m_pan = QPointF(0, 0);
        updateZoomLabel();
        return;
    }
    QRectF bounds;
    for (const GraphNode& node : qAsConst(m_nodes))
        bounds |= QRectF(node.x, node.y, m_nodeWidth, modgraph::kNodeHeight);
    bounds.adjust(-kFitMargin, -kFitMargin, kFitMargin, kFitMargin);
    if (m_canvas->width() <= 0 || m_canvas->height() <= 0)
        return;
    const double scale = qBound(
        kMinZoom, std::min(m_canvas->width() / bounds.width(), m_canvas->height() / bounds.height()), kMaxFitZoom);
    m_userAdjusted = false;
    m_zoom = scale;
    m_pan = QPointF(m_canvas->width() / 2.0 - bounds.center().x() * scale,
                    m_canvas->height() / 2.0 - bounds.center().y() * scale);
    updateZoomLabel();
    m_canvas->update();
}

void ModGraphDialog::zoomAround(double newZoom, const QPointF& anchor)
{
    newZoom = qBound(kMinZoom, newZoom, kMaxZoom);
    if (std::abs(newZoom - m_zoom) < 0.0001)
        return;
    m_userAdjusted = true;
    m_pan = QPointF(anchor.x() - (anchor.x() - m_pan.x()) / m_zoom * newZoom,
                    anchor.y() - (anchor.y() - m_pan.y()) / m_zoom * newZoom);
    m_zoom = newZoom;
    updateZoomLabel();
    if (m_canvas)
        m_canvas->update();
}

void ModGraphDialog::hoverAt(const std::optional<QPoint>& point)
{
    QString candidate;
    const GraphNode* hovered = nullptr;
    if (point) {
        const QPoint graphPoint(int((point->x() - m_pan.x()) / m_zoom), int((point->y() - m_pan.y()) / m_zoom));
        if (graphPoint.x() >= 0) {
            for (const GraphNode& node : qAsConst(m_nodes)) {
                if (QRectF(node.x, node.y, m_nodeWidth, modgraph::kNodeHeight).contains(graphPoint)) {
                    hovered = &node;
                    candidate = node.id;
                    break;
                }
            }
        }
    }
    if (candidate == m_hoveredId)
        return;
    m_hoveredId = candidate;
    // Labels come from the jars: the tool tip shows them as plain text.
    setToolTip(hovered ? Qt::convertFromPlainText(hovered->label + QLatin1Char('\n') + hovered->id) : QString());
    m_canvas->update();
}

void ModGraphDialog::paintCanvas(QPainter& painter, const QRectF& rect)
{
    QPainterPath background;
    background.addRoundedRect(rect, 8, 8);
    painter.fillPath(background, QColor(QStringLiteral("#F8FBFF")));
    painter.setClipPath(background);
    painter.translate(m_pan);
    painter.scale(m_zoom, m_zoom);
    const QRectF visible(-m_pan.x() / m_zoom - kPaintMargin, -m_pan.y() / m_zoom - kPaintMargin,
                         rect.width() / m_zoom + 2 * kPaintMargin, rect.height() / m_zoom + 2 * kPaintMargin);
    paintGraph(painter, visible);
}

void ModGraphDialog::paintGraph(QPainter& painter, const QRectF& visible)
{
    const QColor accent = theme::accent();
    const QColor missingRed(QStringLiteral("#C5372C"));
    const auto box = [this](const GraphNode& node) {
        return QRectF(node.x, node.y, m_nodeWidth, modgraph::kNodeHeight);
    };

    for (const GraphEdge& edge : qAsConst(m_edges)) {
        const GraphNode& from = m_nodes[edge.first];
        const GraphNode& to = m_nodes[edge.second];
        const QRectF a = box(from);
        const QRectF b = box(to);
        if (!(a | b).intersects(visible))
            continue;
        const bool rightward = b.center().x() > a.center().x();
        const QPointF start = rightward ? QPointF(a.right(), a.center().y()) : QPointF(a.left(), a.center().y());
        const QPointF end = rightward ? QPointF(b.left(), b.center().y()) : QPointF(b.right(), b.center().y());
        double c = std::min(std::abs(end.x() - start.x()) / 2 + 18, 64.0);
        if (!rightward)
            c = -c;
        QPainterPath curve(start);
        curve.cubicTo(start.x() + c, start.y(), end.x() - c, end.y(), end.x(), end.y());

        QColor colour(0, 0, 0, 54);
        double width = 1.3;
        if (!m_hoveredId.isEmpty() && (from.id == m_hoveredId || to.id == m_hoveredId)) {
            colour = accent;
            width = 2.0;
        } else if (to.missing) {
            colour = missingRed;
        }
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(curve);

        const double d = rightward ? -8 : 8;
        const QPointF head[3] = {end, QPointF(end.x() + d, end.y() - 5), QPointF(end.x() + d, end.y() + 5)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(head, 3);
    }

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const GraphNode& node : qAsConst(m_nodes)) {
        const QRectF rect = box(node);
        if (!rect.intersects(visible))
            continue;
        QColor fill(QStringLiteral("#FFFFFF"));
        QColor border(QStringLiteral("#DCE5F4"));
        QColor text(QStringLiteral("#16202E"));
        if (node.missing) {
            fill = QColor(QStringLiteral("#FBEDEB"));
            border = missingRed;
            text = QColor(QStringLiteral("#B3261E"));
        } else if (!m_hoveredId.isEmpty() && node.id == m_hoveredId) {
            fill = QColor(QStringLiteral("#E3ECFD"));
            border = accent;
        }
        painter.setPen(QPen(border, node.missing ? 1.6 : 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, 8, 8);
        painter.setPen(text);
        const QString label = metrics.elidedText(node.label, Qt::ElideRight, int(m_nodeWidth - 20));
        painter.drawText(QRectF(node.x + 10, node.y, m_nodeWidth - 18, modgraph::kNodeHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}
