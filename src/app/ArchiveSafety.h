#pragma once

#include <QSaveFile>
#include <QScopedPointer>
#include <QString>
#include <QtGlobal>

// Rules shared by the archive readers: how much output an archive may
// produce, which entry names may be written, and how one extracted file
// reaches the disk without ever passing through a symbolic link.
namespace archive {

// Output of one archive may be at most this many times its own size …
constexpr qint64 kMaxRatio = 50;
// … plus this much, so that small, highly compressible archives still pass …
constexpr qint64 kRatioFloor = qint64(32) << 20;
// … and never more than these ceilings (files on disk, bytes in memory).
constexpr qint64 kDiskCeiling = qint64(16) << 30;
constexpr qint64 kMemoryCeiling = qint64(1) << 30;

// The most output an archive of inputSize bytes may inflate to.
qint64 outputBudget(qint64 inputSize, qint64 ceiling);

// Writes text to *error when error is given; returns false for `return fail(…)`.
bool fail(QString* error, const QString& text);

// Error text when an archive would inflate beyond its budget.
QString tooLargeText(const QString& what);

enum class PathVerdict { Ok, Empty, Unsafe };

// Turns an entry name into a relative path below the destination: "\" become
// "/", leading "/" and empty or "." parts vanish; a ".." part or a part with
// ":" (drive letters, stream names) makes the name Unsafe.
PathVerdict relativePath(const QString& name, QString* relative);

// True when root/relative, or any folder of it below root, is an existing
// symbolic link: writing there could land outside root.
bool crossesSymlink(const QString& root, const QString& relative);

// Mode of an extracted file: executable when the archive marks any execute bit.
QFileDevice::Permissions fileMode(bool executable);

// One extracted file, written to a temporary file beside its target and
// renamed into place only when complete, so a failed entry leaves any
// existing file untouched and no partial file behind.
class EntryFile
{
public:
    EntryFile() = default;
    Q_DISABLE_COPY(EntryFile)

    // Creates the parent folders of root/relative and opens the temporary file.
    // Fails for a target that is, or lies below, a symbolic link.
    bool open(const QString& root, const QString& relative);
    bool write(const char* data, qint64 size);
    // Sets the mode and moves the file into place.
    bool commit(bool executable);
    QString targetPath() const { return m_file ? m_file->fileName() : QString(); }

private:
    QScopedPointer<QSaveFile> m_file;
};

} // namespace archive
