#pragma once

#include "app/HostPlatform.h"
#include "versions/LibraryEntry.h"

#include <QList>
#include <QStringList>

// What a native library file is, as far as this host is concerned.
enum class NativeImage {
    HostLibrary,       // a complete library for this host's processor
    OtherArchitecture, // a well-formed library for another processor (old jars ship 32 and 64 bit side by side)
    Broken             // not a library, or cut short
};

// "dll" on Windows, "so" on Linux, "dylib" on macOS.
QString nativeLibrarySuffix(const HostPlatform& host = HostPlatform::current());

// Reads the file's header (PE on Windows, ELF elsewhere) and checks that the
// file holds everything the header announces.
NativeImage inspectNativeImage(const QString& path, const HostPlatform& host = HostPlatform::current());

// The natives folder is usable: it holds at least one library for this host
// and no broken one. The first broken file's name goes to bad.
bool nativesReady(const QString& nativesDir, QStringList* bad, const HostPlatform& host = HostPlatform::current());

// Makes the natives folder usable: clears it when it is not, then extracts
// every native library archive into it (flat). Empty on success, otherwise
// the reason for the player.
QString prepareNatives(const QList<LibraryEntry>& libraries, const QString& gameDir, const QString& nativesDir,
                       const HostPlatform& host = HostPlatform::current());
