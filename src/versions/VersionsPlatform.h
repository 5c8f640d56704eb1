#pragma once

#include <QStringList>

// What the versions subsystem needs to know about the operating system beyond
// HostPlatform's facts; one implementation per system, chosen by the build.
namespace VersionsPlatform {

// Folders that usually hold Java installations, one installation (or one
// vendor folder of installations) per subfolder, in search order.
QStringList javaInstallFolders();

// Gives the programs of an unpacked runtime (its "bin" folder and the helper
// the JVM starts child processes with) the permission to run, which ZIP
// archives do not carry.
void makeRuntimeRunnable(const QString& runtimeHome);

} // namespace VersionsPlatform
