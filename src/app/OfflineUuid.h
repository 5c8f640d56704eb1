#pragma once

#include <QString>

// The UUID under which the game stores an offline player: MD5 of
// "OfflinePlayer:" + name with the version and variant digits set, dashed and
// lower-case. The name is used exactly as given (not trimmed).
QString offlineUuid(const QString& name);
