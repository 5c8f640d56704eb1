#include "kit/VokComboBox.h"

#include "kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Appends one line to the combo trace in the temporary folder while DOSK_COMBO_TRACE is set.
void trace(const QString& line)
{
    if (!qEnvironmentVariableIsSet("DOSK_COMBO_TRACE"))
        return;
    QFile file(QDir::tempPath() + QStringLiteral("/combo_trace.log"));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    file.write(line.toUtf8() + '\n');
}

// value limited to low..high, or low when the range is empty (high at or below low).
int limitFrom(int value, int low, int high)
{
    return high <= low ? low : qBound(low, value, high);
}

const QColor chevronColor(0x5A677D);
const QColor panelBorder(0xC9D5E8);
const QColor hoverFill(0xEAF0FB);
const QColor hoverCurrentFill(0xE3ECFD);
const QColor selectionBar(0x1D5BD6); // fixed, not the user's accent
const QColor currentItemColor(0x1558B0);
const QColor itemColor(0x16202E);
const int panelRadius = 10;
const int panelPad = 5;     // between the frame and the rows
const int windowMargin = 8; // the panel keeps this far inside its window
const int maxPanelWidth = 440;
// The current choice stands out by weight (between medium and demi-bold).
const int currentItemWeight = 63;

} // namespace

VokComboBox::VokComboBox(QWidget* parent) : QComboBox(parent)
{
    setCursor(Qt::PointingHandCursor);
}

VokComboBox::~VokComboBox()
{
    if (m_panel)
        m_panel->close();
}

void VokComboBox::showPopup()
{
    trace(QStringLiteral("showPopup count=%1 panel=%2")
              .arg(count())
              .arg(m_panel ? QStringLiteral("exists") : QStringLiteral("null")));
    if (count() == 0)
        return;
    if (!m_panel)
        m_panel = new Panel(this);
    if (m_panel->isVisible())
        m_panel->close();
    else
        m_panel->open();
}

void VokComboBox::hidePopup()
{
    closePanel();
    QComboBox::hidePopup();
}

void VokComboBox::closePanel()
{
    if (m_panel && m_panel->isVisible())
        m_panel->close();
    m_popupOpen = false;
}

void VokComboBox::setPopupOpen(bool open)
{
    m_popupOpen = open;
    update();
}

void VokComboBox::mousePressEvent(QMouseEvent* event)
{
    trace(QStringLiteral("press btn=%1 editable=%2 enabled=%3 count=%4")
              .arg(int(event->button()))
              .arg(isEditable() ? 1 : 0)
              .arg(isEnabled() ? 1 : 0)
              .arg(count()));
    if (event->button() == Qt::LeftButton && !isEditable()) {
        if (!isEnabled()) {
            event->ignore();
            return;
        }
        showPopup();
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void VokComboBox::keyPressEvent(QKeyEvent* event)
{
    const bool opens =
        event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    if (opens && isEnabled()) {
        showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void VokComboBox::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void VokComboBox::hideEvent(QHideEvent* event)
{
    QComboBox::hideEvent(event);
    closePanel();
}

void VokComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        closePanel();
}

void VokComboBox::paintEvent(QPaintEvent*)
{
    // QComboBox's own painting clips a long choice mid-letter; this one elides it.
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor chevron = isEnabled() ? chevronColor : QColor(theme::palette::disabledText);
    p.setPen(QPen(chevron, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double cx = width() - 15;
    const double cy = height() / 2.0;
    const double dy = m_popupOpen ? -2 : 2;
    p.drawLine(QPointF(cx - 4, cy - dy), QPointF(cx, cy + dy));
    p.drawLine(QPointF(cx, cy + dy), QPointF(cx + 4, cy - dy));
}

VokComboBox::Panel::Panel(VokComboBox* combo)
    : m_combo(combo), m_watchTimer(new QTimer(this)), m_openAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("vokComboPanel"));
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_NoMousePropagation);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    hide();

    m_watchTimer->setInterval(watchIntervalMs);
    connect(m_watchTimer, &QTimer::timeout, this, [this] { checkCombo(); });
    m_openAnim->setDuration(140);
    m_openAnim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_openAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpenT(value.toDouble()); });
}

VokComboBox::Panel::~Panel()
{
    qApp->removeEventFilter(this);
}

int VokComboBox::Panel::itemCount() const
{
    return m_combo ? m_combo->count() : 0;
}

QPoint VokComboBox::Panel::comboPosInParent() const
{
    return m_combo->mapTo(parentWidget(), QPoint(0, 0));
}

