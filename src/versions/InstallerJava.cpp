#include "versions/InstallerJava.h"

#include "app/GameVersion.h"
#include "versions/GameDirLayout.h"
#include "versions/JavaDetection.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// The first of folder + "/bin/java" and folder + "/bin/java.exe" that is a regular file.
QString javaInFolder(const QString& folder)
{
    for (const QString& name : {QStringLiteral("/bin/java"), QStringLiteral("/bin/java.exe")}) {
        const QFileInfo info(folder + name);
        if (info.isFile())
            return QDir::toNativeSeparators(info.absoluteFilePath());
    }
    return QString();
}

} // namespace

QString findJavaForInstaller(const QString& gameDir)
{
    const QString javaHome = qEnvironmentVariable("JAVA_HOME");
    if (!javaHome.isEmpty()) {
        const QString java = javaInFolder(javaHome);
        if (!java.isEmpty())
            return java;
    }
    const QString managed = javaInFolder(GameDirLayout(gameDir).runtimeDir());
    if (!managed.isEmpty())
        return managed;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("java"));
    return onPath.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(onPath).absoluteFilePath());
}

QString javaForInstaller(const QString& gameDir, const QString& gameVersion)
{
    const QString java = findJavaForInstaller(gameDir);
    if (!java.isEmpty())
        return java;
    const JavaRuntime detected = findJava(requiredJavaMajor(gameVersion));
    return detected.isValid() ? QDir::toNativeSeparators(detected.path) : QString();
}
