#include "versions/VersionsPlatform.h"

#include <QDir>

namespace VersionsPlatform {

QStringList javaInstallFolders()
{
    // Distribution packages, hand-unpacked vendor archives, then the per-user
    // folders of SDKMAN! and of IDE-managed JDKs.
    const QString home = QDir::homePath();
    return {QStringLiteral("/usr/lib/jvm"), QStringLiteral("/usr/java"), QStringLiteral("/opt/java"),
            QStringLiteral("/opt"), home + QStringLiteral("/.sdkman/candidates/java"), home + QStringLiteral("/.jdks")};
}

} // namespace VersionsPlatform
