#pragma once

#include <QByteArray>
#include <QString>

// Writes a stand-in "java" executable: a shell script that prints the given
// texts on standard error and standard output when run, after running
// `beforeOutput` (shell code, e.g. a counter or a sleep). Creates the folders.
// Returns the script's absolute path.
QString writeFakeJava(const QString& path, const QByteArray& stderrText, const QByteArray& stdoutText = {},
                      const QByteArray& beforeOutput = {}, const QByteArray& afterOutput = {});

// The version banner a real JDK prints on standard error for a version text.
QByteArray javaBanner(const QByteArray& version);
