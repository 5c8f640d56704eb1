/*
 * Draws two concentric circles whose opacity follows m_phase. While pulsing, a looping animation
 * writes m_phase and asks for a repaint; setState() starts or stops that animation, and
 * paintEvent() only reads the result.
 */
#include "online/StatusDot.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace {

const int kSide = 11;
const int kPulseMs = 1100;
const double kLowPhase = 0.3;
const double kHaloOpacity = 0.22;
const double kCoreInset = 2.6;
const double kCoreOpacityRange = 0.45;
const double kCoreOpacityBase = 0.55;

} // namespace

StatusDot::StatusDot(QWidget* parent) : QWidget(parent), m_pulse(new QVariantAnimation(this))
{
    setFixedSize(kSide, kSide);
    m_pulse->setStartValue(kLowPhase);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(kPulseMs);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    QObject::connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toDouble();
        update();
    });
}

void StatusDot::setState(const QColor& colour, bool pulsing)
{
    const bool changed = colour != m_colour || pulsing != m_pulsing;
    m_colour = colour;
    m_pulsing = pulsing;
    if (!pulsing) {
        m_pulse->stop();
        // stop() leaves the phase wherever the pulse was, so full strength has to be set by hand.
        m_phase = 1.0;
        update();
        return;
    }
    // A running pulse is not restarted, so repeated calls with the same state don't make it jump
    // back to its low point.
    if (m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
    if (changed)
        update();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor halo = m_colour;
    halo.setAlphaF(qBound(0.0, m_phase * kHaloOpacity, 1.0));
    painter.setBrush(halo);
    painter.drawEllipse(QRectF(rect()));
    QColor core = m_colour;
    // The core never fades out: phase 0.3 gives 0.685 and phase 1.0 gives 1.0, while the halo goes
    // from 0.066 to 0.22.
    core.setAlphaF(qBound(0.0, m_phase * kCoreOpacityRange + kCoreOpacityBase, 1.0));
    painter.setBrush(core);
    painter.drawEllipse(QRectF(kCoreInset, kCoreInset, width() - 2 * kCoreInset, height() - 2 * kCoreInset));
}
