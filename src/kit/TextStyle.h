#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The application style sheet gives every widget a font size, which wins over setFont: labels
// with a size of their own carry it in their own style sheet as well.

// "font-size:25pt;font-weight:700;" for a point size and a QFont weight (50 normal, 63, 75 bold).
QString fontStyle(int pointSize, int weight);

// A label that shows text exactly as given (plain text format): for ids, names, paths and
// messages that come from outside.
QLabel* plainLabel(const QString& text, QWidget* parent);

// Text colour readable on a fill: near-black on light fills, white on dark ones.
QString textColourOn(const QColor& fill);

// A tool tip that shows outside text as typed: text that Qt would take for markup is escaped.
QString plainToolTip(const QString& text);

// A plain label in a font of the UI family and a colour, also under the application style sheet.
QLabel* styledLabel(const QString& text, int pointSize, int weight, const QString& colour, QWidget* parent);
// Gives label (made by styledLabel) another colour, keeping its font.
void recolour(QLabel* label, int pointSize, int weight, const QString& colour);
// The same for a label whose font (size and weight) was set by styledLabel.
void recolour(QLabel* label, const QString& colour);

// The log and report views' monospace font, and the same as style sheet declarations.
QFont monoFont(int pointSize);
QString monoStyle(int pointSize);
