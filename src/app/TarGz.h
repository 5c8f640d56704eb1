#pragma once

#include <QByteArray>
#include <QString>

// Inflates a gzip (or zlib) stream held in memory; every member of a
// multi-member file is inflated. Input that does not start with the gzip magic
// is copied unchanged and counts as success. On failure *error gets the reason.
bool gunzip(const QByteArray& input, QByteArray* output, QString* error);

// Unpacks a .tar.gz (or a plain .tar) below destDir. The whole archive is
// checked first, so a truncated or corrupt one fails before anything is
// written. Entries that would leave destDir ("..", drive letters, a path
// through a symbolic link) and links or special files are skipped; files are
// replaced whole, executable when the archive says so.
bool extractTarGz(const QString& archivePath, const QString& destDir, QString* error = nullptr);
