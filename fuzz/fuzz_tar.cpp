#include "app/ArchiveSafety.h"
#include "app/GzipReader.h"
#include "app/TarReader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Walks a (possibly gzip-compressed) tar image the way the extractor does,
// reading every entry's data, without touching the disk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer source;
    source.setData(reinterpret_cast<const char*>(data), int(size));
    source.open(QIODevice::ReadOnly);
    GzipReader stream(&source, archive::outputBudget(qint64(size), qint64(64) << 20), QStringLiteral("fuzz"));
    TarReader tar(&stream);
    TarEntry entry;
    char piece[4096];
    while (tar.next(&entry)) {
        QString relative;
        archive::relativePath(entry.name, &relative);
        if (entry.isRegularFile()) {
            while (tar.readData(piece, sizeof piece) > 0) {
            }
        }
    }
    return 0;
}
