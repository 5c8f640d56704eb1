#pragma once

#include <QString>
#include <QtGlobal>

class QDir;
class QWidget;

// What the picture-making tools (kit gallery, page viewer, watchers) share.
namespace gallery {

// A message handler that drops the offscreen platform's "does not support" notes, which every
// pop-in causes, and prints everything else as Qt would.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message);
// Runs the event loop for ms, so that the animations started meanwhile run to their end.
void settle(int ms);
// Grabs widget into out/<fileName> and reports it; false when the file could not be written.
bool save(QWidget* widget, const QDir& out, const QString& fileName);
// Writes a wide green-to-blue picture as folder/background.png, of another shape than the
// window's card so that covering and cropping show; its path, or empty when it was not written.
QString writeBackgroundPicture(const QDir& folder);

} // namespace gallery
