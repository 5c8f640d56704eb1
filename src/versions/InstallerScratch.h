#pragma once

#include <QString>

// Downloaded installers live in a folder private to this run of the launcher
// (created on first use with owner-only access, removed when the process
// ends), each in a sub-folder of its own, so no installer is ever run from a
// name another program could predict or from a file left by an earlier run.

// A path for a new installer file named fileName, in a sub-folder that no other
// call returns; empty when the private folder cannot be created. Thread-safe.
QString freshInstallerPath(const QString& fileName);

// Removes an installer file returned by freshInstallerPath together with its sub-folder.
void removeInstallerFile(const QString& path);
