#include "FakeJava.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

QString writeFakeJava(const QString& path, const QByteArray& stderrText, const QByteArray& stdoutText,
                      const QByteArray& beforeOutput, const QByteArray& afterOutput)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // The texts live beside the script so that no quoting can change them.
    const QString errFile = info.absoluteFilePath() + QStringLiteral(".stderr");
    const QString outFile = info.absoluteFilePath() + QStringLiteral(".stdout");
    if (!writeFile(errFile, stderrText) || !writeFile(outFile, stdoutText))
        return {};
    const QByteArray script = "#!/bin/sh\n" + beforeOutput + "\ncat '" + errFile.toLocal8Bit() + "' >&2\ncat '"
                              + outFile.toLocal8Bit() + "'\n" + afterOutput + "\n";
    if (!writeFile(info.absoluteFilePath(), script))
        return {};
    QFile::setPermissions(info.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return info.absoluteFilePath();
}

QByteArray javaBanner(const QByteArray& version)
{
    return "openjdk version \"" + version + "\" 2024-01-16\nOpenJDK Runtime Environment (build " + version
           + ")\nOpenJDK 64-Bit Server VM (build " + version + ", mixed mode)\n";
}
