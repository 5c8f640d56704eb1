#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// The online-play page's status lamp: an 11 x 11 dot with a soft halo that
// pulses (1100 ms, in-out sine, forever) while the state is in motion.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(QWidget* parent = nullptr);

    // Sets the colour and whether it pulses; a steady lamp shows at full strength.
    void setState(const QColor& colour, bool pulsing);

    QColor colour() const { return m_colour; }
    bool isPulsing() const { return m_pulsing; }
    double phase() const { return m_phase; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour{QStringLiteral("#6E6E6E")};
    bool m_pulsing = false;
    double m_phase = 1.0;
    QVariantAnimation* m_pulse = nullptr;
};
