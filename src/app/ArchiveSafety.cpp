#include "app/ArchiveSafety.h"

#include <QDir>
#include <QFileInfo>

namespace archive {

qint64 outputBudget(qint64 inputSize, qint64 ceiling)
{
    const qint64 size = qMax<qint64>(inputSize, 0);
    if (size > (ceiling - kRatioFloor) / kMaxRatio)
        return ceiling;
    return size * kMaxRatio + kRatioFloor;
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString tooLargeText(const QString& what)
{
    return QStringLiteral("解压后的数据超出安全上限，已停止: ") + what;
}

PathVerdict relativePath(const QString& name, QString* relative)
{
    QString clean = name;
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..") || part.contains(QLatin1Char(':')))
            return PathVerdict::Unsafe;
        kept << part;
    }
    *relative = kept.join(QLatin1Char('/'));
    return kept.isEmpty() ? PathVerdict::Empty : PathVerdict::Ok;
}

bool crossesSymlink(const QString& root, const QString& relative)
{
    QString path = root;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isSymLink())
            return true;
        if (!info.exists())
            return false;
    }
    return false;
}

QFileDevice::Permissions fileMode(bool executable)
{
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                    | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        mode |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return mode;
}

bool EntryFile::open(const QString& root, const QString& relative)
{
    if (crossesSymlink(root, relative))
        return false;
    const QString target = root + QLatin1Char('/') + relative;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // mkpath may have raced with someone planting a link; look once more.
    if (crossesSymlink(root, relative))
        return false;
    m_file.reset(new QSaveFile(target));
    m_file->setDirectWriteFallback(false);
    return m_file->open(QIODevice::WriteOnly);
}

bool EntryFile::write(const char* data, qint64 size)
{
    return m_file && m_file->write(data, size) == size;
}

bool EntryFile::commit(bool executable)
{
    if (!m_file)
        return false;
    return m_file->setPermissions(fileMode(executable)) && m_file->commit();
}

} // namespace archive
