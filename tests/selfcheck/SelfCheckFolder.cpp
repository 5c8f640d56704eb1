/*
 * Fills a temporary program folder and reads the report back in a form that tests can compare. The
 * report is opened anew on each call, so the check has to run before it is asked for.
 */
#include "SelfCheckFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

SelfCheckFolder::SelfCheckFolder() = default;

bool SelfCheckFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = filePath(name);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray SelfCheckFolder::reportBytes() const
{
    QFile report(filePath(QStringLiteral("启动诊断.txt")));
    return report.open(QIODevice::ReadOnly) ? report.readAll() : QByteArray();
}

QStringList SelfCheckFolder::reportLines() const
{
    QByteArray bytes = reportBytes();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Only the final line end is cut, so that split adds no empty line after it: "a\r\nb\r\n"
    // gives a and b. An empty or absent report still gives one empty line.
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    QStringList lines;
    for (const QByteArray& line : bytes.split('\n'))
        lines << QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
    return lines;
}

QByteArray SelfCheckFolder::manifestLine(const QByteArray& hash, const QByteArray& name)
{
    return hash + " *" + name + '\n';
}

QByteArray SelfCheckFolder::sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}
