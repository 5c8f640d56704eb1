#pragma once

#include "app/HostPlatform.h"

#include <QString>
#include <QStringList>

// Reading game version ids. A loader's version id carries one of the markers
// "-fabric-", "-forge-", "-quilt-", "-neoforge-" (case-sensitive).

// The game version of an id without its loader part ("1.20.1-forge-47.2.0" -> "1.20.1").
// A marker at the very start does not count; ids without a marker come back unchanged.
QString baseGameVersion(const QString& versionId);

// Whether any loader marker occurs anywhere in the id.
bool hasLoaderMarker(const QString& versionId);

// "Fabric", "Quilt", "NeoForge" or "Forge" for a loader id, empty otherwise.
QString loaderDisplayName(const QString& versionId);

// Java major version the game version needs: 8, 16, 17 or 21.
int requiredJavaMajor(const QString& versionId);

// Separator of the Java class path on the given platform: ";" on Windows, ":" elsewhere.
QString classpathSeparator(const HostPlatform& platform = HostPlatform::current());

// The game versions offered by the mod pickers, newest first.
QStringList modPickerGameVersions();
