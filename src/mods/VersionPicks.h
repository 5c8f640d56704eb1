#pragma once

#include "mods/ModRecords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// How the version picker reads a project's version list.
namespace versionpicks {

// The picker's line of one version: "<version_number>　·　<game versions joined by spaces>".
QString itemText(const QJsonObject& version);

// Whether some version of the list carries the filter's game version in its
// "game_versions" and its loader in its "loaders" (empty fields match anything).
// The service falls back to the whole list when nothing matches a filter, so a
// list where this is false is that fallback.
bool anyMatches(const QJsonArray& versions, const ModFilter& filter);

} // namespace versionpicks
