#pragma once

#include <QString>
#include <QVector>

#include <functional>

class QByteArray;
class QDir;
class QSize;
class QWidget;

// One set of the page viewer: a page or dialog of the launcher in its named states.
struct PageSet
{
    QString name;
    // Builds each state and saves it as "<name>_<state>.png" into out; false when one failed.
    std::function<bool(const QDir& out)> render;
    // Builds the widget that "--show" keeps on screen against the launcher's real managers.
    std::function<QWidget*()> show;
};

namespace pageview {

// Registers a set. Each set file registers its own from a namespace-scope constant, so that
// adding a set touches no shared list.
bool addSet(const PageSet& set);
// Every registered set, ordered by name.
QVector<PageSet> sets();

// The temporary game directory of this run (the settings' gameDir points at it).
QString gameDir();
// Shows widget offscreen at size, lets its animations run for settleMs and saves it as
// out/<fileName>; the widget stays alive and shown for the caller's next state.
bool shoot(QWidget* widget, const QSize& size, const QDir& out, const QString& fileName, int settleMs = 450);
// Runs the event loop until done() holds or ms pass; whether it holds.
bool waitFor(const std::function<bool()>& done, int ms);
// Writes a fixture file, creating its folders; false when it cannot be written.
bool writeFile(const QString& path, const QByteArray& bytes);
// Whether an OpenGL context can be made here (not on the offscreen platform).
bool hasOpenGL();
// widget resized to size, for a set's "--show".
QWidget* sized(QWidget* widget, const QSize& size);

} // namespace pageview
