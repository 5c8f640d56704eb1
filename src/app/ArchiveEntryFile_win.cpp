#include "app/ArchiveSafety.h"

#include <QFileInfo>
#include <QSaveFile>

namespace archive {

// QSaveFile writes a temporary file and replaces the target with it, which on
// Windows also takes care of a target that is open or read-only.
class EntryFile::Private
{
public:
    QScopedPointer<QSaveFile> file;
};

EntryFile::EntryFile() : m_d(new Private) {}

EntryFile::~EntryFile() = default;

bool EntryFile::open(const QString& target)
{
    if (QFileInfo(target).isSymLink())
        return false;
    m_d->file.reset(new QSaveFile(target));
    m_d->file->setDirectWriteFallback(false);
    return m_d->file->open(QIODevice::WriteOnly);
}

bool EntryFile::write(const char* data, qint64 size)
{
    return m_d->file && m_d->file->write(data, size) == size;
}

bool EntryFile::commit(bool executable)
{
    if (!m_d->file)
        return false;
    return m_d->file->setPermissions(fileMode(executable)) && m_d->file->commit();
}

} // namespace archive
