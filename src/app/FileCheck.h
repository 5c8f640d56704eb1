#pragma once

#include <QCryptographicHash>
#include <QString>

// Creates a folder with all missing parents; does nothing for an empty path.
// Failures are not reported: callers find out when they use the folder.
void ensureDir(const QString& path);

// Digest of a file's content, streamed, as lower-case hex digits; empty when
// the file cannot be opened or read.
QString fileHashHex(const QString& path, QCryptographicHash::Algorithm algorithm);

// SHA-1 of a file's content as 40 lower-case hex digits (see fileHashHex).
QString sha1Hex(const QString& path);

// True when path is an existing regular file whose size equals expectedSize
// (not compared when below 1) and whose SHA-1 equals expectedSha1 ignoring
// case (not hashed when empty). The size is checked before any hashing.
bool fileMatches(const QString& path, const QString& expectedSha1, qint64 expectedSize);
