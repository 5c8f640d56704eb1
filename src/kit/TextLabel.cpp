#include "kit/TextLabel.h"

#include "kit/TextStyle.h"
#include "kit/Theme.h"

#include <QLabel>

QLabel* makeTextLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    auto* label = new QLabel(text);
    label->setFont(theme::font(pointSize, weight));
    // The size goes into the label's own sheet too: the application sheet's 14 px would win over setFont.
    recolour(label, pointSize, weight, theme::mapTextColor(colour));
    return label;
}
