#pragma once

#include "app/HostPlatform.h"

#include <QString>

// Where the Terracotta helper lives in the tools folder and how a checked
// release archive becomes an installed copy. An installed copy is one folder
// "terracotta-<version>-<platform>" that only the user may enter, holding
// the unpacked release and "install.json", the record of the program's path
// and SHA-256; nothing else in the tools folder is ever taken as the program.
class TerracottaInstaller
{
public:
    // expectedSha256 is the digest every archive must have (empty: none may be installed).
    TerracottaInstaller(const QString& toolsDir, const HostPlatform& platform, const QString& expectedSha256);

    // The tools folder, created when missing.
    QString toolsDir() const;
    const HostPlatform& platform() const { return m_platform; }
    const QString& expectedSha256() const { return m_expectedSha256; }
    // Takes the digest every archive must have when none was given at construction.
    void setExpectedSha256(const QString& sha256) { m_expectedSha256 = sha256.trimmed().toLower(); }
    // The release archive's file name for this platform.
    QString assetName() const;
    // The folder of the installed copy (it may not exist).
    QString installDir() const;
    // The private folder that holds downloads in progress, created when missing; empty when it cannot be made safe.
    QString downloadDir() const;
    // Removes the download folder when nothing is left in it.
    void tidyDownloadDir() const;

    // Whether the file's SHA-256 is the expected one (never true without an expected digest).
    bool archiveMatches(const QString& archivePath) const;
    // Unpacks a checked archive into a fresh private folder, finds the program one level
    // deep at most, records it and puts the folder in place of an older copy. On success
    // *exePath is the installed program; on failure *error says why and nothing changed.
    bool install(const QString& archivePath, QString* exePath, QString* error) const;

    // An install record names an existing program of at least one byte.
    bool isInstalled() const;
    // The recorded program, or the tools folder joined with the program's name when none is installed.
    QString exePath() const;
    // The SHA-256 the install record holds for the program; empty when none is installed.
    QString recordedSha256() const;

    // findExeIn of root, else of its immediate subfolders in name order; empty when none has the program.
    QString findExe(const QString& root) const;
    // The folder's program by its exact name when it has at least one byte, else the first
    // (by name) non-empty "terracotta*" file that is a program for the platform: ending in
    // ".exe" in any case on Windows, executable elsewhere. Absolute path, or empty.
    QString findExeIn(const QString& folder) const;

private:
    // The recorded program's path inside installDir(); empty without a valid record.
    QString recordedExe(QString* sha256 = nullptr) const;
    bool isProgramFile(const QString& path) const;

    QString m_toolsDir;
    HostPlatform m_platform;
    QString m_expectedSha256;
};