void VokComboBox::Panel::open()
{
    if (!m_combo || m_combo->count() == 0 || !m_combo->window())
        return;
    QWidget* host = m_combo->window();
    if (parentWidget() != host)
        setParent(host);

    const int n = m_combo->count();
    const QFontMetrics fm(m_combo->font());
    m_rowHeight = std::max(fm.height() + 11, 30);

    // Wide enough for every choice in the current row's heavier weight, so the
    // current choice is never the one cut short.
    QFont heavier = m_combo->font();
    heavier.setWeight(currentItemWeight);
    const QFontMetrics widest(heavier);
    int w = m_combo->width();
    for (int i = 0; i < n; ++i) {
        const int iconRoom = m_combo->itemIcon(i).isNull() ? 0 : 24;
        w = std::max(w, widest.horizontalAdvance(m_combo->itemText(i)) + 46 + iconRoom);
    }
    w = std::min(w, std::min(maxPanelWidth, host->width() - 2 * windowMargin));

    const QPoint comboPos = m_combo->mapTo(host, QPoint(0, 0));
    const int belowStart = comboPos.y() + m_combo->height() + 4;
    const int spaceBelow = host->height() - belowStart - windowMargin;
    const int spaceAbove = comboPos.y() - 12;
    const bool above = spaceBelow < std::min(3 * m_rowHeight, spaceAbove);
    m_visibleRows = std::min(qBound(1, (above ? spaceAbove : spaceBelow) / m_rowHeight, maxRows), n);

    const int current = m_combo->currentIndex();
    m_firstRow = current < m_visibleRows ? 0 : std::max(std::min(current - m_visibleRows / 2, n - m_visibleRows), 0);
    m_hoverRow = current >= 0 ? current : 0;

    const int h = m_visibleRows * m_rowHeight + 2 * panelPad;
    const int x = limitFrom(comboPos.x(), windowMargin, host->width() - w - windowMargin);
    const int y = limitFrom(above ? comboPos.y() - 4 - h : belowStart, windowMargin, host->height() - h - windowMargin);

    trace(QStringLiteral("openPanel n=%1 rows=%2 host=%3")
              .arg(n)
              .arg(m_visibleRows)
              .arg(QString::fromLatin1(host->metaObject()->className())));
    setGeometry(x, y, w, h);
    applyMask();
    raise();
    show();
    setFocus(Qt::PopupFocusReason);
    m_combo->setPopupOpen(true);
    m_comboPos = comboPos;
    qApp->installEventFilter(this);
    m_watchTimer->start();
    m_targetPos = QPoint(x, y);
    m_openT = 0;
    m_openAnim->stop();
    m_openAnim->setStartValue(0.0);
    m_openAnim->setEndValue(1.0);
    m_openAnim->start();
}

void VokComboBox::Panel::close()
{
    m_watchTimer->stop();
    qApp->removeEventFilter(this);
    if (m_combo)
        m_combo->setPopupOpen(false);
    hide();
}

void VokComboBox::Panel::checkCombo()
{
    QWidget* host = parentWidget();
    const bool inPlace =
        m_combo && host && m_combo->isVisible() && host->isAncestorOf(m_combo) && comboPosInParent() == m_comboPos;
    if (!inPlace)
        close();
}

void VokComboBox::Panel::setOpenT(double t)
{
    m_openT = t;
    move(m_targetPos.x(), m_targetPos.y() - qRound((1 - t) * 5));
    update();
}

void VokComboBox::Panel::applyMask()
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), panelRadius, panelRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void VokComboBox::Panel::refreshComboPos()
{
    if (m_combo && parentWidget() && parentWidget()->isAncestorOf(m_combo))
        m_comboPos = comboPosInParent();
}

bool VokComboBox::Panel::eventFilter(QObject* watched, QEvent* event)
{
    if (!isVisible())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        QWidget* hit = QApplication::widgetAt(static_cast<QMouseEvent*>(event)->globalPos());
        const bool inside = hit && (hit == this || (m_combo && (hit == m_combo || m_combo->isAncestorOf(hit))));
        if (!inside)
            close();
        return false;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        close();
        return true;
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == parentWidget()) {
            refreshComboPos();
            // The window's layout places the combo box only after this filter has seen
            // the event; look again once it has.
            QMetaObject::invokeMethod(
                this, [this] { refreshComboPos(); }, Qt::QueuedConnection);
        }
        return false;
    case QEvent::WindowDeactivate:
        close();
        return false;
    case QEvent::Wheel:
        // A wheel turn first reaches the native window and then the widget under the
        // mouse; only the widget tells whether it happened over the panel.
        if (watched != this && watched->isWidgetType())
            close();
        return false;
    default:
        return false;
    }
}

void VokComboBox::Panel::scrollToHover()
{
    if (m_hoverRow < m_firstRow)
        m_firstRow = m_hoverRow;
    else if (m_hoverRow > m_firstRow + m_visibleRows - 1)
        m_firstRow = m_hoverRow - m_visibleRows + 1;
    clampFirstRow();
}

void VokComboBox::Panel::clampFirstRow()
{
    m_firstRow = limitFrom(m_firstRow, 0, itemCount() - m_visibleRows);
}

