#include "versions/VersionCatalogue.h"

#include "app/Endpoints.h"
#include "app/Http.h"
#include "download/MirrorProbe.h"
#include "versions/GameDirLayout.h"
#include "versions/PathGuard.h"
#include "versions/VersionJson.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

const char kCataloguePath[] = "/mc/game/version_manifest_v2.json";

VersionInfo versionInfo(const QString& id, const QJsonObject& json, const QString& defaultType)
{
    VersionInfo info;
    info.id = id;
    info.type = json.value(QLatin1String("type")).toString(defaultType);
    info.releaseTime = QDateTime::fromString(json.value(QLatin1String("releaseTime")).toString(), Qt::ISODate);
    return info;
}

// The candidates ranked by speed; those the probe could not rank follow in their own order.
QList<QUrl> rankedCandidates()
{
    const QList<QUrl> candidates = {QUrl(Endpoints::url(QStringLiteral("bmclapi"), QLatin1String(kCataloguePath))),
                                    QUrl(Endpoints::url(QStringLiteral("gameMeta"), QLatin1String(kCataloguePath)))};
    QList<QUrl> ranked = rankMirrors(candidates, 4000, 65536);
    for (const QUrl& url : candidates) {
        if (!ranked.contains(url))
            ranked.append(url);
    }
    return ranked;
}

} // namespace

QList<VersionInfo> catalogueVersions(const QJsonArray& versions)
{
    QList<VersionInfo> list;
    for (const QJsonValue& value : versions) {
        const QJsonObject entry = value.toObject();
        list.append(versionInfo(entry.value(QLatin1String("id")).toString(), entry, QString()));
    }
    return list;
}

QList<VersionInfo> cachedCatalogue(const QString& gameDir)
{
    return catalogueVersions(readJson(GameDirLayout(gameDir).manifestCachePath()).value(QLatin1String("versions")).toArray());
}

QList<VersionInfo> installedVersionsIn(const QString& gameDir)
{
    const GameDirLayout layout(gameDir);
    const QStringList folders =
        QDir(layout.versionsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    QList<VersionInfo> list;
    for (const QString& name : folders) {
        if (!isPlainName(name))
            continue;
        const QJsonObject json = readJson(layout.versionJsonPath(name));
        if (!json.isEmpty())
            list.append(versionInfo(name, json, QStringLiteral("release")));
    }
    return list;
}

CatalogueFetch fetchCatalogue(const QString& gameDir)
{
    CatalogueFetch outcome;
    HttpResult result;
    for (const QUrl& url : rankedCandidates()) {
        result = httpGet(url, 20000, 1, replylimit::kFeed);
        // A mirror may answer 200 with an error page: only a body naming "versions" counts.
        if (result.ok && result.body.contains("\"versions\""))
            break;
    }
    if (!result.ok) {
        outcome.error = result.error.isEmpty() ? QStringLiteral("网络请求失败") : result.error;
        return outcome;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    const QJsonObject catalogue = doc.object();
    if (!doc.isObject() || catalogue.isEmpty() || !catalogue.contains(QLatin1String("versions"))) {
        outcome.error = QStringLiteral("版本清单解析失败");
        return outcome;
    }
    // Without a game directory there is no cache to keep (an empty path would put it under "/versions").
    QString writeError;
    if (!gameDir.isEmpty() && !writeJson(GameDirLayout(gameDir).manifestCachePath(), catalogue, &writeError))
        qWarning("versions: %s", qPrintable(writeError));
    outcome.ok = true;
    outcome.versions = catalogueVersions(catalogue.value(QLatin1String("versions")).toArray());
    outcome.catalogue = catalogue;
    return outcome;
}
