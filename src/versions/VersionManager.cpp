#include "versions/VersionManager.h"

#include "app/Config.h"
#include "download/DownloadCenter.h"
#include "versions/DownloadBatch.h"
#include "versions/VanillaInstaller.h"
#include "versions/GameDirLayout.h"
#include "versions/VersionCatalogue.h"
#include "versions/VersionFiles.h"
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
    // Install stages are the download page's status line while the install runs.
    connect(this, &VersionManager::stageChanged, this,
            [](const QString& text) { DownloadCenter::instance().setStatus(text); });
    connect(this, &VersionManager::installFinished, this, [] { DownloadCenter::instance().clearStatus(); });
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

QJsonObject VersionManager::resolvedJson(const QString& gameDir, const QString& id)
{
    return m_resolver.resolvedJson(gameDir, id);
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
    forgetVersion(versionId);
    m_busy = false;
    emit installFinished(ok, versionId, message);
}

void VersionManager::installVanilla(const QString& id)
{
    if (!beginInstall(id))
        return;
    const Config& config = Config::instance();
    const VanillaInstaller::Request request{id, config.gameDir, config.threads, config.useBmclapi};
    QtConcurrent::run(QThreadPool::globalInstance(), [this, request] {
        VanillaInstaller installer(
            request, [this](const QString& text) { emit stageChanged(text); }, this,
            [this](int finished, int total, qlonglong bytes, qlonglong totalBytes) {
                emit installProgress(finished, total, bytes, totalBytes);
            });
        QString message;
        const bool ok = installer.run(&message);
        endInstall(ok, request.id, message);
    });
}

void VersionManager::repairVersion(const QString& id)
{
    const QString dir = gameDir();
    const int threads = Config::instance().threads;
    // A cancel from now on reaches the repair's batch, also while the files are
    // still being listed or before the download centre has registered the batch.
    const int requestedAt = DownloadCenter::instance().cancelCount();
    QtConcurrent::run(QThreadPool::globalInstance(), [this, id, dir, threads, requestedAt] {
        const QList<DownloadJob> jobs = missingFiles(id, dir);
        if (jobs.isEmpty()) {
            emit repairFinished(true, 0, QString());
            return;
        }
        emit repairStage(QStringLiteral("正在补全 %1 个缺失文件").arg(jobs.size()));
        emit repairProgress(0, jobs.size(), 0, 0);
        const BatchOutcome outcome = runDownloadBatch(
            QStringLiteral("补全游戏文件 %1").arg(id), jobs, threads, this,
            [this](int finished, int total, qlonglong bytes, qlonglong totalBytes) {
                emit repairProgress(finished, total, bytes, totalBytes);
            },
            requestedAt);
        if (outcome.cancelled)
            emit repairFinished(false, 0, QStringLiteral("补全已取消"));
        else
            emit repairFinished(outcome.failed == 0, jobs.size(),
                                outcome.failed > 0 ? outcome.failureText(QStringLiteral("%1 个文件补全失败")) : QString());
    });
}

QList<DownloadJob> VersionManager::missingFiles(const QString& id, const QString& gameDir, QStringList* unsafe)
{
    const QJsonObject json = m_resolver.resolvedJson(gameDir, id);
    if (json.isEmpty())
        return {};
    const GameDirLayout layout(gameDir);
    const QString jar = json.value(QLatin1String("_jar")).toString(id);
    const QString indexId = versionfiles::assetIndexId(json, true, unsafe);
    return versionfiles::missingCoreFiles(json, jar, indexId, layout, unsafe)
           + versionfiles::missingAssetObjects(indexId, layout, unsafe);
}

void VersionManager::addIfMissing(QList<DownloadJob>& list, const QUrl& url, const QString& dest, const QString& sha1,
                                  qint64 size, const QString& name, bool quick)
{
    versionfiles::addIfMissing(list, url, dest, sha1, size, name, quick);
}
