#pragma once

#include <QString>

// The facts about the operating system that game files and launch arguments
// depend on, as a value: code receives it instead of asking the compiler, so
// the Windows answers can be checked on any host.
struct HostPlatform
{
    QString os;                 // "windows", "linux" or "osx", as library rules name it
    QString arch;               // "x86_64", "x86" or "arm64"
    QString classpathSeparator; // ";" on Windows, ":" elsewhere
    QString executableSuffix;   // ".exe" on Windows, empty elsewhere

    // The platform this program runs on.
    static HostPlatform current();
    static HostPlatform forWindows();
    static HostPlatform forLinux();

    bool isWindows() const { return os == QLatin1String("windows"); }
    // File name of a program on this platform, e.g. "java" -> "java.exe".
    QString executableName(const QString& base) const { return base + executableSuffix; }
};
