#pragma once

#include "Capture.h"

#include <QString>
#include <QVector>

#include <functional>

class QGridLayout;
class QWidget;

class QDir;

// One entry of the gallery: either a page of controls that the gallery shows and saves as
// "<name>.png", or a set that shows its own windows and saves them itself (renderSelf).
struct GallerySet
{
    QString name;
    std::function<QWidget*()> build;
    std::function<bool(const QDir& out)> renderSelf;
};

// Every set, in the order they are rendered. Kit additions register here.
QVector<GallerySet> gallerySets();

namespace gallery {

enum class State { Rest, Hover, Pressed, Disabled, Focused };

// The states every button is shown in, as columns.
QVector<State> allStates();
QString stateName(State state);

// A page in the page colour with a title, holding `content`.
QWidget* page(const QString& title, QWidget* content);
// A white card frame ("card" look) with a grid layout for the caller.
QWidget* card(QGridLayout** grid);
// A small muted caption label.
QWidget* caption(const QString& text);
// Marks a widget to be put into a state once its page is on screen.
void markState(QWidget* widget, State state);
// Puts every marked widget under root into its state by sending it the events a user would cause.
void applyMarkedStates(QWidget* root);

} // namespace gallery

// The sets of the kit so far.
QWidget* buildKitButtonSet();
QWidget* buildNativeButtonSet();
QWidget* buildIconSet();
QWidget* buildLabelSet();
QWidget* buildMotionSet();
QWidget* buildToggleSet();
QWidget* buildProgressSet();
QWidget* buildTagSet();
bool renderDialogSet(const QDir& out);
bool renderMessageSet(const QDir& out);
bool renderToastSet(const QDir& out);
QWidget* buildChromeSet();
bool renderSplashSet(const QDir& out);
bool renderComboSet(const QDir& out);
bool renderPageSwapSet(const QDir& out);
