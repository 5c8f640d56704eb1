#include "ui/kit/QmlLogFile.h"

#include <QFile>
#include <QFileInfo>

bool writeLogLine(const QString& path, const QByteArray& line, bool truncate)
{
    // A link or junction planted at the log's path is refused, never written through.
    if (QFileInfo(path).isSymLink())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | (truncate ? QIODevice::Truncate : QIODevice::Append)))
        return false;
    return file.write(line) == line.size();
}
