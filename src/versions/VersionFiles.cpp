#include "versions/VersionFiles.h"

#include "app/Endpoints.h"
#include "app/FileCheck.h"
#include "versions/PathGuard.h"
#include "versions/VersionJson.h"
#include "versions/VersionLibraries.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QtDebug>

namespace versionfiles {

namespace {

DownloadJob jobFor(const QJsonObject& download, const QString& dest, const QString& name)
{
    return {QUrl(download.value(QLatin1String("url")).toString()), dest,
            download.value(QLatin1String("sha1")).toString(), downloadSize(download), name};
}

bool isPresent(const DownloadJob& job, bool quick)
{
    if (!quick)
        return fileMatches(job.dest, job.sha1, job.size);
    const QFileInfo info(job.dest);
    return info.isFile() && (job.size < 1 || info.size() == job.size);
}

// A name from downloaded data that is about to become a file name.
bool usableName(const QString& name, const char* what, QStringList* unsafe)
{
    if (isPlainName(name))
        return true;
    qWarning("versions: unsafe %s \"%s\" left out", what, qPrintable(name));
    if (unsafe)
        unsafe->append(name);
    return false;
}

} // namespace

void addIfMissing(QList<DownloadJob>& list, const QUrl& url, const QString& dest, const QString& sha1, qint64 size,
                  const QString& name, bool quick)
{
    if (!url.isValid() || url.isEmpty() || dest.isEmpty())
        return;
    const DownloadJob job{url, dest, sha1, size, name};
    if (!isPresent(job, quick))
        list.append(job);
}

QString assetIndexId(const QJsonObject& json, bool fallBackToAssets, QStringList* unsafe)
{
    QString id = json.value(QLatin1String("assetIndex")).toObject().value(QLatin1String("id")).toString();
    if (id.isEmpty() && fallBackToAssets)
        id = json.value(QLatin1String("assets")).toString();
    return id.isEmpty() || usableName(id, "asset index id", unsafe) ? id : QString();
}

QList<DownloadJob> coreFiles(const QJsonObject& json, const QString& jarId, const QString& indexId,
                             const GameDirLayout& layout, QStringList* unsafe)
{
    QList<DownloadJob> jobs;
    const QJsonObject client =
        json.value(QLatin1String("downloads")).toObject().value(QLatin1String("client")).toObject();
    if (!client.isEmpty())
        jobs.append(jobFor(client, layout.versionJarPath(jarId), QStringLiteral("客户端")));

    for (const LibraryEntry& library : versionLibraries(json, HostPlatform::current(), unsafe))
        jobs.append({library.url, layout.libraryPath(library.path), library.sha1, library.size, library.name});

    const QJsonObject index = json.value(QLatin1String("assetIndex")).toObject();
    if (!index.isEmpty() && !indexId.isEmpty())
        jobs.append(jobFor(index, layout.assetIndexPath(indexId), QStringLiteral("资源索引")));

    const QJsonObject logFile = json.value(QLatin1String("logging"))
                                    .toObject()
                                    .value(QLatin1String("client"))
                                    .toObject()
                                    .value(QLatin1String("file"))
                                    .toObject();
    const QString logId = logFile.value(QLatin1String("id")).toString();
    if (!logFile.isEmpty() && usableName(logId, "logging file id", unsafe))
        jobs.append(jobFor(logFile, layout.logConfigPath(logId), QStringLiteral("日志配置")));
    return jobs;
}

QList<DownloadJob> missingCoreFiles(const QJsonObject& json, const QString& jarId, const QString& indexId,
                                    const GameDirLayout& layout, QStringList* unsafe)
{
    QList<DownloadJob> missing;
    for (const DownloadJob& job : coreFiles(json, jarId, indexId, layout, unsafe))
        addIfMissing(missing, job.url, job.dest, job.sha1, job.size, job.name, false);
    return missing;
}

QList<DownloadJob> missingAssetObjects(const QString& indexId, const GameDirLayout& layout, QStringList* unsafe)
{
    QList<DownloadJob> missing;
    if (indexId.isEmpty())
        return missing;
    const QString objectBase = Endpoints::base(QStringLiteral("gameAssets")) + QLatin1Char('/');
    const QJsonObject objects = readJson(layout.assetIndexPath(indexId)).value(QLatin1String("objects")).toObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        const QString hash = object.value(QLatin1String("hash")).toString();
        if (hash.size() < 2 || !usableName(hash, "asset hash", unsafe))
            continue;
        const QString rel = hash.left(2) + QLatin1Char('/') + hash;
        addIfMissing(missing, QUrl(objectBase + rel), layout.assetObjectPath(hash), hash, downloadSize(object), it.key(),
                     true);
    }
    return missing;
}

} // namespace versionfiles
