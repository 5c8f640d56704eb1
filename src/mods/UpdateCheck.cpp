#include "mods/UpdateCheck.h"

#include "app/FileCheck.h"
#include "app/Http.h"
#include "mods/LocalContent.h"
#include "mods/ModrinthApi.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QStringList>

namespace {

QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

} // namespace

QJsonObject newestSuitableVersion(const QJsonArray& list, const QJsonObject& installed, const QString& gameVersion)
{
    const QStringList installedLoaders = strings(installed.value(QStringLiteral("loaders")));
    for (const QJsonValue& value : list) {
        const QJsonObject version = value.toObject();
        if (!gameVersion.isEmpty() && !strings(version.value(QStringLiteral("game_versions"))).contains(gameVersion))
            continue;
        const QStringList loaders = strings(version.value(QStringLiteral("loaders")));
        const bool sharesLoader = std::any_of(loaders.cbegin(), loaders.cend(),
                                              [&](const QString& loader) { return installedLoaders.contains(loader); });
        if (sharesLoader)
            return version;
    }
    return QJsonObject();
}

bool isUpdate(const QJsonObject& candidate, const QJsonObject& installed)
{
    if (candidate.isEmpty())
        return false;
    if (candidate.value(QStringLiteral("id")).toString() == installed.value(QStringLiteral("id")).toString())
        return false;
    const QDateTime newer =
        QDateTime::fromString(candidate.value(QStringLiteral("date_published")).toString(), Qt::ISODateWithMs);
    const QDateTime older =
        QDateTime::fromString(installed.value(QStringLiteral("date_published")).toString(), Qt::ISODateWithMs);
    return newer.isValid() && older.isValid() && newer > older;
}

UpdateCheckResult checkModUpdates(const QString& modsDir, const QString& gameVersion)
{
    UpdateCheckResult result;
    const QList<LocalMod> mods = localEntries(modsDir, LocalKind::Mods);
    if (mods.isEmpty()) {
        result.updatable = 0;
        return result;
    }
    QJsonArray hashes;
    QHash<QString, QString> nameByHash; // the later of two equal files wins
    for (const LocalMod& mod : mods) {
        const QString hash = sha1Hex(modsDir + QLatin1Char('/') + mod.fileName);
        if (hash.isEmpty())
            continue;
        hashes.append(hash);
        nameByHash.insert(hash, mod.fileName);
    }
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("hashes"), hashes},
                                                      {QStringLiteral("algorithm"), QStringLiteral("sha1")}})
                                .toJson(QJsonDocument::Compact);
    const HttpResult reply = httpPost(modrinth::versionFilesUrl(), body, "application/json", modrinth::kLookupTimeoutMs,
                                      1, replylimit::kApi);
    if (!reply.ok)
        return result;
    result.updatable = 0;

    const QJsonObject known = QJsonDocument::fromJson(reply.body).object();
    for (auto it = known.begin(); it != known.end(); ++it) {
        const QJsonObject installed = it.value().toObject();
        const QString projectId = installed.value(QStringLiteral("project_id")).toString();
        const QString fileName = nameByHash.value(it.key());
        if (projectId.isEmpty() || fileName.isEmpty())
            continue;
        ++result.checked;
        const HttpResult list = httpGet(modrinth::versionsUrl(projectId, true, ModFilter(), false),
                                        modrinth::kUpdateListTimeoutMs, 0, replylimit::kApi);
        if (!list.ok)
            continue;
        const QJsonObject latest =
            newestSuitableVersion(QJsonDocument::fromJson(list.body).array(), installed, gameVersion);
        if (isUpdate(latest, installed)) {
            ++result.updatable;
            result.found.append(qMakePair(fileName, latest.value(QStringLiteral("version_number")).toString()));
        }
    }
    return result;
}
