#include "versions/VersionsPlatform.h"

namespace VersionsPlatform {

QStringList javaInstallFolders()
{
    return {QStringLiteral("C:/Program Files/Java"), QStringLiteral("C:/Program Files/Eclipse Adoptium"),
            QStringLiteral("C:/Program Files/Zulu"), QStringLiteral("C:/Program Files/Microsoft/jdk"),
            QStringLiteral("C:/Program Files/BellSoft")};
}

void makeRuntimeRunnable(const QString&)
{
    // Windows runs any .exe; there are no permission bits to set.
}

} // namespace VersionsPlatform
