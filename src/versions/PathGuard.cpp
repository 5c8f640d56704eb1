#include "versions/PathGuard.h"

#include <QStringList>

bool isContainedPath(const QString& path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':'))
        || path.contains(QChar(0)))
        return false;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

bool isPlainName(const QString& name)
{
    return isContainedPath(name) && !name.contains(QLatin1Char('/'));
}
