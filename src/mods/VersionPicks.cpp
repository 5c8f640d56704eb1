#include "mods/VersionPicks.h"

#include <QStringList>

namespace versionpicks {

namespace {

bool listHas(const QJsonObject& version, const char* key, const QString& wanted)
{
    if (wanted.isEmpty())
        return true;
    for (const QJsonValue& value : version.value(QLatin1String(key)).toArray()) {
        if (value.toString() == wanted)
            return true;
    }
    return false;
}

} // namespace

QString itemText(const QJsonObject& version)
{
    QStringList gameVersions;
    for (const QJsonValue& value : version.value(QStringLiteral("game_versions")).toArray())
        gameVersions << value.toString();
    return QStringLiteral("%1　·　%2")
        .arg(version.value(QStringLiteral("version_number")).toString(), gameVersions.join(QLatin1Char(' ')));
}

bool anyMatches(const QJsonArray& versions, const ModFilter& filter)
{
    for (const QJsonValue& value : versions) {
        const QJsonObject version = value.toObject();
        if (listHas(version, "game_versions", filter.gameVersion) && listHas(version, "loaders", filter.loader))
            return true;
    }
    return false;
}

} // namespace versionpicks