void VokComboBox::Panel::keyPressEvent(QKeyEvent* event)
{
    const int n = itemCount();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_combo && m_hoverRow >= 0 && m_hoverRow < n)
            m_combo->setCurrentIndex(m_hoverRow);
        close();
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Up:
        m_hoverRow = limitFrom(std::max(m_hoverRow, 0) - 1, 0, n - 1);
        break;
    case Qt::Key_Down:
        m_hoverRow = limitFrom(std::max(m_hoverRow, 0) + 1, 0, n - 1);
        break;
    case Qt::Key_Home:
        m_firstRow = 0;
        m_hoverRow = 0;
        break;
    case Qt::Key_End:
        m_hoverRow = n - 1;
        m_firstRow = std::max(n - m_visibleRows, 0);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    scrollToHover();
    update();
}

int VokComboBox::Panel::itemAt(const QPoint& pos) const
{
    if (!rect().contains(pos) || pos.y() < panelPad)
        return -1;
    const int row = (pos.y() - panelPad) / m_rowHeight;
    const int item = m_firstRow + row;
    return row < m_visibleRows && item < itemCount() ? item : -1;
}

void VokComboBox::Panel::mouseMoveEvent(QMouseEvent* event)
{
    const int item = itemAt(event->pos());
    if (item != m_hoverRow) {
        m_hoverRow = item;
        update();
    }
}

void VokComboBox::Panel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void VokComboBox::Panel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int item = itemAt(event->pos());
    if (item >= 0 && m_combo)
        m_combo->setCurrentIndex(item);
    close();
}

void VokComboBox::Panel::leaveEvent(QEvent* event)
{
    m_hoverRow = -1;
    update();
    QWidget::leaveEvent(event);
}

void VokComboBox::Panel::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int n = itemCount();
    if (n <= m_visibleRows)
        return;
    m_firstRow += event->angleDelta().y() > 0 ? -1 : 1;
    clampFirstRow();
    const int lastVisible = m_firstRow + m_visibleRows - 1;
    m_hoverRow = m_hoverRow < 0 ? m_firstRow : qBound(m_firstRow, m_hoverRow, lastVisible);
    update();
}

void VokComboBox::Panel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyMask();
}

void VokComboBox::Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(m_openT);
    const int w = width();
    const int h = height();

    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(panelBorder, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), panelRadius, panelRadius);
    p.setClipRect(QRectF(1.5, 1.5, w - 3, h - 3));
    if (!m_combo)
        return;

    const int n = m_combo->count();
    for (int row = 0; row < m_visibleRows && m_firstRow + row < n; ++row)
        paintRow(p, row, m_firstRow + row);
    if (n > m_visibleRows)
        paintScrollThumb(p);
}

void VokComboBox::Panel::paintRow(QPainter& p, int row, int item) const
{
    const QRectF rowRect(5.5, 5.5 + row * m_rowHeight, width() - 11, m_rowHeight);
    const double centreY = rowRect.center().y();
    const bool current = item == m_combo->currentIndex();

    p.setPen(Qt::NoPen);
    if (item == m_hoverRow) {
        p.setBrush(current ? hoverCurrentFill : hoverFill);
        p.drawRoundedRect(rowRect, 7, 7);
    }
    if (current) {
        p.setBrush(selectionBar);
        p.drawRoundedRect(QRectF(rowRect.x() + 3, centreY - 7, 3, 14), 1.5, 1.5);
    }

    double textX = rowRect.x() + 15;
    const QIcon icon = m_combo->itemIcon(item);
    if (!icon.isNull()) {
        icon.paint(&p, QRect(qRound(rowRect.x() + 11), qRound(centreY - 8), 16, 16), Qt::AlignCenter, QIcon::Normal,
                   QIcon::Off);
        textX = rowRect.x() + 35;
    }

    const QFont regular = m_combo->font();
    QFont font = regular;
    if (current)
        font.setWeight(currentItemWeight);
    const int available = int(rowRect.right() - textX - 10);
    // Measured in the font it is drawn in: the current row's heavier weight is wider.
    const QString text = QFontMetrics(font).elidedText(m_combo->itemText(item), Qt::ElideRight, available);
    p.setFont(font);
    p.setPen(current ? currentItemColor : itemColor);
    p.drawText(QRectF(textX, rowRect.top(), available, m_rowHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void VokComboBox::Panel::paintScrollThumb(QPainter& p) const
{
    const int n = m_combo->count();
    const double track = height() - 1 - 2 * panelPad;
    const double thumb = std::max(m_visibleRows * track / n, 18.0);
    const double top = 5.5 + (track - thumb) * m_firstRow / (n - m_visibleRows);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(QRectF(width() - 4.5, top, 2.5, thumb), 1.25, 1.25);
}
