#pragma once

#include <QByteArray>
#include <QString>

class QPixmap;

// The developer modes' fixed folders and files lie in shared places (/tmp, the
// temporary folder), where anyone may have put a link or a folder of their own
// first. A fixed place is used only when it is the user's own and not a
// symbolic link (a folder made here gets mode 0700); otherwise one private
// temporary folder of this run stands in, and its path goes to standard error.
namespace modefiles {

// A folder to write into: fixed, made when missing, or a folder of the same name in the
// stand-in; empty when neither can be had.
QString folder(const QString& fixed);
// A path to write a file at: fixed when it is missing or the user's own file, else
// the same name in the stand-in folder; empty when that cannot be had.
QString file(const QString& fixed);
// Writes picture as a PNG atomically; false when it could not be written.
bool savePng(const QPixmap& picture, const QString& path);
// Replaces the file at path with bytes atomically.
bool saveBytes(const QString& path, const QByteArray& bytes);

} // namespace modefiles
