/*
 * Keeps a bounded list of speed samples and paints it as a filled curve across the widget.
 * addSample stores a value and asks Qt for a repaint; paintEvent later rescales the whole list to
 * its highest sample, so old points shift as that peak comes or goes.
 */
#include "download/SpeedGraph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor gridColour(0xE8, 0xEF, 0xFB);
const QColor curveColour(0x1D, 0x5B, 0xD6);

} // namespace

SpeedGraph::SpeedGraph(QWidget* parent)
    : QWidget(parent)
{
}

void SpeedGraph::addSample(qint64 bytesPerSecond)
{
    m_samples.append(bytesPerSecond);
    while (m_samples.size() > maxSamples)
        m_samples.removeFirst();
    update();
}

void SpeedGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double w = width();
    const double h = height() - 4; // 2 px margin above and below
    const double baseline = h + 2;
    // The empty list is handled apart because max_element would return end(), which must not be
    // dereferenced.
    const qint64 top = m_samples.isEmpty() ? 1 : std::max<qint64>(1, *std::max_element(m_samples.begin(), m_samples.end()));
    const bool anyMotion = std::any_of(m_samples.begin(), m_samples.end(), [](qint64 s) { return s > 0; });

    if (!anyMotion) {
        QPen dashed(gridColour, 1);
        dashed.setDashPattern({3, 4});
        painter.setPen(dashed);
        painter.drawLine(QPointF(0, h * 0.5 + 2), QPointF(w, h * 0.5 + 2));
        return;
    }

    painter.setPen(QPen(gridColour, 1));
    const int middle = int(h * 0.5 + 2);
    painter.drawLine(QPointF(0, middle), QPointF(w, middle));

    const int n = m_samples.size();
    // A single sample has no interval to divide by, so it sits at x = 0.
    const double step = n > 1 ? w / (n - 1) : 0;
    QPainterPath curve;
    QPainterPath fill;
    fill.moveTo(0, baseline);
    for (int i = 0; i < n; ++i) {
        // y grows downwards: at height 104, h is 100 and baseline 102, so with top 200 a sample of
        // 50 lands at y = 77 and the peak at y = 2.
        const QPointF point(i * step, baseline - double(m_samples[i]) * h / double(top));
        fill.lineTo(point);
        if (i == 0)
            curve.moveTo(point);
        else
            curve.lineTo(point);
    }
    fill.lineTo((n - 1) * step, baseline);
    fill.closeSubpath();

    QColor fillColour = curveColour;
    fillColour.setAlpha(34);
    painter.setPen(Qt::NoPen);
    painter.fillPath(fill, fillColour);
    painter.setPen(QPen(curveColour, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
}
