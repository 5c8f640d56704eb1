/*
 * Lists the files of a content folder and switches them by renaming. The on or off state is stored
 * nowhere but in the file name, so a listing taken before a switch is out of date afterwards.
 */
#include "mods/LocalContent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kDisabled = QStringLiteral(".disabled");

} // namespace

QList<LocalMod> localEntries(const QString& folder, LocalKind kind)
{
    const QString extension = kind == LocalKind::Mods ? QStringLiteral(".jar") : QStringLiteral(".zip");
    QDir dir(folder);
    // Both patterns are needed, because "*.jar" alone would not match "a.jar.disabled" and
    // switched-off files would vanish from the list.
    dir.setNameFilters({QLatin1Char('*') + extension, QLatin1Char('*') + extension + kDisabled});
    dir.setFilter(QDir::Files); // hidden files stay out
    dir.setSorting(QDir::Name);
    QList<LocalMod> list;
    if (!dir.exists())
        return list;
    for (const QFileInfo& info : dir.entryInfoList()) {
        // A link to a device or a pipe would never end (or never start) when read.
        if (!info.isFile())
            continue;
        LocalMod mod;
        mod.fileName = info.fileName();
        mod.size = info.size();
        mod.enabled = kind == LocalKind::Mods ? mod.fileName.endsWith(extension) : !mod.fileName.endsWith(kDisabled);
        list.append(mod);
    }
    return list;
}

bool isPlainLocalName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

SwitchResult switchEntry(const QString& folder, const QString& name, bool enabled)
{
    // Checked before any path is built, so a name with a separator cannot point outside the
    // folder.
    if (!isPlainLocalName(name))
        return SwitchResult::Failed;
    // Switching "a.jar" off gives "a.jar.disabled", and switching that on cuts the 9 added
    // characters again. Asking for "a.jar" to be on returns Unchanged without looking at the disk.
    QString target;
    if (!enabled && name.endsWith(QLatin1String(".jar")))
        target = name + kDisabled;
    else if (enabled && name.endsWith(kDisabled))
        target = name.chopped(kDisabled.size());
    else
        return SwitchResult::Unchanged;
    // QFile::rename refuses an existing target, so nothing is ever replaced.
    return QFile::rename(folder + QLatin1Char('/') + name, folder + QLatin1Char('/') + target) ? SwitchResult::Renamed
                                                                                               : SwitchResult::Failed;
}
