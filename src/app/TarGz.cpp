/*
 * Inflates gzip data held in memory and unpacks tar archives from disk. Extraction makes two
 * passes over one open file: the first reads everything and writes nothing, the second rewinds and
 * writes entry by entry. In both, a TarReader pulls its records from a GzipReader that is given an
 * output budget based on the compressed size. Failures leave through archive::fail with a text for
 * the caller.
 */
#include "app/TarGz.h"

#include "app/ArchiveSafety.h"
#include "app/GzipReader.h"
#include "app/TarReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr int kPiece = 65536;

// Reads the whole archive without writing anything: catches a broken stream,
// a cut-off entry or too much output before the first file is touched. The
// tar walk stops at its end record, so the stream is read on to its gzip
// trailer: a wrong CRC or a missing trailer fails here too.
bool checkArchive(QFile* file, QString* error)
{
    GzipReader stream(file, archive::outputBudget(file->size(), archive::kDiskCeiling), file->fileName());
    TarReader tar(&stream);
    TarEntry entry;
    // No body is needed: next() skips the unread data of the entry before it, so a cut-off entry
    // shows up here as well.
    while (tar.next(&entry)) {
    }
    // next() returns false both at the end and on an error; only failed() tells them apart.
    if (tar.failed())
        return archive::fail(error, tar.errorString());
    if (!stream.readToEnd())
        return archive::fail(error, stream.errorString());
    return true;
}

// Copies the current entry in pieces: 150000 bytes arrive as 65536, 65536 and 18928. commit() is
// reached only after the data ended without a read or write error.
bool writeEntry(TarReader* tar, archive::EntryFile& out, const QString& relative, bool executable, QString* error)
{
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = tar->readData(piece.data(), piece.size());
        if (got < 0)
            return archive::fail(error, tar->errorString());
        if (got == 0)
            break;
        if (!out.write(piece.constData(), got))
            return archive::fail(error, QStringLiteral("写入失败：") + relative);
    }
    if (!out.commit(executable))
        return archive::fail(error, QStringLiteral("写入失败：") + relative);
    return true;
}
} // namespace

bool gunzip(const QByteArray& input, QByteArray* output, QString* error)
{
    // The size is tested first because two bytes are examined; shorter input, even empty, is
    // passed through as plain.
    if (input.size() < 2 || uchar(input[0]) != 0x1F || uchar(input[1]) != 0x8B) {
        *output = input;
        return true;
    }
    QBuffer source;
    source.setData(input);
    source.open(QIODevice::ReadOnly);
    const qint64 budget = archive::outputBudget(input.size(), archive::kMemoryCeiling);
    GzipReader stream(&source, budget, QStringLiteral("gzip 数据"));
    output->clear();
    // Three times the input is only a starting size that saves reallocations, capped by the
    // budget: 1000 bytes reserve at most 3000. The product is computed in 64 bits so it cannot
    // overflow an int.
    output->reserve(int(qMin<qint64>(qint64(input.size()) * 3, budget)));
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = stream.read(piece.data(), piece.size())) > 0)
        output->append(piece.constData(), int(got));
    if (got < 0) {
        // Drops what was inflated so far, so that a failed call leaves no partial output.
        output->clear();
        return archive::fail(error, stream.errorString());
    }
    return true;
}

bool extractTarGz(const QString& archivePath, const QString& destDir, QString* error)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return archive::fail(error, QStringLiteral("无法读取压缩包"));
    if (!checkArchive(&file, error))
        return false;

    const QString root = QFileInfo(destDir).absoluteFilePath();
    if (!QDir().mkpath(root))
        return archive::fail(error, QStringLiteral("无法创建目标目录"));
    // The check has consumed the file, so extraction starts again at byte 0 with new readers.
    if (!file.seek(0))
        return archive::fail(error, QStringLiteral("无法读取压缩包"));

    GzipReader stream(&file, archive::outputBudget(file.size(), archive::kDiskCeiling), archivePath);
    TarReader tar(&stream);
    TarEntry entry;
    archive::Destination destination(root);
    int files = 0;
    while (tar.next(&entry)) {
        QString relative;
        // A refused name is no error; the following next() passes over its data.
        if (archive::relativePath(entry.name, &relative) != archive::PathVerdict::Ok)
            continue;
        if (entry.isDirectory()) {
            destination.prepareFolder(relative); // one through a symbolic link is skipped
        } else if (entry.isRegularFile()) {
            archive::EntryFile out;
            if (!destination.prepareFile(relative) || !out.open(destination.path(relative))) {
                // Entries through a symbolic link are skipped; any other failure is one.
                if (archive::crossesSymlink(root, relative))
                    continue;
                return archive::fail(error, QStringLiteral("写入失败：") + relative);
            }
            if (!writeEntry(&tar, out, relative, entry.executable, error))
                return false;
            // Only regular files count, so an archive with nothing but folders or skipped entries
            // ends as a failure below.
            ++files;
        }
    }
    if (tar.failed())
        return archive::fail(error, tar.errorString());
    if (files == 0)
        return archive::fail(error, QStringLiteral("压缩包里没有文件"));
    return true;
}
