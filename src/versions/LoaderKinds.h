#pragma once

#include "versions/VersionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// One mod loader the versions page can install.
struct LoaderKind
{
    QString key;           // "fabric", "forge" …: the kind the version manager takes
    QString name;          // what the player reads: "Fabric", "Forge" …
    bool needsVanillaBase; // the vanilla version is installed first when it is missing
};

// The seven kinds, in the order the loader card offers them.
const QVector<LoaderKind>& loaderKinds();
// The kind of a key; an empty record for an unknown key.
LoaderKind loaderKind(const QString& key);

// The ids of the first `limit` releases of a catalogue, in catalogue order.
QStringList firstReleases(const QList<VersionInfo>& catalogue, int limit);
