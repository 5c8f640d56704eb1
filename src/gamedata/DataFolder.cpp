/*
 * Builds the paths at which game data files are looked up and screens relative names, touching the
 * disk only to test whether a file exists.
 */
#include "gamedata/DataFolder.h"

#include "app/Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString dataFilePath(const QString& name, const DataFolderRoots& roots)
{
    const QDir application(roots.applicationDir);
    // The ".." stays unresolved on purpose: the path is shown as it was searched.
    const QString candidates[] = {application.filePath(QStringLiteral("data/") + name),
                                  application.filePath(QStringLiteral("../data/") + name),
                                  QDir(roots.gameDataDir).filePath(name)};
    // The order decides which copy wins when several folders hold the same name.
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QDir(roots.workingDir).filePath(QStringLiteral("data/") + name);
}

QString dataFilePath(const QString& name)
{
    return dataFilePath(name, {QCoreApplication::applicationDirPath(), gameDataDir(), QDir::currentPath()});
}

QStringList programDataFolders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/data"), gameDataDir()};
}

bool isSafeDataName(const QString& name)
{
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9_./-]+$"));
    // The pattern lets dots and slashes through for extensions and subfolders, so "a/../b" matches
    // it and is rejected only here. An empty name already fails the pattern's "+".
    return allowed.match(name).hasMatch() && !name.contains(QLatin1String("..")) && !name.startsWith(QLatin1Char('/'));
}
