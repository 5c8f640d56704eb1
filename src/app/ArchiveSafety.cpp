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
    return !symlinkOnPath(root, relative).isEmpty();
}

QString symlinkOnPath(const QString& root, const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString below = parts.mid(0, i + 1).join(QLatin1Char('/'));
        const QFileInfo info(root + QLatin1Char('/') + below);
        if (info.isSymLink())
            return below;
        if (!info.exists())
            return QString();
    }
    return QString();
}

QFileDevice::Permissions fileMode(bool executable)
{
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                    | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        mode |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return mode;
}

bool Destination::ensureFolders(const QStringList& parts, int count)
{
    QString relative;
    for (int i = 0; i < count; ++i) {
        relative += (i ? QStringLiteral("/") : QString()) + parts.at(i);
        if (m_realFolders.contains(relative))
            continue;
        const QString folder = path(relative);
        QFileInfo info(folder);
        if (info.isSymLink())
            return false;
        if (!info.exists() && !QDir().mkdir(folder) && !QFileInfo(folder).isDir())
            return false;
        // A link may have been planted while the folder was made: look once more.
        info.refresh();
        if (info.isSymLink() || !info.isDir())
            return false;
        m_realFolders.insert(relative);
    }
    return true;
}

bool Destination::prepareFile(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    return ensureFolders(parts, parts.size() - 1);
}

bool Destination::prepareFolder(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    return ensureFolders(parts, parts.size());
}

bool EntryFile::open(const QString& root, const QString& relative)
{
    Destination destination(root);
    return destination.prepareFile(relative) && open(destination.path(relative));
}

} // namespace archive
