// The install side of ModManager: resolution of a project or version with its
// required dependencies on a pool thread, then one download batch on the
// manager's queue into the content folder of the install's kind.
#include "mods/ModManager.h"

#include "app/Config.h"
#include "app/FileCheck.h"
#include "app/TransferError.h"
#include "download/DownloadCenter.h"
#include "download/DownloadQueue.h"
#include "mods/ContentFiles.h"
#include "mods/ModrinthApi.h"

#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// Levels 0 to 4 are resolved.
constexpr int kMaxDepth = 5;

const QString kBusyReason = QStringLiteral("已有模组安装任务正在进行，请等它结束");

bool kindHasLoaders(const QString& kind)
{
    return kind == QLatin1String("mod") || kind == QLatin1String("modpack");
}

QString filterText(const ModFilter& filter)
{
    return QStringList({filter.gameVersion, filter.loader}).join(QLatin1Char(' ')).trimmed();
}

// Follows the "required" dependencies of a version, one level deeper.
void resolveDependencies(const QJsonObject& version, ModManager::Resolution& resolution, int depth)
{
    const QJsonArray dependencies = version.value(QStringLiteral("dependencies")).toArray();
    for (const QJsonValue& value : dependencies) {
        const QJsonObject dependency = value.toObject();
        if (dependency.value(QStringLiteral("dependency_type")).toString() != QLatin1String("required"))
            continue;
        const QString versionId = dependency.value(QStringLiteral("version_id")).toString();
        if (!versionId.isEmpty() && versionId != QLatin1String("null")) {
            ModManager::resolveVersion(versionId, resolution, depth + 1);
            continue;
        }
        const QString projectId = dependency.value(QStringLiteral("project_id")).toString();
        if (!projectId.isEmpty())
            ModManager::resolveProject(projectId, resolution, depth + 1);
    }
}

// A required dependency that cannot be installed counts as failed; the requested project itself does not.
void leaveOut(ModManager::Resolution& resolution, int depth, const QString& line)
{
    if (depth == 0)
        return;
    qWarning("%s", qUtf8Printable(line));
    ++resolution.failed;
}

} // namespace

QString ModManager::contentDir(const QString& gameDir, const QString& kind)
{
    if (kind == QLatin1String("shader"))
        return gameDir + QStringLiteral("/shaderpacks");
    if (kind == QLatin1String("resourcepack"))
        return gameDir + QStringLiteral("/resourcepacks");
    if (kind == QLatin1String("datapack"))
        return gameDir + QStringLiteral("/datapacks");
    if (kind == QLatin1String("modpack"))
        return gameDir + QStringLiteral("/modpacks");
    return gameDir + QStringLiteral("/mods");
}

QString ModManager::contentDir(const QString& kind) const
{
    return contentDir(Config::instance().gameDir, kind);
}

void ModManager::resolveProject(const QString& projectId, Resolution& resolution, int depth)
{
    if (depth >= kMaxDepth || resolution.visited.contains(projectId))
        return;
    resolution.visited.insert(projectId);

    bool ok = false;
    bool unfiltered = false;
    const bool noFilter = resolution.kind == QLatin1String("shader");
    const QJsonArray versions = listVersions(projectId, noFilter, resolution.filter, &ok, &unfiltered);
    if (!ok || versions.isEmpty()) {
        leaveOut(resolution, depth, QStringLiteral("[模组] 无法获取依赖 %1").arg(projectId));
        return;
    }
    // Only the requested project may fall back to another game version or loader.
    if (unfiltered && depth > 0) {
        leaveOut(resolution, depth,
                 QStringLiteral("[模组] 找不到 %1 适配 %2 的版本").arg(projectId, filterText(resolution.filter)));
        return;
    }
    const QJsonObject newest = versions.first().toObject();
    ModFile file;
    if (!parsePrimaryFile(newest, &file, nullptr)) {
        leaveOut(resolution, depth, QStringLiteral("[模组] 依赖 %1 没有可用的文件").arg(projectId));
        return;
    }
    file.projectId = projectId;
    resolution.files.append(file);
    if (file.fileName.endsWith(QLatin1String(".mrpack"), Qt::CaseInsensitive))
        return; // a modpack brings its own files
    resolveDependencies(newest, resolution, depth);
}

