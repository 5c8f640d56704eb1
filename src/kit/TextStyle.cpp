#include "kit/TextStyle.h"

#include "kit/Theme.h"

#include <QLabel>
#include <QTextDocument>
#include <QVariant>

QString fontStyle(int pointSize, int weight)
{
    // QFont's weights (50, 57, 63, 75, 87) on the CSS scale.
    const int css = weight <= 50 ? 400 : weight <= 57 ? 500 : weight <= 63 ? 600 : weight <= 75 ? 700 : 800;
    return QStringLiteral("font-size:%1pt;font-weight:%2;").arg(pointSize).arg(css);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString textColourOn(const QColor& fill)
{
    return fill.lightness() > 140 ? QStringLiteral("#111111") : QStringLiteral("#FFFFFF");
}

QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()) : text;
}

QLabel* styledLabel(const QString& text, int pointSize, int weight, const QString& colour, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    label->setFont(theme::font(pointSize, weight));
    recolour(label, pointSize, weight, colour);
    return label;
}

namespace {

// The label's own font declarations, kept for a later change of colour.
const char kFontStyleProperty[] = "varnFontStyle";

} // namespace

void recolour(QLabel* label, int pointSize, int weight, const QString& colour)
{
    label->setProperty(kFontStyleProperty, fontStyle(pointSize, weight));
    recolour(label, colour);
}

void recolour(QLabel* label, const QString& colour)
{
    label->setStyleSheet(label->property(kFontStyleProperty).toString() + QStringLiteral("color:%1;").arg(colour));
}

QFont monoFont(int pointSize)
{
    QFont font(theme::monoFamily(), pointSize);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString monoStyle(int pointSize)
{
    return QStringLiteral("font-family:'%1';font-size:%2pt;").arg(theme::monoFamily()).arg(pointSize);
}
