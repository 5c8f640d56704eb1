/*
 * Creates folders, replaces files as a whole and compares files with an expected size and SHA-1.
 * The functions share no state. The checks build on each other, from fileMatches through sha1Hex
 * to fileHashHex, and an empty digest means the file could not be read.
 */
#include "app/FileCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void ensureDir(const QString& path)
{
    if (!path.isEmpty())
        QDir().mkpath(path);
}

bool replaceFileContents(const QString& path, const QByteArray& data, QString* error)
{
    // QSaveFile would resolve a link and write its target: take the link away first.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        if (error)
            *error = QStringLiteral("无法移除链接 %1").arg(path);
        return false;
    }
    QSaveFile file(path);
    // With the fallback off, open fails where no temporary file can be created, instead of writing
    // straight into the target and risking a half-written file.
    file.setDirectWriteFallback(false);
    // A short write counts as a failure too. Returning before a successful commit discards the
    // temporary file, so an existing regular file keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入 %1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString fileHashHex(const QString& path, QCryptographicHash::Algorithm algorithm)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(algorithm);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        hash.addData(chunk.constData(), int(n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString sha1Hex(const QString& path)
{
    return fileHashHex(path, QCryptographicHash::Sha1);
}

bool fileMatches(const QString& path, const QString& expectedSha1, qint64 expectedSize)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    if (expectedSize >= 1 && info.size() != expectedSize)
        return false;
    if (expectedSha1.isEmpty())
        return true;
    const QString actual = sha1Hex(path);
    return !actual.isEmpty() && actual.compare(expectedSha1, Qt::CaseInsensitive) == 0;
}
