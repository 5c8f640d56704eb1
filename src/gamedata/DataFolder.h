#pragma once

#include <QString>
#include <QStringList>

// Where the files of the data folder ("mcassets.pak", "recipes.json", …) are
// looked for. Only the fixed names of the game data pass through here, never
// a name taken from outside text.

// The folders searched, in order; the working directory is the unchecked fallback.
struct DataFolderRoots
{
    QString applicationDir;
    QString gameDataDir;
    QString workingDir;
};

// The first existing of applicationDir/data/name, applicationDir/../data/name
// and gameDataDir/name, else workingDir/data/name whether it exists or not.
QString dataFilePath(const QString& name, const DataFolderRoots& roots);

// The same over the program's folder, gameDataDir() and the current directory.
QString dataFilePath(const QString& name);

// The folders the voxel view's data (block pictures, structure templates) is
// read from, in order: the program's "data" folder, then gameDataDir().
QStringList programDataFolders();

// True for a name that may become a path below a data folder: lower-case
// letters, digits and "_./-" only, never ".." and no leading "/".
bool isSafeDataName(const QString& name);
