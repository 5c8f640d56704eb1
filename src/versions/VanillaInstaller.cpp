#include "versions/VanillaInstaller.h"

#include "app/Endpoints.h"
#include "app/Http.h"
#include "versions/PathGuard.h"
#include "versions/VersionCatalogue.h"
#include "versions/VersionFiles.h"
#include "versions/VersionJson.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

namespace {

enum class Fetched { Ok, Unusable, Mismatch };

// A version JSON answer: a non-empty object whose bytes match the expected SHA-1 when one is known.
Fetched parseVersionJson(const HttpResult& result, const QString& expectedSha1, QJsonObject* json)
{
    if (!result.ok)
        return Fetched::Unusable;
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    if (!doc.isObject() || doc.object().isEmpty())
        return Fetched::Unusable;
    const QByteArray sha1 = QCryptographicHash::hash(result.body, QCryptographicHash::Sha1).toHex();
    if (!expectedSha1.isEmpty() && QString::fromLatin1(sha1).compare(expectedSha1, Qt::CaseInsensitive) != 0)
        return Fetched::Mismatch;
    *json = doc.object();
    return Fetched::Ok;
}

// The catalogue's address and SHA-1 of a version's JSON.
struct CatalogueEntry
{
    QUrl url;
    QString sha1;
    bool listed = false;
};

CatalogueEntry catalogueEntry(const QJsonObject& catalogue, const QString& id)
{
    const QJsonArray versions = catalogue.value(QLatin1String("versions")).toArray();
    for (const QJsonValue& value : versions) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("id")).toString() == id)
            return {QUrl(entry.value(QLatin1String("url")).toString()), entry.value(QLatin1String("sha1")).toString(),
                    true};
    }
    return {};
}

QString networkText(const QString& id)
{
    return QStringLiteral("无法获取 ") + id + QStringLiteral(" 的版本信息，请检查网络");
}

// A new game directory has no cached catalogue, and an old one may predate
// the version: the catalogue is fetched (and cached) before the version is
// given up, so that its address and SHA-1 are always known.
bool findCatalogueEntry(const QString& id, const QString& gameDir, CatalogueEntry* entry, QString* message)
{
    *entry = catalogueEntry(readJson(GameDirLayout(gameDir).manifestCachePath()), id);
    if (entry->listed)
        return true;
    const CatalogueFetch fetch = fetchCatalogue(gameDir);
    if (!fetch.ok) {
        *message = networkText(id);
        return false;
    }
    *entry = catalogueEntry(fetch.catalogue, id);
    if (entry->listed)
        return true;
    *message = QStringLiteral("版本清单里没有 %1，请确认版本号").arg(id);
    return false;
}

} // namespace

VanillaInstaller::VanillaInstaller(const Request& request, StageCallback stage, QObject* progressContext,
                                   BatchProgress progress)
    : m_request(request),
      m_layout(request.gameDir),
      m_stage(std::move(stage)),
      m_progressContext(progressContext),
      m_progress(std::move(progress))
{
}

bool VanillaInstaller::fetchVersionJson(QJsonObject* json, QString* message) const
{
    const QString& id = m_request.id;
    CatalogueEntry entry;
    if (!findCatalogueEntry(id, m_request.gameDir, &entry, message))
        return false;
    Fetched fetched = Fetched::Unusable;
    if (m_request.useMirror) {
        const QUrl mirror(Endpoints::url(QStringLiteral("bmclapi"), QStringLiteral("/version/%1/json").arg(id)));
        fetched = parseVersionJson(httpGet(mirror, 20000, 1), entry.sha1, json);
    }
    // A mirror copy that does not match the catalogue is not used: the original is asked instead.
    const bool webAddress = entry.url.scheme() == QLatin1String("https") || entry.url.scheme() == QLatin1String("http");
    if (fetched != Fetched::Ok && entry.url.isValid() && webAddress)
        fetched = parseVersionJson(httpGet(entry.url, 30000, 2), entry.sha1, json);
    if (fetched == Fetched::Ok)
        return true;
    *message = fetched == Fetched::Mismatch ? QStringLiteral("%1 的版本信息校验失败（SHA-1 与版本清单不符）").arg(id)
                                            : networkText(id);
    return false;
}

QString VanillaInstaller::unsafeText(const QStringList& unsafe) const
{
    return QStringLiteral("%1 的版本文件里有不安全的路径：%2").arg(m_request.id, unsafe.first());
}

bool VanillaInstaller::run(QString* message)
{
    const QString& id = m_request.id;
    if (!isPlainName(id)) {
        *message = QStringLiteral("版本名称不合法：") + id;
        return false;
    }
    m_stage(QStringLiteral("正在获取版本信息…"));
    QJsonObject json;
    if (!fetchVersionJson(&json, message))
        return false;

    // Every name in the JSON is checked before anything of it is written.
    QStringList unsafe;
    const QString indexId = versionfiles::assetIndexId(json, false, &unsafe);
    QList<DownloadJob> core;
    for (const DownloadJob& job : versionfiles::coreFiles(json, id, indexId, m_layout, &unsafe)) {
        if (job.url.isValid() && !job.url.isEmpty())
            core.append(job);
    }
    if (!unsafe.isEmpty()) {
        *message = unsafeText(unsafe);
        return false;
    }
    QString error;
    if (!writeJson(m_layout.versionJsonPath(id), json, &error)) {
        *message = error;
        return false;
    }

    const QString title = QStringLiteral("安装游戏 %1").arg(id);
    m_stage(QStringLiteral("正在解析依赖…"));
    m_stage(QStringLiteral("正在下载核心文件（%1 个任务 / %2 线程）").arg(core.size()).arg(m_request.threads));
    BatchOutcome outcome = runDownloadBatch(title, core, m_request.threads, m_progressContext, m_progress);
    if (outcome.cancelled) {
        *message = QStringLiteral("已取消安装");
        return false;
    }

    m_stage(QStringLiteral("正在校验资源文件…"));
    const QList<DownloadJob> objects = versionfiles::missingAssetObjects(indexId, m_layout, &unsafe);
    if (!unsafe.isEmpty()) {
        *message = unsafeText(unsafe);
        return false;
    }
    if (!objects.isEmpty()) {
        m_stage(QStringLiteral("正在多线程下载资源（%1 个文件）").arg(objects.size()));
        const BatchOutcome assets = runDownloadBatch(title, objects, m_request.threads, m_progressContext, m_progress);
        if (assets.cancelled) {
            *message = QStringLiteral("已取消安装");
            return false;
        }
        outcome.add(assets);
    }
    // Missing files would only surface at launch: an incomplete install is not reported as done.
    if (outcome.failed > 0) {
        *message = outcome.failureText(QStringLiteral("%1 个文件下载失败"));
        return false;
    }

    const QJsonObject marker{{QStringLiteral("version"), id},
                             {QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                             {QStringLiteral("launcher"), QStringLiteral("VarnLauncher")}};
    if (!writeJson(m_layout.installMarkerPath(id), marker, &error)) {
        *message = error;
        return false;
    }
    *message = QStringLiteral("安装完成");
    return true;
}
