#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QUrl>

// Checksums that a maven publishes beside each file ("<file>.sha1",
// "<file>.sha256", "<file>.md5"), for checking a download before it is used.

struct PublishedChecksum
{
    QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha1;
    QString hex; // lower-case digest; empty when nothing was published

    bool isValid() const { return !hex.isEmpty(); }
    // Whether the file at path has this digest; false for an unreadable file.
    bool matchesFile(const QString& path) const;
};

// The digest in the companion file url + suffix (".sha1", ".sha256", ".md5"
// for the algorithm); empty when it is not served or is not a digest of that
// algorithm. Blocking network read.
QString fetchCompanionDigest(const QUrl& url, QCryptographicHash::Algorithm algorithm);

// The first companion checksum the server publishes for url, trying SHA-1,
// SHA-256 and MD5 in that order; invalid when it publishes none. Blocking.
PublishedChecksum fetchPublishedChecksum(const QUrl& url);
