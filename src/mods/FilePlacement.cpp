/*
 * Copies files below a root while keeping a record that can undo each copy. Every write goes
 * through place(), which fills a temporary entry, moves the old file aside and then commits the
 * entry; placeTree() feeds it from a recursive walk. Failures are only reported to the caller, and
 * the undo runs in the destructor unless commit() was called first.
 */
#include "mods/FilePlacement.h"

#include "app/ArchiveSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kAsideSuffix = QStringLiteral(".varn-aside");

} // namespace

FilePlacement::FilePlacement(const QString& root) : m_root(root) {}

FilePlacement::~FilePlacement()
{
    if (!m_committed)
        rollBack();
}

bool FilePlacement::place(const QString& source, const QString& relative, QString* error)
{
    const QString failure = QStringLiteral("整合包文件无法写入：%1").arg(relative);
    QFile in(source);
    archive::EntryFile out;
    if (!in.open(QIODevice::ReadOnly) || !out.open(m_root, relative))
        return archive::fail(error, failure);
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        // The file is read in pieces of 1 MiB; an empty piece before the end means the read
        // failed.
        if (buffer.isEmpty() || !out.write(buffer.constData(), buffer.size()))
            return archive::fail(error, failure);
    }
    // Moved aside only now: a file that cannot be written never touches the old one.
    if (!moveAside(m_root + QLatin1Char('/') + relative) || !out.commit(false))
        return archive::fail(error, failure);
    return true;
}

bool FilePlacement::placeTree(const QString& folder, QString* error)
{
    if (!QFileInfo(folder).isDir())
        return true;
    QDir().mkpath(m_root);
    return placeBelow(folder, QString(), error);
}

bool FilePlacement::placeBelow(const QString& folder, const QString& prefix, QString* error)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString relative = prefix + entry.fileName();
        // The prefix carries the path so far: inside "config", "a.txt" is placed as
        // "config/a.txt".
        const bool ok = entry.isDir() ? placeBelow(entry.filePath(), relative + QLatin1Char('/'), error)
                                      : place(entry.filePath(), relative, error);
        if (!ok)
            return false;
    }
    return true;
}

void FilePlacement::commit()
{
    // Set before the old copies are deleted, because from here on the destructor must not roll
    // back.
    m_committed = true;
    for (const Placed& placed : qAsConst(m_placed)) {
        if (!placed.aside.isEmpty())
            QFile::remove(placed.aside);
    }
}

bool FilePlacement::moveAside(const QString& target)
{
    if (m_targets.contains(target))
        return true; // what stands there now was placed by us; the first record restores the original
    Placed placed{target, QString()};
    const QFileInfo existing(target);
    // exists() follows links and is false for a dangling one, hence the second test.
    if (existing.exists() || existing.isSymLink()) {
        if (!existing.isFile() || existing.isSymLink())
            return false; // a folder or a link in the way is never replaced
        placed.aside = target + kAsideSuffix;
        QFile::remove(placed.aside); // left by a placement that was killed
        if (!QFile::rename(target, placed.aside))
            return false;
    }
    // Recorded before the new file is committed, so a commit that fails still gets the old file
    // back.
    m_targets.insert(target);
    m_placed.append(placed);
    return true;
}

void FilePlacement::rollBack()
{
    for (int i = m_placed.size() - 1; i >= 0; --i) {
        const Placed& placed = m_placed.at(i);
        // The new file has to go first, since QFile::rename does not overwrite an existing target.
        QFile::remove(placed.target);
        if (!placed.aside.isEmpty())
            QFile::rename(placed.aside, placed.target);
    }
    m_placed.clear();
    m_targets.clear();
}
