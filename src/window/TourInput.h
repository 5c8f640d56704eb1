#pragma once

#include <QString>

class QWidget;

// The scripted input of the developer's tours. Each function looks for a
// widget of its kind by object name among root's descendants (a null root
// finds nothing), acts on it as the player would, moving the pointer to its
// centre, and prints at most one "[tour] …" line on standard error, also
// when the widget is missing; the tour goes on either way.

// Focuses the line edit, sets its text and, with submit, presses return.
void tourTypeText(QWidget* root, const QString& name, const QString& text, bool submit);
// Selects the combo box's item of exactly that text when there is one.
void tourSelectItem(QWidget* root, const QString& name, const QString& text);
// Clicks the button (a 110 ms animated press).
void tourClick(QWidget* root, const QString& name);
// Clicks the switch only when its state differs from on.
void tourSetToggle(QWidget* root, const QString& name, bool on);
// Drags the VokSlider to target in 24 integer steps, 282 to 788 ms after the
// call (times multiplied by timeScale).
void tourDragSlider(QWidget* root, const QString& name, int target, double timeScale = 1.0);
// Scrolls the settings' scroll area ("settingsScroll") so that the widget shows.
void tourScrollTo(QWidget* root, const QString& name);

// Writes one line of the tours' log to standard error at once (a newline is added).
void printTourLine(const QString& line);
