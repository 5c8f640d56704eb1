#pragma once

class CommandLine;
class QString;

// The headless actions of the command line. Each runs to its end without a
// window and returns the process exit code: 0 when it succeeded, 1 when it
// failed, 2 when the command line lacks a value it needs (a usage line then
// goes to standard error).

// "--launchtest" [seconds]: launches the last version and stops it after the seconds.
int runLaunchTest(const CommandLine& args);
// "--java" major ["jdk"]: downloads a Java runtime of that feature version.
int runJavaDownload(const CommandLine& args);

// "--launch" version-id: launches an installed version and lasts until the game exits.
int runLaunch(const QString& versionId);
// "--install" version-id: installs a vanilla version from the catalogue.
int runVanillaInstall(const QString& versionId);

// "--install-mod" slug: installs a Modrinth project with its required dependencies into the
// game directory; 1 when any file failed or the project is unknown.
int runModInstall(const QString& slug);

// "--install-fabric" game-version loader-version: installs the Fabric loader profile.
int runFabricInstall(const QString& gameVersion, const QString& loaderVersion);

// Whether the command line names one of "--launch", "--install-mod", "--install-fabric", "--install".
bool hasInstallOrLaunch(const CommandLine& args);
// The first of those that has its values: launch, mod install, Fabric install, vanilla install.
int runInstallOrLaunch(const CommandLine& args);
