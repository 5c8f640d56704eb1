#pragma once

#include <QStringList>

// What the versions subsystem needs to know about the operating system beyond
// HostPlatform's facts; one implementation per system, chosen by the build.
namespace VersionsPlatform {

// Folders that usually hold Java installations, one installation (or one
// vendor folder of installations) per subfolder, in search order.
QStringList javaInstallFolders();

} // namespace VersionsPlatform
