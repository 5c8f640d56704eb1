#include "kit/VokDialog.h"

#include "kit/Motion.h"
#include "kit/NativeFrame.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSizeGrip>

VokDialog::VokDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void VokDialog::setContentSize(int width, int height)
{
    m_contentWidth = width;
    m_contentHeight = height;
    setFixedSize(width + 2 * m_shadow, height + 2 * m_shadow);
    fitLayout();
}

void VokDialog::fitLayout()
{
    QLayout* l = layout();
    if (m_resizable || !l)
        return;
    applyMargins();
    // The designed size is a floor: a fixed window smaller than its layout's minimum would draw
    // widgets over each other, so the window grows until every text has its room.
    const QSize least = l->minimumSize();
    const int w = qMax(m_contentWidth + 2 * m_shadow, least.width());
    int h = qMax(m_contentHeight + 2 * m_shadow, least.height());
    if (l->hasHeightForWidth())
        h = qMax(h, l->minimumHeightForWidth(w));
    if (size() != QSize(w, h) || minimumSize() != maximumSize())
        setFixedSize(w, h);
}

void VokDialog::setResizable(bool on)
{
    m_resizable = on;
    if (on)
        makeResizable();
    else if (m_grip)
        m_grip->hide();
}

void VokDialog::makeResizable()
{
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(qMax(560, m_contentWidth / 2), qMax(420, m_contentHeight / 2));
    if (!m_grip) {
        m_grip = new QSizeGrip(this);
        m_grip->setFixedSize(18, 18);
        m_grip->setToolTip(QStringLiteral("拖动这里调整窗口大小"));
    }
    m_grip->show();
    m_grip->raise();
    placeGrip();
}

void VokDialog::placeGrip()
{
    if (m_grip)
        m_grip->move(width() - m_shadow - 20, height() - m_shadow - 20);
}

void VokDialog::applyMargins()
{
    if (m_marginsApplied)
        return;
    m_marginsApplied = true;
    if (QLayout* l = layout()) {
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(m + QMargins(m_shadow, m_shadow, m_shadow, m_shadow));
    }
}

bool VokDialog::event(QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
        applyMargins();
        if (m_resizable)
            makeResizable();
    }
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        fitLayout();
    return handled;
}

void VokDialog::mousePressEvent(QMouseEvent* event)
{
    if (!m_drag.press(this, event))
        QDialog::mousePressEvent(event);
}

void VokDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drag.move(this, event))
        QDialog::mouseMoveEvent(event);
}

void VokDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}

void VokDialog::paintEvent(QPaintEvent*)
{
    applyMargins();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = m_shadow;
    const double r = m_radius;
    const QRectF card(s, s, width() - 2 * s - 0.5, height() - 2 * s - 0.5);

    // Layered soft shadow, reaching further below the card than above it.
    p.setPen(Qt::NoPen);
    for (int i = m_shadow; i >= 1; --i) {
        const double k = 1.0 - double(i) / s;
        const int alpha = int(38 * k * k);
        if (alpha < 1)
            continue;
        p.setBrush(QColor(0, 0, 0, alpha));
        p.drawRoundedRect(card.adjusted(-0.7 * i, -0.34 * i, 0.7 * i, 0.92 * i), r + 0.7 * i, r + 0.34 * i);
    }

    QPainterPath path;
    path.addRoundedRect(card, r, r);
    p.setPen(QPen(QColor(0xDE, 0xE7, 0xF5), 1.0));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

void VokDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeGrip();
}

void VokDialog::showEvent(QShowEvent* event)
{
    applyNativeFrameStyle(this);
    QDialog::showEvent(event);
    popIn(this, 10);
}

bool VokDialog::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (handleNcCalcSize(message, result))
        return true;
    return QDialog::nativeEvent(eventType, message, result);
}
