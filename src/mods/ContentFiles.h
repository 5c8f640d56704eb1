#pragma once

#include <QString>

// Rules for the files the mod service names: a file name is one plain name
// with the extension of its kind, a download address is https (plain http
// only to this machine), and the destination lies inside the content folder.
namespace content {

// ".jar" for mods, ".mrpack" for modpacks, ".zip" for resource, data and shader packs.
QString extensionOf(const QString& kind);

// A single plain file name: not empty, not starting with ".", no "/", "\",
// ":", NUL or control characters, ending in the kind's extension.
bool isSafeFileName(const QString& name, const QString& kind);

// https, or plain http to a loopback host.
bool isAllowedDownloadUrl(const QString& url);

// The absolute destination of name inside folder (which must exist), resolved
// below the folder's canonical path; false when the name would reach a
// symbolic link or leave the folder.
bool destinationIn(const QString& folder, const QString& name, QString* dest);

// A path from a modpack, relative to the game directory and "/"-separated:
// not empty or absolute, no drive letter or ":", no "\", no empty, "." or
// ".." part, no control characters.
bool isSafePackPath(const QString& path);

} // namespace content
