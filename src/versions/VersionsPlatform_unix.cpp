#include "versions/VersionsPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace VersionsPlatform {

QStringList javaInstallFolders()
{
    // Distribution packages, hand-unpacked vendor archives, then the per-user
    // folders of SDKMAN! and of IDE-managed JDKs.
    const QString home = QDir::homePath();
    return {QStringLiteral("/usr/lib/jvm"), QStringLiteral("/usr/java"), QStringLiteral("/opt/java"),
            QStringLiteral("/opt"), home + QStringLiteral("/.sdkman/candidates/java"), home + QStringLiteral("/.jdks")};
}

void makeRuntimeRunnable(const QString& runtimeHome)
{
    const QDir home(runtimeHome);
    QFileInfoList programs = QDir(home.filePath(QStringLiteral("bin"))).entryInfoList(QDir::Files);
    programs << QFileInfo(home.filePath(QStringLiteral("lib/jspawnhelper")));
    for (const QFileInfo& program : programs) {
        if (!program.isFile())
            continue;
        QFile::setPermissions(program.absoluteFilePath(),
                              program.permissions() | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup
                                  | QFile::ExeOther);
    }
}

} // namespace VersionsPlatform
