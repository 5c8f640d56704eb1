/*
 * Decides whether a folder of native libraries can be used on the host, judging files by their
 * headers as well as their names. nativesReady picks the files with the host's suffix and passes
 * them to inspectNativeImage, which chooses the check by operating system. The PE and ELF parsers
 * compare the ranges announced in the headers with the real file size, which is how a truncated
 * copy is told apart from a library for another processor.
 */
#include "launch/NativeLibraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const qint64 kHeaderBytes = 64;

// Little-endian reads from a header buffer; 0 past its end.
quint64 readLE(const QByteArray& data, qint64 offset, int bytes)
{
    if (offset < 0 || offset + bytes > data.size())
        return 0;
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data.at(int(offset + i)));
    return value;
}

// Whether [offset, offset + length) lies inside a file of the given size.
bool within(quint64 offset, quint64 length, qint64 fileSize)
{
    // Subtracts instead of adding, because offset + length could wrap round with 64-bit header
    // values. In a file of 100 bytes, offset 90 passes with length 10 and fails with length 11.
    return offset <= quint64(fileSize) && length <= quint64(fileSize) - offset;
}

quint16 peMachine(const HostPlatform& host)
{
    if (host.arch == QLatin1String("arm64"))
        return 0xAA64;
    if (host.arch == QLatin1String("x86"))
        return 0x014C;
    return 0x8664;
}

NativeImage inspectPe(QFile& file, const HostPlatform& host)
{
    const qint64 size = file.size();
    const QByteArray head = file.read(kHeaderBytes);
    if (size < kHeaderBytes || !head.startsWith("MZ"))
        return NativeImage::Broken;
    const quint64 peOffset = readLE(head, 0x3C, 4);
    if (peOffset == 0 || !within(peOffset, 24, size) || !file.seek(qint64(peOffset)))
        return NativeImage::Broken;
    const QByteArray pe = file.read(24);
    // The length is given because the signature contains zero bytes, at which a plain C string
    // would end.
    if (!pe.startsWith(QByteArray("PE\0\0", 4)))
        return NativeImage::Broken;
    const quint64 sections = readLE(pe, 6, 2);
    // The section table comes after 24 bytes of signature and file header plus the optional
    // header, whose size varies and is read from offset 20.
    const quint64 tableOffset = peOffset + 24 + readLE(pe, 20, 2);
    if (!within(tableOffset, sections * 40, size) || !file.seek(qint64(tableOffset)))
        return NativeImage::Broken;
    const QByteArray table = file.read(qint64(sections * 40));
    for (quint64 i = 0; i < sections; ++i) {
        if (!within(readLE(table, qint64(i * 40 + 20), 4), readLE(table, qint64(i * 40 + 16), 4), size))
            return NativeImage::Broken;
    }
    // The processor is compared last, so a truncated library for another processor counts as
    // Broken here, not as OtherArchitecture.
    return readLE(pe, 4, 2) == peMachine(host) ? NativeImage::HostLibrary : NativeImage::OtherArchitecture;
}

// ELF class (1: 32-bit, 2: 64-bit) and machine of the host's libraries.
QPair<int, quint16> elfTarget(const HostPlatform& host)
{
    if (host.arch == QLatin1String("arm64"))
        return {2, 183};
    if (host.arch == QLatin1String("x86"))
        return {1, 3};
    return {2, 62};
}

NativeImage inspectElf(QFile& file, const HostPlatform& host)
{
    const qint64 size = file.size();
    const QByteArray head = file.read(kHeaderBytes);
    // The literal is split because E is a hex digit: written in one piece, the escape would take
    // it in as part of the number.
    if (head.size() < 20 || !head.startsWith("\x7F"
                                             "ELF"))
        return NativeImage::Broken;
    const int elfClass = head.at(4);
    const bool littleEndian = head.at(5) == 1;
    const QPair<int, quint16> target = elfTarget(host);
    // Decided before the size checks, so an ELF file for another processor is reported without
    // reading its tables.
    if (elfClass != target.first || !littleEndian || readLE(head, 18, 2) != target.second)
        return NativeImage::OtherArchitecture;

    const bool wide = elfClass == 2;
    // An ELF header takes 64 bytes in the 64-bit class and 52 in the 32-bit one; in a shorter
    // buffer the reads below would give 0 for missing fields.
    if (head.size() < (wide ? 64 : 52))
        return NativeImage::Broken;
    const quint64 phOffset = wide ? readLE(head, 0x20, 8) : readLE(head, 0x1C, 4);
    const quint64 shOffset = wide ? readLE(head, 0x28, 8) : readLE(head, 0x20, 4);
    const quint64 phSize = readLE(head, wide ? 0x36 : 0x2A, 2);
    const quint64 phCount = readLE(head, wide ? 0x38 : 0x2C, 2);
    const quint64 shSize = readLE(head, wide ? 0x3A : 0x2E, 2);
    const quint64 shCount = readLE(head, wide ? 0x3C : 0x30, 2);
    if (!within(phOffset, phSize * phCount, size) || !within(shOffset, shSize * shCount, size))
        return NativeImage::Broken;
    // Every segment the loader maps must be in the file.
    if (!file.seek(qint64(phOffset)))
        return NativeImage::Broken;
    const QByteArray headers = file.read(qint64(phSize * phCount));
    for (quint64 i = 0; i < phCount; ++i) {
        const qint64 at = qint64(i * phSize);
        const quint64 offset = wide ? readLE(headers, at + 8, 8) : readLE(headers, at + 4, 4);
        // This is the segment's size in the file. Its size in memory can be larger, because
        // zero-filled data is not stored.
        const quint64 length = wide ? readLE(headers, at + 32, 8) : readLE(headers, at + 16, 4);
        if (!within(offset, length, size))
            return NativeImage::Broken;
    }
    return NativeImage::HostLibrary;
}

} // namespace

QString nativeLibrarySuffix(const HostPlatform& host)
{
    if (host.isWindows())
        return QStringLiteral("dll");
    if (host.os == QLatin1String("osx"))
        return QStringLiteral("dylib");
    return QStringLiteral("so");
}

NativeImage inspectNativeImage(const QString& path, const HostPlatform& host)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NativeImage::Broken;
    if (host.isWindows())
        return inspectPe(file, host);
    // The contents are not parsed on macOS: a file that opens and is not empty counts as a host
    // library.
    if (host.os == QLatin1String("osx"))
        return file.size() > 0 ? NativeImage::HostLibrary : NativeImage::Broken;
    return inspectElf(file, host);
}

bool nativesReady(const QString& nativesDir, QStringList* bad, const HostPlatform& host)
{
    const QDir dir(nativesDir);
    if (!dir.exists())
        return false;
    const QString suffix = nativeLibrarySuffix(host);
    bool hostLibraryFound = false;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
        // suffix() is the part after the last dot, so a name like "libfoo.so.1" is skipped.
        if (info.suffix().compare(suffix, Qt::CaseInsensitive) != 0)
            continue;
        switch (inspectNativeImage(info.filePath(), host)) {
        case NativeImage::HostLibrary:
            hostLibraryFound = true;
            break;
        // Neither helps nor harms: a folder holding only such libraries gives false and leaves bad
        // untouched.
        case NativeImage::OtherArchitecture:
            break;
        case NativeImage::Broken:
            if (bad)
                bad->append(info.fileName());
            return false;
        }
    }
    return hostLibraryFound;
}
