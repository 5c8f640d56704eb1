#pragma once

#include "versions/VersionInfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The versions of a catalogue's "versions" array, in array order.
QList<VersionInfo> catalogueVersions(const QJsonArray& versions);

// The catalogue cached in gameDir, in file order; empty when missing or unreadable.
QList<VersionInfo> cachedCatalogue(const QString& gameDir);

// Installed versions: sub-folders of gameDir + "/versions", by name, whose
// name is a plain folder name and that hold a readable "<name>/<name>.json".
// The id is the folder name; type defaults to "release".
QList<VersionInfo> installedVersionsIn(const QString& gameDir);

// Outcome of one catalogue fetch.
struct CatalogueFetch
{
    bool ok = false;
    QList<VersionInfo> versions;
    QJsonObject catalogue; // the whole catalogue object, as cached
    QString error;
};

// Blocking: fetches the catalogue from the mirror and the game maker's
// metadata server (fastest first), keeps the first answer that looks like a
// catalogue, and on success replaces the cache file in gameDir atomically.
CatalogueFetch fetchCatalogue(const QString& gameDir);