void ModManager::resolveVersion(const QString& versionId, Resolution& resolution, int depth)
{
    if (depth >= kMaxDepth)
        return;
    const HttpResult reply = httpGet(modrinth::versionUrl(versionId), modrinth::kLookupTimeoutMs,
                                     modrinth::kVersionRetries, replylimit::kApi);
    if (!reply.ok) {
        leaveOut(resolution, depth, QStringLiteral("[模组] 无法获取依赖版本 %1").arg(versionId));
        return;
    }
    const QJsonObject version = QJsonDocument::fromJson(reply.body).object();
    ModFile file;
    QString projectId;
    if (!parsePrimaryFile(version, &file, &projectId)) {
        leaveOut(resolution, depth, QStringLiteral("[模组] 依赖版本 %1 没有可用的文件").arg(versionId));
        return;
    }
    if (resolution.visited.contains(projectId))
        return;
    resolution.visited.insert(projectId);
    file.projectId = projectId;
    resolution.files.append(file);
    resolveDependencies(version, resolution, depth);
}

QList<ModFile> ModManager::uniqueByName(const QList<ModFile>& files)
{
    QList<ModFile> unique;
    QSet<QString> names;
    for (const ModFile& file : files) {
        if (names.contains(file.fileName))
            continue;
        names.insert(file.fileName);
        unique.append(file);
    }
    return unique;
}

bool ModManager::beginInstall(const QString& title)
{
    if (m_installing) {
        emit installRefused(title, kBusyReason);
        return false;
    }
    m_installing = true;
    m_installGameDir = Config::instance().gameDir;
    m_lastResolvedCount = 0;
    m_failedBeforeBatch = 0;
    return true;
}

void ModManager::finishInstall(int ok, int failed, const QString& title)
{
    m_installing = false;
    emit installFinished(ok, failed, title);
}

void ModManager::installBySlug(const QString& slug)
{
    if (!beginInstall(slug))
        return;
    const QUrl url = modrinth::projectUrl(slug);
    struct Lookup
    {
        bool ok = false;
        QJsonObject project;
        QString failure; // why the service gave no answer; empty for a plain "not found"
    };
    runTask(
        [url] {
            const HttpResult reply =
                httpGet(url, modrinth::kLookupTimeoutMs, modrinth::kProjectRetries, replylimit::kApi);
            Lookup lookup;
            lookup.project = QJsonDocument::fromJson(reply.body).object();
            lookup.ok = reply.ok && !lookup.project.value(QStringLiteral("id")).toString().isEmpty();
            if (!reply.ok && reply.status != 404)
                lookup.failure = transferErrorText(reply.error);
            return lookup;
        },
        [slug](ModManager& manager, const Lookup& lookup) {
            if (!lookup.ok) {
                emit manager.searchFailed(lookup.failure.isEmpty()
                                              ? QStringLiteral("找不到项目 ") + slug
                                              : QStringLiteral("查询项目 %1 失败：%2").arg(slug, lookup.failure));
                manager.finishInstall(0, 1, slug);
                return;
            }
            const QString id = lookup.project.value(QStringLiteral("id")).toString();
            const QString title = lookup.project.value(QStringLiteral("title")).toString(slug);
            const QString type = lookup.project.value(QStringLiteral("project_type")).toString();
            static const QStringList kinds = {QStringLiteral("mod"), QStringLiteral("modpack"),
                                              QStringLiteral("datapack"), QStringLiteral("resourcepack"),
                                              QStringLiteral("shader")};
            const QString kind = kinds.contains(type) ? type : QStringLiteral("mod");
            manager.startResolution({id}, QString(), title.isEmpty() ? slug : title, kind, ModFilter());
        });
}

void ModManager::installVersion(const QString& projectId, const QString& versionId, const QString& title,
                                const QString& kind, const ModFilter& filter)
{
    if (!beginInstall(title))
        return;
    startResolution({projectId}, versionId, title, kind, filter);
}

void ModManager::resolveAsync(const QStringList& projectIds, const QString& title, const ModFilter& filter)
{
    if (!beginInstall(title))
        return;
    startResolution(projectIds, QString(), title, m_kind, filter);
}

void ModManager::installProjects(const QStringList& projectIds, const QString& title, const QString& kind,
                                 const ModFilter& filter)
{
    if (projectIds.isEmpty() || !beginInstall(title))
        return;
    startResolution(projectIds, QString(), title, kind, filter);
}

