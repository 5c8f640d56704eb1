#pragma once

#include <QString>

// Where the version code keeps its files inside a game directory. Paths are
// plain concatenations with "/"; callers check names taken from data with
// PathGuard before they pass them in.
class GameDirLayout
{
public:
    explicit GameDirLayout(const QString& gameDir);

    QString gameDir() const { return m_gameDir; }
    // gd + "/versions", "/libraries", "/assets"
    QString versionsDir() const;
    QString librariesDir() const;
    QString assetsDir() const;

    // gd + "/versions/" + id and the files of that folder.
    QString versionDir(const QString& id) const;
    QString versionJsonPath(const QString& id) const;
    QString versionJarPath(const QString& id) const;
    QString installMarkerPath(const QString& id) const;
    // The cached version catalogue beside the version folders.
    QString manifestCachePath() const;

    // gd + "/libraries/" + relative path of a library.
    QString libraryPath(const QString& path) const;
    // gd + "/assets/indexes/" + indexId + ".json"
    QString assetIndexPath(const QString& indexId) const;
    // gd + "/assets/objects/" + first two characters of the hash + "/" + hash
    QString assetObjectPath(const QString& hash) const;
    // gd + "/assets/log_configs/" + fileId
    QString logConfigPath(const QString& fileId) const;
    // gd + "/runtime", the folder of the Java runtimes the launcher downloaded.
    QString runtimeDir() const;

private:
    QString m_gameDir;
};
