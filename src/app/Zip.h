#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

using ZipEntries = QVector<QPair<QString, QByteArray>>;

// Extracts every file entry of a ZIP below destDir (with flatten, straight
// into destDir by file name). An entry name that would leave destDir fails the
// call; each file is checked (CRC-32, size) before it replaces an existing one.
bool extractZip(const QString& zipPath, const QString& destDir, bool flatten, QString* error = nullptr);
// The same as extractZip.
bool unzipTo(const QString& zipPath, const QString& destDir, bool flatten, QString* error = nullptr);

// The content of the entry named exactly entryName (case-sensitive), at most
// maxBytes and no more than the archive readers' ratio rule allows for the
// archive's size (archive::outputBudget): a small archive never fills memory.
bool readZipEntry(const QString& zipPath, const QString& entryName, QByteArray* output, qint64 maxBytes,
                  QString* error = nullptr);
// The same from an open, seekable device (a ZIP held in memory behind a QBuffer).
bool readZipEntry(QIODevice* zip, const QString& entryName, QByteArray* output, qint64 maxBytes,
                  QString* error = nullptr);

// Names of all file entries in directory order; empty when the file is no readable ZIP.
QStringList listZipEntries(const QString& zipPath);

// Writes a new ZIP of stored (uncompressed) entries in the given order,
// replacing zipPath only when every byte was written.
bool writeZip(const QString& zipPath, const ZipEntries& entries, QString* error = nullptr);
