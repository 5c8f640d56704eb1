#include "mods/ModManager.h"

#include "download/DownloadCenter.h"
#include "download/DownloadQueue.h"
#include "mods/ModrinthApi.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <utility>

namespace {

struct SearchOutcome
{
    bool ok = false;
    QString error;
    QList<ModHit> hits;
    int total = 0;
};

SearchOutcome runSearch(const QUrl& url)
{
    SearchOutcome outcome;
    const HttpResult reply = httpGet(url, modrinth::kSearchTimeoutMs, modrinth::kSearchRetries, replylimit::kApi);
    if (!reply.ok) {
        outcome.error = reply.error.isEmpty() ? QStringLiteral("搜索失败") : reply.error;
        return outcome;
    }
    outcome.ok = true;
    const QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    outcome.total = body.value(QStringLiteral("total_hits")).toInt();
    const QJsonArray hits = body.value(QStringLiteral("hits")).toArray();
    for (const QJsonValue& hit : hits)
        outcome.hits << parseHit(hit.toObject());
    return outcome;
}

} // namespace

ModManager* ModManager::instance()
{
    static ModManager manager;
    return &manager;
}

ModManager::ModManager(QObject* parent)
    : QObject(parent)
    , m_queue(new DownloadQueue(this))
    , m_network(new QNetworkAccessManager(this))
{
    DownloadCenter& center = DownloadCenter::instance();
    connect(this, &ModManager::installStage, &center, &DownloadCenter::setStatus);
    connect(this, &ModManager::installFinished, &center, &DownloadCenter::clearStatus);
    connect(m_queue, &DownloadQueue::progress, this, &ModManager::installProgress);
    connect(m_queue, &DownloadQueue::jobFailed, this, [](const QString& dest, const QString& error) {
        qWarning("[模组] 下载失败 %s: %s", qUtf8Printable(dest), qUtf8Printable(error));
    });
    connect(m_queue, &DownloadQueue::finished, this, &ModManager::onQueueFinished);
}

ModManager::~ModManager() = default;

void ModManager::search(const QString& query, int offset, int limit, const QString& kind, const ModFilter& filter)
{
    const quint64 serial = ++m_searchSerial;
    const QUrl url = modrinth::searchUrl(query, offset, limit, kind, filter);
    runTask([url] { return runSearch(url); },
            [serial](ModManager& manager, const SearchOutcome& outcome) {
                if (serial != manager.m_searchSerial)
                    return; // a newer search has been started meanwhile
                if (outcome.ok)
                    emit manager.searchFinished(outcome.hits, outcome.total);
                else
                    emit manager.searchFailed(outcome.error);
            });
}

void ModManager::fetchVersions(const QString& projectId, const ModFilter& filter, bool noFilter)
{
    const quint64 serial = ++m_versionSerials[projectId];
    runTask(
        [projectId, filter, noFilter] {
            bool ok = false;
            return listVersions(projectId, noFilter, filter, &ok);
        },
        [projectId, serial](ModManager& manager, const QJsonArray& versions) {
            if (manager.m_versionSerials.value(projectId) != serial)
                return;
            emit manager.versionsReady(projectId, versions);
        });
}

HttpResult ModManager::queryVersions(const QString& projectId, bool noFilter, const ModFilter& filter, bool filtered)
{
    return httpGet(modrinth::versionsUrl(projectId, noFilter, filter, filtered), modrinth::kLookupTimeoutMs,
                   modrinth::kVersionsRetries, replylimit::kApi);
}

QJsonArray ModManager::listVersions(const QString& projectId, bool noFilter, const ModFilter& filter, bool* ok,
                                    bool* unfiltered)
{
    auto fetch = [&](bool filtered) {
        const HttpResult reply = queryVersions(projectId, noFilter, filter, filtered);
        if (ok)
            *ok = reply.ok;
        return reply.ok ? QJsonDocument::fromJson(reply.body).array() : QJsonArray();
    };
    if (unfiltered)
        *unfiltered = false;
    QJsonArray versions = fetch(true);
    // Without a filter to drop, the second request would ask the same again.
    const bool sentFilter = modrinth::versionsUrl(projectId, noFilter, filter, true).hasQuery();
    if (versions.isEmpty() && sentFilter) {
        versions = fetch(false);
        if (unfiltered)
            *unfiltered = true;
    }
    return versions;
}
