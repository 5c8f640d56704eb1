#include "online/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Folders below the user's profile are private to the user already; what is
// left to refuse here is a link (symbolic link or junction) in place of the
// folder or file.
namespace privatefile {

bool makeFolder(const QString& path)
{
    QDir().mkpath(path);
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && !info.isJunction();
}

bool openForWriting(QFile& file, const QString& path, bool append)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction() || (info.exists() && !info.isFile()))
        return false;
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate));
}

bool read(const QString& path, qint64 maxBytes, QByteArray* data)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.read(maxBytes);
    return true;
}

} // namespace privatefile
