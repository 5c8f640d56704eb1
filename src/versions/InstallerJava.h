#pragma once

#include <QString>

// The Java executable that runs loader installers: JAVA_HOME's, then one
// placed directly in the game directory's "runtime" folder, then "java" on
// PATH. Absolute path with native separators; empty when none exists.
QString findJavaForInstaller(const QString& gameDir);

// findJavaForInstaller, falling back to the detected runtimes (the launcher's
// downloaded runtimes included) that suit the game version. Blocking: may
// probe Java executables, so call it from a worker thread.
QString javaForInstaller(const QString& gameDir, const QString& gameVersion);
