#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Files the launcher keeps for itself next to data that other programs can
// reach (the helper's download, its port file): folders only the user may
// enter, and files opened without ever following a symbolic link, so nobody
// can redirect a write or a read to another file.
namespace privatefile {

// Makes path (with missing parents) a folder only the current user may use.
// False when it cannot be made or is a link or not a real folder of the user.
bool makeFolder(const QString& path);
// Opens path for writing (appending, or truncated), creating it for the
// user alone; false when it is a symbolic link or cannot be opened.
bool openForWriting(QFile& file, const QString& path, bool append);
// Reads at most maxBytes of the regular file at path into *data; false when
// it is missing, a link or not a regular file.
bool read(const QString& path, qint64 maxBytes, QByteArray* data);

} // namespace privatefile
