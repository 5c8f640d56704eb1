#pragma once

#include <QCryptographicHash>
#include <QString>

// Creates a folder with all missing parents; does nothing for an empty path.
// Failures are not reported: callers find out when they use the folder.
void ensureDir(const QString& path);

// Writes data to path whole through a temporary file renamed into place. A
// symbolic link found at path is removed first, so the link itself is replaced
// and whatever it points at is never written. False with a reason otherwise.
bool replaceFileContents(const QString& path, const QByteArray& data, QString* error);

// Digest of a file's content, streamed, as lower-case hex digits; empty when
// the file cannot be opened or read.
QString fileHashHex(const QString& path, QCryptographicHash::Algorithm algorithm);

// SHA-1 of a file's content as 40 lower-case hex digits (see fileHashHex).
QString sha1Hex(const QString& path);

// True when path is an existing regular file whose size equals expectedSize
// (not compared when below 1) and whose SHA-1 equals expectedSha1 ignoring
// case (not hashed when empty). The size is checked before any hashing.
bool fileMatches(const QString& path, const QString& expectedSha1, qint64 expectedSize);
