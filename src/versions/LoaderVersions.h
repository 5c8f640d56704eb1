#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The mod-loader versions that can be installed on one game version, read from
// each loader's own service. Every list call is a blocking network read on the
// calling thread (up to about 40 s per source), so call it from a pool thread.
// A source that fails, or answers with something that does not parse, gives an
// empty list; nothing is reported.
//
// Where an entry needs a display text that differs from the value the install
// takes, the entry is the display text, a TAB and that value.
namespace LoaderVersions {

// Base address, with its API version, of the metadata service of a Fabric-family
// kind: "quilt", "legacyfabric", and Fabric for every other kind.
QString loaderMetaBase(const QString& kind);

// Loader versions of a Fabric-family kind for a game version, in the service's order.
QStringList loaderVersions(const QString& gameVersion, const QString& kind);
// loaderVersions with kind "fabric".
QStringList fabricVersions(const QString& gameVersion);
// Full Forge maven versions for the game version ("1.20.1-47.2.0"), in the maven's order.
QStringList forgeVersions(const QString& gameVersion);
// NeoForge versions made for the game version, ordered by compareLoaderVersions.
QStringList neoforgeVersions(const QString& gameVersion);
// OptiFine builds for the game version: "HD_U I6\tHD_U/I6", previews marked "（预览）".
QStringList optifineVersions(const QString& gameVersion);
// At most one LiteLoader build: its version, TAB, the installer's address on the mirror.
QStringList liteloaderVersions(const QString& gameVersion);

// Order of NeoForge versions, true when a goes before b: stable versions before
// previews, then newest first by the numbers of the version.
bool compareLoaderVersions(const QString& a, const QString& b);

// (display, key) pairs of the kind's list: "forge", "neoforge", "optifine",
// "liteloader", and the Fabric family for every other kind.
QList<QPair<QString, QString>> availableLoaderVersions(const QString& gameVersion, const QString& kind);

} // namespace LoaderVersions
