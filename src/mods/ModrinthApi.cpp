#include "mods/ModrinthApi.h"

#include "app/Endpoints.h"

#include <QUrlQuery>

namespace modrinth {

namespace {

QString segment(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QUrl apiUrl(const QString& encodedPath)
{
    return QUrl(apiBase() + encodedPath, QUrl::StrictMode);
}

// A query value as QUrlQuery takes it: "%" and "+" written encoded, because
// the service decodes "+" as a space ("c++" must arrive as "c++").
QString queryValue(QString text)
{
    return text.replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('+'), QLatin1String("%2B"));
}

QJsonArray oneCondition(const QString& condition)
{
    return QJsonArray{condition};
}

} // namespace

QString apiBase()
{
    return Endpoints::base(QStringLiteral("modrinthApi")) + QStringLiteral("/v2");
}

QJsonArray searchFacets(const QString& kind, const ModFilter& filter)
{
    QJsonArray facets;
    facets.append(oneCondition(QStringLiteral("project_type:") + kind));
    if (!filter.gameVersion.isEmpty())
        facets.append(oneCondition(QStringLiteral("versions:") + filter.gameVersion));
    const bool hasLoaders = kind == QLatin1String("mod") || kind == QLatin1String("modpack");
    if (hasLoaders && !filter.loader.isEmpty())
        facets.append(oneCondition(QStringLiteral("categories:") + filter.loader));
    return facets;
}

QUrl searchUrl(const QString& query, int offset, int limit, const QString& kind, const ModFilter& filter)
{
    QUrl url = apiUrl(QStringLiteral("/search"));
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("query"), queryValue(query));
    params.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    params.addQueryItem(QStringLiteral("offset"), QString::number(offset));
    params.addQueryItem(QStringLiteral("index"),
                        query.isEmpty() ? QStringLiteral("downloads") : QStringLiteral("relevance"));
    params.addQueryItem(QStringLiteral("facets"), queryValue(compactJson(searchFacets(kind, filter))));
    url.setQuery(params);
    return url;
}

QUrl versionsUrl(const QString& projectId, bool noFilter, const ModFilter& filter, bool filtered)
{
    QUrl url = apiUrl(QStringLiteral("/project/") + segment(projectId) + QStringLiteral("/version"));
    if (!filtered || noFilter)
        return url;
    QUrlQuery params;
    if (!filter.gameVersion.isEmpty())
        params.addQueryItem(QStringLiteral("game_versions"), queryValue(compactJson(QJsonArray{filter.gameVersion})));
    if (!filter.loader.isEmpty())
        params.addQueryItem(QStringLiteral("loaders"), queryValue(compactJson(QJsonArray{filter.loader})));
    if (!params.isEmpty())
        url.setQuery(params);
    return url;
}

QUrl projectUrl(const QString& projectId)
{
    return apiUrl(QStringLiteral("/project/") + segment(projectId));
}

QUrl versionUrl(const QString& versionId)
{
    return apiUrl(QStringLiteral("/version/") + segment(versionId));
}

QUrl versionFilesUrl()
{
    return apiUrl(QStringLiteral("/version_files"));
}

} // namespace modrinth
