#include "app/ArchiveSafety.h"
#include "app/ZipReader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Reads the central directory and the data of every entry, as the extractor
// and readZipEntry do, without touching the disk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer source;
    source.setData(reinterpret_cast<const char*>(data), int(size));
    source.open(QIODevice::ReadOnly);
    ZipDirectory directory;
    if (directory.read(&source) != ZipDirectory::Status::Ok || directory.hasOverlappingEntries())
        return 0;
    const qint64 budget = archive::outputBudget(qint64(size), qint64(64) << 20);
    for (const ZipEntryInfo& entry : directory.entries()) {
        QString relative;
        archive::relativePath(entry.name, &relative);
        ZipEntryReader reader(&source, entry, budget);
        reader.copyTo([](const char*, qint64) { return true; });
    }
    return 0;
}
