#include "app/Zip.h"

#include "app/ArchiveSafety.h"
#include "app/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

namespace {
QString illegalPathText(const QString& name)
{
    return QStringLiteral("压缩包里有非法路径: ") + name;
}

QString brokenDirectoryText()
{
    return QStringLiteral("zip 文件已损坏（中央目录不完整）");
}

// The path an entry is written to, relative to the destination; empty to skip
// the entry. Unsafe names fail with *error set.
bool entryTarget(const ZipEntryInfo& entry, bool flatten, QString* relative, QString* error)
{
    relative->clear();
    QString name = entry.name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || entry.isSymlink())
        return true;
    if (flatten) {
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.isEmpty())
            return true;
    }
    // Leading "/" marks an absolute path, which no honest archive stores.
    if (name.startsWith(QLatin1Char('/')))
        return archive::fail(error, illegalPathText(entry.name));
    switch (archive::relativePath(name, relative)) {
    case archive::PathVerdict::Ok:
        return true;
    case archive::PathVerdict::Unsafe:
        return archive::fail(error, illegalPathText(entry.name));
    case archive::PathVerdict::Empty:
        return archive::fail(error, illegalPathText(QString()));
    }
    return false;
}

void putU16(QByteArray* out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out->append(bytes, 2);
}

void putU32(QByteArray* out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out->append(bytes, 4);
}

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}
} // namespace

bool extractZip(const QString& zipPath, const QString& destDir, bool flatten, QString* error)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return archive::fail(error, QStringLiteral("无法打开 zip: ") + zipPath);
    ZipDirectory directory;
    switch (directory.read(&file)) {
    case ZipDirectory::Status::Ok:
        break;
    case ZipDirectory::Status::NoEndRecord:
        return archive::fail(error, QStringLiteral("不是有效的 zip 文件"));
    case ZipDirectory::Status::Incomplete:
        return archive::fail(error, brokenDirectoryText());
    }

    if (directory.hasOverlappingEntries())
        return archive::fail(error, QStringLiteral("zip 文件的条目互相重叠（可能是压缩炸弹）: ") + zipPath);

    const QString root = QFileInfo(destDir).absoluteFilePath();
    if (!QDir().mkpath(root))
        return archive::fail(error, QStringLiteral("无法写入: ") + root);
    qint64 budget = archive::outputBudget(file.size(), archive::kDiskCeiling);
    archive::Destination destination(root);
    for (const ZipEntryInfo& entry : directory.entries()) {
        QString relative;
        if (!entryTarget(entry, flatten, &relative, error))
            return false;
        if (relative.isEmpty())
            continue;
        const QString target = destination.path(relative);
        archive::EntryFile out;
        if (!destination.prepareFile(relative) || !out.open(target)) {
            if (archive::crossesSymlink(root, relative))
                return archive::fail(error, QStringLiteral("目标路径经过符号链接，拒绝写入: ") + target);
            return archive::fail(error, QStringLiteral("无法写入: ") + target);
        }
        ZipEntryReader reader(&file, entry, budget);
        const bool copied = reader.copyTo([&out](const char* data, qint64 size) { return out.write(data, size); });
        if (!copied) {
            const bool writeFailed = reader.error() == ZipEntryReader::Error::Sink;
            return archive::fail(error, reader.errorText(writeFailed ? target : relative));
        }
        if (!out.commit(entry.isExecutable()))
            return archive::fail(error, QStringLiteral("无法写入: ") + target);
        budget -= reader.produced();
    }
    return true;
}

bool unzipTo(const QString& zipPath, const QString& destDir, bool flatten, QString* error)
{
    return extractZip(zipPath, destDir, flatten, error);
}

bool readZipEntry(const QString& zipPath, const QString& entryName, QByteArray* output, qint64 maxBytes, QString* error)
{
    output->clear();
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return archive::fail(error, QStringLiteral("无法打开: ") + zipPath);
    return readZipEntry(&file, entryName, output, maxBytes, error);
}