void ModManager::startResolution(const QStringList& projectIds, const QString& versionId, const QString& title,
                                 const QString& kind, const ModFilter& filter)
{
    m_kind = kind;
    if (!versionId.isEmpty())
        emit installStage(QStringLiteral("正在解析版本…"));
    else if (kind == QLatin1String("shader"))
        emit installStage(QStringLiteral("正在解析光影文件…"));
    else
        emit installStage(QStringLiteral("正在解析依赖…"));

    ModFilter narrowed = filter;
    if (!kindHasLoaders(kind))
        narrowed.loader.clear();
    runTask(
        [projectIds, versionId, kind, narrowed] {
            Resolution resolution;
            resolution.kind = kind;
            resolution.filter = narrowed;
            if (!versionId.isEmpty())
                resolveVersion(versionId, resolution, 0);
            for (const QString& id : projectIds) {
                if (!id.isEmpty())
                    resolveProject(id, resolution, 0);
            }
            resolution.files = uniqueByName(resolution.files);
            return resolution;
        },
        [title, kind](ModManager& manager, const Resolution& resolution) {
            manager.startDownloads(resolution.files, title, kind, resolution.failed);
        });
}

void ModManager::startDownloads(const QList<ModFile>& files, const QString& title, const QString& kind,
                                int failedBefore)
{
    m_lastResolvedCount = files.size();
    const QString folder = contentDir(m_installGameDir, kind);
    ensureDir(folder);

    QList<DownloadJob> jobs;
    int failed = failedBefore;
    for (const ModFile& file : files) {
        QString dest;
        if (!content::isSafeFileName(file.fileName, kind) || !content::destinationIn(folder, file.fileName, &dest)) {
            qWarning("%s", qUtf8Printable(QStringLiteral("[模组] 拒绝不安全的文件名 %1").arg(file.fileName)));
            ++failed;
            continue;
        }
        if (!content::isAllowedDownloadUrl(file.url)) {
            qWarning("%s", qUtf8Printable(QStringLiteral("[模组] 拒绝不安全的下载地址 %1").arg(file.url)));
            ++failed;
            continue;
        }
        if (file.sha1.isEmpty()) {
            qWarning("%s", qUtf8Printable(QStringLiteral("[模组] %1 没有校验值，不下载").arg(file.fileName)));
            ++failed;
            continue;
        }
        if (fileMatches(dest, file.sha1, file.size))
            continue;
        jobs.append(DownloadJob{QUrl(file.url), dest, file.sha1, file.size, file.fileName});
    }

    m_batchTitle = title;
    m_batchCount = jobs.size();
    const bool modpack = kind == QLatin1String("modpack");
    if (jobs.isEmpty()) {
        if (files.isEmpty()) {
            emit installStage(QStringLiteral("没有找到可用的版本文件"));
            finishInstall(0, qMax(1, failed), title);
        } else {
            // A modpack whose file is in place is not unpacked again: that would
            // overwrite the configs the player has changed since.
            if (failed == 0)
                emit installStage(QStringLiteral("文件已是最新"));
            finishInstall(0, failed, title);
        }
        return;
    }

    if (modpack) {
        const QString packPath = jobs.first().dest;
        m_afterBatch = [this, packPath, title](int failedJobs) {
            if (failedJobs > 0)
                finishModpack(false, QStringLiteral("整合包下载失败"));
            else
                startModpack(packPath, title);
        };
    }
    m_failedBeforeBatch = failed;
    emit installStage(QStringLiteral("正在下载 %1 个文件").arg(jobs.size()));
    m_queue->clear();
    m_queue->title = QStringLiteral("安装模组 ") + (title.isEmpty() ? QStringLiteral("模组") : title);
    m_queue->addAll(jobs);
    m_queue->start(installThreads(Config::instance().threads));
}

void ModManager::onQueueFinished(int failed)
{
    const int total = failed + m_failedBeforeBatch;
    m_failedBeforeBatch = 0;
    const std::function<void(int)> next = std::move(m_afterBatch);
    m_afterBatch = nullptr;
    if (!next)
        m_installing = false;
    emit installFinished(qMax(0, m_batchCount - failed), total, m_batchTitle);
    emit localModsChanged();
    if (next)
        next(failed);
}
