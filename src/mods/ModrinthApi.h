#pragma once

#include "mods/ModRecords.h"

#include <QJsonArray>
#include <QString>
#include <QUrl>

// The request addresses of the Modrinth API (version 2). The base is the
// endpoint "modrinthApi" followed by "/v2"; ids and slugs are encoded as one
// path segment, so a hostile id cannot reach another path.
namespace modrinth {

QString apiBase();

// The "facets" of a search: the project type, the game version when one is
// chosen, and the loader for the kinds that have loaders ("mod", "modpack").
QJsonArray searchFacets(const QString& kind, const ModFilter& filter);
// "/search" with query, limit, offset, index and facets, in that order.
QUrl searchUrl(const QString& query, int offset, int limit, const QString& kind, const ModFilter& filter);
// "/project/<id>/version"; when filtered and not noFilter, with "game_versions"
// and "loaders" for the filter's non-empty fields.
QUrl versionsUrl(const QString& projectId, bool noFilter, const ModFilter& filter, bool filtered);
// "/project/<id or slug>"
QUrl projectUrl(const QString& projectId);
// "/version/<id>"
QUrl versionUrl(const QString& versionId);
// "/version_files"
QUrl versionFilesUrl();

// Time-outs and retries of the requests.
constexpr int kSearchTimeoutMs = 8000;
constexpr int kSearchRetries = 1;
constexpr int kLookupTimeoutMs = 20000;
constexpr int kVersionsRetries = 1;
constexpr int kProjectRetries = 2;
constexpr int kVersionRetries = 1;
constexpr int kUpdateListTimeoutMs = 15000;

} // namespace modrinth
