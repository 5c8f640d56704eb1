#pragma once

#include <QFileDevice>
#include <QScopedPointer>
#include <QSet>
#include <QString>
#include <QStringList>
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
// The first part of relative ("mods", "mods/sub", …) that is a symbolic link
// below root; empty when there is none.
QString symlinkOnPath(const QString& root, const QString& relative);

// Mode of an extracted file: executable when the archive marks any execute bit.
QFileDevice::Permissions fileMode(bool executable);

// The destination folder of one extraction. Each folder an entry passes
// through is checked to be a real folder, never a symbolic link (and made
// when missing, then checked again), and remembered: thousands of entries in
// one folder cost one check of it, not one per entry. Archive entries that
// are links are never written, so a folder found real stays real.
class Destination
{
public:
    explicit Destination(const QString& root) : m_root(root) {}

    const QString& root() const { return m_root; }
    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }
    // Makes the folders of root/relative; false when one of them is a
    // symbolic link or cannot be made.
    bool prepareFile(const QString& relative);
    // Makes root/relative as a folder, with the same checks.
    bool prepareFolder(const QString& relative);

private:
    bool ensureFolders(const QStringList& parts, int count);

    QString m_root;
    QSet<QString> m_realFolders; // relative paths checked to be real folders
};

// One extracted file, written to a temporary file beside its target and
// renamed into place only when complete, so a failed entry leaves any
// existing file untouched and no partial file behind. One rename per file;
// on Linux no flush to disk per file (an interrupted extraction is caught by
// the caller's checks and done again).
class EntryFile
{
public:
    EntryFile();
    ~EntryFile();
    Q_DISABLE_COPY(EntryFile)

    // Opens the temporary file for the target, whose folder must exist
    // (Destination::prepareFile); false when the target is a symbolic link.
    bool open(const QString& target);
    // The same for root/relative after its folders are made and checked on
    // their own (for a single file; an extraction shares one Destination).
    bool open(const QString& root, const QString& relative);
    bool write(const char* data, qint64 size);
    // Sets the mode and moves the file into place.
    bool commit(bool executable);

private:
    class Private;
    QScopedPointer<Private> m_d;
};

} // namespace archive
