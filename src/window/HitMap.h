#pragma once

#include <QByteArray>

class QWidget;

// The developer's widget map: one line per visible widget with a text or a
// name, for finding what sits where on the screen.
namespace hitmap {

// The map of window's widgets and of every other top-level widget with its
// descendants. When probe holds two decimal integers "x,y", a PROBE line for the
// widget at that global point comes first. UTF-8.
QByteArray text(QWidget* window, const QByteArray& probe);

} // namespace hitmap
