#include "versions/GameDirLayout.h"

GameDirLayout::GameDirLayout(const QString& gameDir) : m_gameDir(gameDir) {}

QString GameDirLayout::versionsDir() const
{
    return m_gameDir + QStringLiteral("/versions");
}

QString GameDirLayout::librariesDir() const
{
    return m_gameDir + QStringLiteral("/libraries");
}

QString GameDirLayout::assetsDir() const
{
    return m_gameDir + QStringLiteral("/assets");
}

QString GameDirLayout::versionDir(const QString& id) const
{
    return versionsDir() + QLatin1Char('/') + id;
}

QString GameDirLayout::versionJsonPath(const QString& id) const
{
    return versionDir(id) + QLatin1Char('/') + id + QStringLiteral(".json");
}

QString GameDirLayout::versionJarPath(const QString& id) const
{
    return versionDir(id) + QLatin1Char('/') + id + QStringLiteral(".jar");
}

QString GameDirLayout::installMarkerPath(const QString& id) const
{
    return versionDir(id) + QStringLiteral("/vok_installed.json");
}

QString GameDirLayout::manifestCachePath() const
{
    return versionsDir() + QStringLiteral("/version_manifest_v2.json");
}

QString GameDirLayout::libraryPath(const QString& path) const
{
    return librariesDir() + QLatin1Char('/') + path;
}

QString GameDirLayout::assetIndexPath(const QString& indexId) const
{
    return assetsDir() + QStringLiteral("/indexes/") + indexId + QStringLiteral(".json");
}

QString GameDirLayout::assetObjectPath(const QString& hash) const
{
    return assetsDir() + QStringLiteral("/objects/") + hash.left(2) + QLatin1Char('/') + hash;
}

QString GameDirLayout::logConfigPath(const QString& fileId) const
{
    return assetsDir() + QStringLiteral("/log_configs/") + fileId;
}

QString GameDirLayout::runtimeDir() const
{
    return m_gameDir + QStringLiteral("/runtime");
}
