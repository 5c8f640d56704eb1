#pragma once

#include <QString>

class QLabel;

// A parentless label in the UI family at pointSize and weight (vertical hinting),
// coloured by the style "color:…;" with the colour passed through theme::mapTextColor; its size
// is kept in its own sheet, so recolour (kit/TextStyle.h) changes its colour later.
QLabel* makeTextLabel(const QString& text, int pointSize, int weight, const QString& colour);
