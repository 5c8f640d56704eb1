#include "kit/ButtonSurface.h"

#include "kit/Theme.h"
#include "kit/VokButton.h"

#include <QPainter>

QColor mixColor(const QColor& a, const QColor& b, double t)
{
    const auto channel = [t](int x, int y) { return int(x + (y - x) * t); };
    const int r = channel(a.red(), b.red());
    const int g = channel(a.green(), b.green());
    const int bl = channel(a.blue(), b.blue());
    const int al = channel(a.alpha(), b.alpha());
    for (int c : {r, g, bl, al}) {
        if (c < 0 || c > 255)
            return QColor();
    }
    return QColor(r, g, bl, al);
}

ButtonPalette buttonPalette(int kind, bool enabled)
{
    const QColor clear(0, 0, 0, 0);
    const QColor inputFill(theme::palette::inputFill);
    const QColor accent = theme::accent();
    ButtonPalette p;
    switch (kind) {
    case VokButton::Primary:
        p = {accent, accent.lighter(115), QColor(theme::palette::card), true};
        break;
    case VokButton::Ghost:
        p = {clear, inputFill, QColor(theme::palette::textDim), false};
        break;
    case VokButton::Danger:
        p = {QColor(theme::palette::danger), QColor(theme::palette::danger).lighter(112),
             QColor(theme::palette::card), true};
        break;
    case VokButton::Seg:
        p = {clear, inputFill, QColor(theme::palette::textDim), true};
        break;
    case VokButton::SegOn:
    case VokButton::TabOn:
        p = {theme::accentTint(0.14), theme::accentTint(0.20), accent.darker(165), true};
        break;
    default: // Secondary and anything unknown
        p = {QColor(theme::palette::card), inputFill, QColor(theme::palette::text), false};
        break;
    }
    if (!enabled) {
        // A clear face stays clear: greyed, an unusable entry would look pressed.
        if (p.fill.alpha() > 0)
            p.fill = mixColor(p.fill, QColor(theme::palette::bg), 0.72);
        p.hoverFill = p.fill;
        p.text = QColor(theme::palette::disabledText);
    }
    return p;
}

QRectF drawButtonSurface(QPainter* painter, const QRectF& rect, const QColor& base, double radius, double hoverT,
                         double pressT, bool solid, const QColor& border)
{
    const QColor c1 = mixColor(base, base.lighter(104), hoverT);
    const QColor c2 = mixColor(c1, c1.darker(114), pressT);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    if (solid) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(c2);
    } else {
        painter->setPen(QPen(QBrush(border), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(mixColor(QColor(0, 0, 0, 0), c2, hoverT));
    }
    painter->drawRoundedRect(r, radius, radius);
    return r;
}
