#include "versions/VersionManager.h"

#include "app/Config.h"
#include "versions/GameDirLayout.h"
#include "versions/VersionCatalogue.h"
#include "versions/VersionJson.h"
#include "versions/VersionLibraries.h"

#include <QtConcurrent>
#include <QtDebug>

VersionManager& VersionManager::instance()
{
    static VersionManager manager;
    return manager;
}

VersionManager::VersionManager() : m_resolver(&VersionManager::gameDir)
{
    qRegisterMetaType<VersionInfo>("VersionInfo");
    qRegisterMetaType<QList<VersionInfo>>("QList<VersionInfo>");
}

QString VersionManager::gameDir()
{
    return Config::instance().gameDir;
}

QString VersionManager::versionsDir() const
{
    return GameDirLayout(gameDir()).versionsDir();
}

QString VersionManager::librariesDir() const
{
    return GameDirLayout(gameDir()).librariesDir();
}

QString VersionManager::assetsDir() const
{
    return GameDirLayout(gameDir()).assetsDir();
}

QString VersionManager::versionJsonPath(const QString& id) const
{
    return GameDirLayout(gameDir()).versionJsonPath(id);
}

QJsonObject VersionManager::readJson(const QString& path)
{
    return ::readJson(path);
}

bool VersionManager::writeJson(const QString& path, const QJsonObject& obj)
{
    QString error;
    if (::writeJson(path, obj, &error))
        return true;
    qWarning("versions: %s", qPrintable(error));
    return false;
}

bool VersionManager::isInstalled(const QString& id) const
{
    return m_resolver.isInstalled(id);
}

QJsonObject VersionManager::resolvedJson(const QString& id)
{
    return m_resolver.resolvedJson(id);
}

QList<LibraryEntry> VersionManager::libraries(const QJsonObject& json) const
{
    return versionLibraries(json);
}

void VersionManager::forgetVersion(const QString& id)
{
    m_resolver.forget(id);
}

QList<VersionInfo> VersionManager::installedVersions() const
{
    return installedVersionsIn(gameDir());
}

QList<VersionInfo> VersionManager::cachedManifest() const
{
    return cachedCatalogue(gameDir());
}

void VersionManager::fetchManifest()
{
    bool idle = false;
    if (!m_fetching.compare_exchange_strong(idle, true))
        return;
    const QString dir = gameDir();
    QtConcurrent::run(QThreadPool::globalInstance(), [this, dir] {
        const CatalogueFetch fetch = fetchCatalogue(dir);
        m_fetching = false;
        if (fetch.ok)
            emit manifestReady(fetch.versions);
        else
            emit manifestFailed(fetch.error);
    });
}

bool VersionManager::beginInstall(const QString& versionId)
{
    bool idle = false;
    if (m_busy.compare_exchange_strong(idle, true))
        return true;
    emit installRefused(versionId, QStringLiteral("已有安装任务正在进行"));
    return false;
}

void VersionManager::endInstall(bool ok, const QString& versionId, const QString& message)
{
    m_busy = false;
    emit installFinished(ok, versionId, message);
}