bool readZipEntry(QIODevice* zip, const QString& entryName, QByteArray* output, qint64 maxBytes, QString* error)
{
    output->clear();
    const QString missing = QStringLiteral("条目不存在: ") + entryName;
    ZipDirectory directory;
    switch (directory.read(zip)) {
    case ZipDirectory::Status::Ok:
        break;
    case ZipDirectory::Status::NoEndRecord:
        return archive::fail(error, missing);
    case ZipDirectory::Status::Incomplete:
        return archive::fail(error, brokenDirectoryText());
    }

    for (const ZipEntryInfo& entry : directory.entries()) {
        if (entry.name != entryName)
            continue;
        const qint64 limit = qMin(maxBytes, archive::outputBudget(zip->size(), archive::kMemoryCeiling));
        ZipEntryReader reader(zip, entry, limit);
        // Grow with the data rather than trusting the declared size up front.
        output->reserve(int(qMin(entry.uncompressedSize, qMin(limit, qint64(64) << 20))));
        const bool copied = reader.copyTo([output](const char* data, qint64 size) {
            output->append(data, int(size));
            return true;
        });
        if (copied)
            return true;
        output->clear();
        if (reader.error() == ZipEntryReader::Error::BadLocalHeader)
            return archive::fail(error, missing);
        return archive::fail(error, reader.errorText(entryName));
    }
    return archive::fail(error, missing);
}

QStringList listZipEntries(const QString& zipPath)
{
    QFile file(zipPath);
    ZipDirectory directory;
    if (!file.open(QIODevice::ReadOnly) || directory.read(&file) != ZipDirectory::Status::Ok)
        return {};
    QStringList names;
    for (const ZipEntryInfo& entry : directory.entries()) {
        if (!entry.isDirectory())
            names << entry.name;
    }
    return names;
}

bool writeZip(const QString& zipPath, const ZipEntries& entries, QString* error)
{
    const QString cannotWrite = QStringLiteral("无法写入: ") + zipPath;
    QSaveFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly))
        return archive::fail(error, cannotWrite);

    // Without ZIP64 records counts, sizes and offsets must fit 16 and 32 bits.
    const QString tooBig = QStringLiteral("zip 条目过多或过大，无法写入: ") + zipPath;
    if (entries.size() > 0xFFFF)
        return archive::fail(error, tooBig);
    QByteArray central;
    qint64 offset = 0;
    for (const auto& entry : entries) {
        const QByteArray name = entry.first.toUtf8();
        const QByteArray& data = entry.second;
        if (name.size() > 0xFFFF || offset + 30 + name.size() + data.size() > 0xFFFFFFFFLL)
            return archive::fail(error, tooBig);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint16 flags = isAscii(name) ? 0 : 0x0800; // bit 11: the name is UTF-8

        QByteArray local;
        local.append("PK\x03\x04", 4);
        putU16(&local, 20);
        putU16(&local, flags);
        putU16(&local, 0); // method: stored
        putU16(&local, 0); // time
        putU16(&local, 0); // date
        putU32(&local, crc);
        putU32(&local, quint32(data.size()));
        putU32(&local, quint32(data.size()));
        putU16(&local, quint16(name.size()));
        putU16(&local, 0);
        local.append(name);
        if (file.write(local) != local.size() || file.write(data) != data.size())
            return archive::fail(error, cannotWrite);

        central.append("PK\x01\x02", 4);
        putU16(&central, 20); // made by
        putU16(&central, 20); // needed
        putU16(&central, flags);
        putU16(&central, 0);
        putU16(&central, 0);
        putU16(&central, 0);
        putU32(&central, crc);
        putU32(&central, quint32(data.size()));
        putU32(&central, quint32(data.size()));
        putU16(&central, quint16(name.size()));
        putU16(&central, 0); // extra
        putU16(&central, 0); // comment
        putU16(&central, 0); // disk
        putU16(&central, 0); // internal attributes
        putU32(&central, 0); // external attributes
        putU32(&central, quint32(offset));
        central.append(name);
        offset += local.size() + data.size();
    }
    if (offset + central.size() > 0xFFFFFFFFLL)
        return archive::fail(error, tooBig);

    QByteArray end;
    end.append("PK\x05\x06", 4);
    putU16(&end, 0);
    putU16(&end, 0);
    putU16(&end, quint16(entries.size()));
    putU16(&end, quint16(entries.size()));
    putU32(&end, quint32(central.size()));
    putU32(&end, quint32(offset));
    putU16(&end, 0);
    if (file.write(central) != central.size() || file.write(end) != end.size() || !file.commit())
        return archive::fail(error, cannotWrite);
    return true;
}
