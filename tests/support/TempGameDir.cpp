#include "TempGameDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempGameDir::TempGameDir() = default;

QString TempGameDir::filePath(const QString& relative) const
{
    return m_dir.filePath(relative);
}

QString TempGameDir::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("TempGameDir: cannot write %s", qPrintable(path));
    return path;
}

QByteArray TempGameDir::readFile(const QString& relative) const
{
    QFile file(filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TempGameDir::exists(const QString& relative) const
{
    return QFileInfo::exists(filePath(relative));
}
