#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// Whether newer versions of the installed mods exist: the mods are known to
// the service by the SHA-1 of their files, and each known mod's version list
// is searched for a later version on the same loader and game version.
struct UpdateCheckResult
{
    int checked = 0;
    int updatable = -1; // -1: the service could not be reached
    QList<QPair<QString, QString>> found; // (file name, newer version number), in reply order
};

// The newest version of list (newest first) that suits the installed version:
// its "game_versions" hold gameVersion (any when empty) and its "loaders"
// share one with the installed version's. An empty object when none does.
QJsonObject newestSuitableVersion(const QJsonArray& list, const QJsonObject& installed, const QString& gameVersion);

// Whether candidate is an update of installed: another version, published later.
bool isUpdate(const QJsonObject& candidate, const QJsonObject& installed);

// Runs the whole check on the mods folder for the game version (blocking; pool threads only).
UpdateCheckResult checkModUpdates(const QString& modsDir, const QString& gameVersion);
