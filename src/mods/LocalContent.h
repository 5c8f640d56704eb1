#pragma once

#include "mods/ModRecords.h"

#include <QList>
#include <QString>

// The local content folders: listing, switching a file on or off by its
// ".disabled" ending, and deleting. Names handed in must be plain names of
// the folder; anything else fails without touching the disk.

enum class LocalKind {
    Mods,   // "*.jar", off as "*.jar.disabled"
    Shaders // "*.zip", off as "*.zip.disabled"
};

// The folder's files of that kind (no folders, no hidden files), sorted by name;
// empty when the folder does not exist.
QList<LocalMod> localEntries(const QString& folder, LocalKind kind);

// A plain name inside a folder: not empty, ".", or "..", no "/", "\" or NUL.
bool isPlainLocalName(const QString& name);

enum class SwitchResult { Renamed, Unchanged, Failed };
// Renames folder/name to switch it on or off; a rename never replaces a file.
SwitchResult switchEntry(const QString& folder, const QString& name, bool enabled);
