/*
 * Checks names, addresses and paths given as text, mostly without touching the disk. The name
 * check takes the required ending from extensionOf, and the URL check leaves the choice of scheme
 * and host to mayCarryCredential. Only destinationIn consults the file system, and it writes its
 * result only when it returns true.
 */
#include "mods/ContentFiles.h"

#include "app/Http.h"
#include "versions/PathGuard.h"

#include <QFileInfo>
#include <QUrl>

namespace content {

QString extensionOf(const QString& kind)
{
    if (kind == QLatin1String("modpack"))
        return QStringLiteral(".mrpack");
    if (kind == QLatin1String("resourcepack") || kind == QLatin1String("datapack") || kind == QLatin1String("shader"))
        return QStringLiteral(".zip");
    return QStringLiteral(".jar");
}

bool isSafeFileName(const QString& name, const QString& kind)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    const QString extension = extensionOf(kind);
    // The match is case-sensitive: for a mod, "a.jar" passes and "a.JAR" fails.
    return name.endsWith(extension) && name.size() > extension.size();
}

bool isAllowedDownloadUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty() && mayCarryCredential(parsed);
}

bool destinationIn(const QString& folder, const QString& name, QString* dest)
{
    // canonicalFilePath() is empty for a path that does not exist, so a missing folder fails on
    // the next line.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    const QString path = root + QLatin1Char('/') + name;
    // isSymLink() looks at the link itself, so a dangling link is caught too.
    if (QFileInfo(path).isSymLink())
        return false;
    *dest = path;
    return true;
}

bool isSafePackPath(const QString& path)
{
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return isContainedPath(path);
}

} // namespace content
