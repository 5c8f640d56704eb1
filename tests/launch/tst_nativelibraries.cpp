/*
 * Checks how native libraries are classified for a host platform and when a directory of them
 * counts as ready to use. The images are built in memory with just enough header fields to
 * describe where their data ends, so cutting bytes off makes them verifiably incomplete. One table
 * feeds single images to inspectNativeImage(), another fills a directory for nativesReady(), and
 * the last test uses the running program itself as a real image.
 */
#include "launch/NativeLibraries.h"

#include "TempGameDir.h"

#include <QtTest>

namespace {

// Writes the lowest bytes of value in little-endian order: 0x8664 in 2 bytes becomes 64 86. The
// array must already reach past offset + bytes.
void put(QByteArray& data, int offset, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// A minimal shared library image: header, one loadable segment covering the
// file, and the section table at its very end (where linkers put it).
QByteArray elfImage(int elfClass, quint16 machine, int size = 4096)
{
    // Class 2 selects the 64-bit layout and any other value the 32-bit one. Field offsets, field
    // widths and table sizes below all depend on this choice, so they have to be changed in pairs.
    const bool wide = elfClass == 2;
    const int headerSize = wide ? 64 : 52;
    const int phSize = wide ? 56 : 32;
    const int shSize = wide ? 64 : 40;
    const int shCount = 3;
    QByteArray data(size, '\0');
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the E of ELF would become part of the escape.
    data.replace(0, 4,
                 "\x7F"
                 "ELF");
    data[4] = char(elfClass);
    data[5] = 1; // little endian
    data[6] = 1;
    put(data, 16, 3, 2); // shared object
    put(data, 18, machine, 2);
    put(data, wide ? 0x20 : 0x1C, headerSize, wide ? 8 : 4);              // program headers
    // For 64-bit, 3 entries of 64 bytes put the table at 4096 - 192 = 3904; for 32-bit, 3 of 40
    // bytes put it at 4096 - 120 = 3976. It ends exactly at the end of the file, so losing even
    // one byte damages it.
    put(data, wide ? 0x28 : 0x20, size - shSize * shCount, wide ? 8 : 4); // section headers
    put(data, wide ? 0x36 : 0x2A, phSize, 2);
    put(data, wide ? 0x38 : 0x2C, 1, 2);
    put(data, wide ? 0x3A : 0x2E, shSize, 2);
    put(data, wide ? 0x3C : 0x30, shCount, 2);
    put(data, headerSize, 1, 4); // PT_LOAD
    put(data, headerSize + (wide ? 8 : 4), 0, wide ? 8 : 4);
    // The segment starts at offset 0 and stops where the section table begins. A file cut inside
    // the table therefore still has its whole segment, and only a check of the table can notice
    // the loss.
    put(data, headerSize + (wide ? 32 : 16), size - shSize * shCount, wide ? 8 : 4);
    return data;
}

// A minimal PE image with one section of raw data at its end.
QByteArray peImage(quint16 machine)
{
    QByteArray data(0x400, '\0');
    data.replace(0, 2, "MZ");
    put(data, 0x3C, 0x80, 4);
    // The length is given explicitly because a plain C string would end at the first NUL.
    // Replacing four bytes with just "PE" would also shorten the image by two and shift everything
    // after it.
    data.replace(0x80, 4, QByteArray("PE\0\0", 4));
    put(data, 0x84, machine, 2);
    put(data, 0x86, 1, 2);    // one section
    put(data, 0x94, 0xF0, 2); // optional header size
    // The section header follows the 4-byte signature, the 20-byte file header and the optional
    // header: 0x80 + 24 + 0xF0 = 0x188. Its raw data runs from 0x200 for 0x200 bytes, which ends
    // exactly at the image size of 0x400.
    const int section = 0x80 + 24 + 0xF0;
    put(data, section + 16, 0x200, 4); // raw size
    put(data, section + 20, 0x200, 4); // raw offset
    return data;
}

// Fixes the architecture, so the expected results do not depend on the machine that runs the test.
HostPlatform linuxOn(const QString& arch)
{
    HostPlatform host = HostPlatform::forLinux();
    host.arch = arch;
    return host;
}

} // namespace

// QtTest keeps table cells as QVariant, so both types must be known to the meta-type system before
// they can be used in addColumn() and QFETCH.
Q_DECLARE_METATYPE(HostPlatform)
Q_DECLARE_METATYPE(NativeImage)

class TestNativeLibraries : public QObject
{
    Q_OBJECT

private slots:
    void inspect_data();
    void inspect();
    void ready_data();
    void ready();
    void realBinaryOfThisMachine();
};

void TestNativeLibraries::inspect_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<HostPlatform>("host");
    QTest::addColumn<NativeImage>("kind");

    const HostPlatform x64 = linuxOn("x86_64");
    const HostPlatform windows = HostPlatform::forWindows();
    QTest::newRow("x86-64 elf") << elfImage(2, 62) << x64 << NativeImage::HostLibrary;
    QTest::newRow("32-bit elf beside it") << elfImage(1, 3) << x64 << NativeImage::OtherArchitecture;
    QTest::newRow("arm64 elf") << elfImage(2, 183) << x64 << NativeImage::OtherArchitecture;
    QTest::newRow("arm64 elf on arm64") << elfImage(2, 183) << linuxOn("arm64") << NativeImage::HostLibrary;
    QTest::newRow("32-bit elf on x86") << elfImage(1, 3) << linuxOn("x86") << NativeImage::HostLibrary;
    // 4000 bytes keep the whole segment, which ends at 3904, but lose the last 96 bytes of the
    // section table.
    QTest::newRow("elf cut short") << elfImage(2, 62).left(4000) << x64 << NativeImage::Broken;
    QTest::newRow("elf header only") << elfImage(2, 62).left(64) << x64 << NativeImage::Broken;
    QTest::newRow("elf magic only") << QByteArray("\x7F"
                                                  "ELF")
                                    << x64 << NativeImage::Broken;
    QTest::newRow("empty file") << QByteArray() << x64 << NativeImage::Broken;
    QTest::newRow("text") << QByteArray(200, 'a') << x64 << NativeImage::Broken;
    // A complete image in another platform's format counts as broken, not as another architecture;
    // the last row checks the same in the other direction.
    QTest::newRow("dll on linux") << peImage(0x8664) << x64 << NativeImage::Broken;

    QTest::newRow("x64 dll") << peImage(0x8664) << windows << NativeImage::HostLibrary;
    QTest::newRow("x86 dll") << peImage(0x014C) << windows << NativeImage::OtherArchitecture;
    QTest::newRow("dll cut short") << peImage(0x8664).left(0x300) << windows << NativeImage::Broken;
    // The PE offset field occupies bytes 60 to 63, so 63 bytes leave it one byte short.
    QTest::newRow("dll shorter than 64 bytes") << peImage(0x8664).left(63) << windows << NativeImage::Broken;
    QByteArray noPeOffset = peImage(0x8664);
    put(noPeOffset, 0x3C, 0, 4);
    QTest::newRow("dll without PE offset") << noPeOffset << windows << NativeImage::Broken;
    QByteArray peOffsetOutside = peImage(0x8664);
    // The offset itself lies inside the file, but a 4-byte signature at 0x3FE would end at 0x402,
    // past the image size of 0x400.
    put(peOffsetOutside, 0x3C, 0x3FE, 4);
    QTest::newRow("PE offset past the end") << peOffsetOutside << windows << NativeImage::Broken;
    QTest::newRow("so on windows") << elfImage(2, 62) << windows << NativeImage::Broken;
}

void TestNativeLibraries::inspect()
{
    QFETCH(QByteArray, image);
    QFETCH(HostPlatform, host);
    QFETCH(NativeImage, kind);

    TempGameDir dir;
    // The file name has no library suffix, so the expected result has to come from the content
    // alone.
    QCOMPARE(inspectNativeImage(dir.writeFile("lib", image), host), kind);
}

// The rows describe two separate outcomes. A directory is ready when it holds at least one library
// for the host and no broken one, and the bad list names just the broken files. A library for
// another architecture is neither enough by itself nor reported as bad.
void TestNativeLibraries::ready_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("images");
    QTest::addColumn<bool>("windowsHost");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QStringList>("bad");

    const QByteArray host = elfImage(2, 62);
    const QByteArray other = elfImage(1, 3);
    const QByteArray cut = host.left(1000);
    QTest::newRow("host library") << QStringList{"liblwjgl64.so"} << QList<QByteArray>{host} << false << true
                                  << QStringList();
    QTest::newRow("32 and 64 bit side by side") << QStringList{"liblwjgl.so", "liblwjgl64.so"}
                                                << QList<QByteArray>{other, host} << false << true << QStringList();
    // One intact host library does not make up for a broken one beside it.
    QTest::newRow("a truncated library") << QStringList{"liba.so", "libb.so"} << QList<QByteArray>{host, cut} << false
                                         << false << QStringList{"libb.so"};
    QTest::newRow("only another architecture")
        << QStringList{"liblwjgl.so"} << QList<QByteArray>{other} << false << false << QStringList();
    QTest::newRow("suffix in capitals, other files ignored")
        << QStringList{"LIBA.SO", "MANIFEST.MF", "libb.so.1"} << QList<QByteArray>{host, "x", "x"} << false << true
        << QStringList();
    QTest::newRow("no library") << QStringList{"MANIFEST.MF"} << QList<QByteArray>{"x"} << false << false
                                << QStringList();
    // The .so file is cut short too, yet it is not reported: on a Windows host it does not count
    // as a library.
    QTest::newRow("windows: 32-bit dll beside a 64-bit one")
        << QStringList{"lwjgl.dll", "lwjgl64.dll", "liblwjgl.so"}
        << QList<QByteArray>{peImage(0x014C), peImage(0x8664), cut} << true << true << QStringList();
    QTest::newRow("windows: truncated dll")
        << QStringList{"lwjgl64.dll"} << QList<QByteArray>{peImage(0x8664).left(0x250)} << true << false
        << QStringList{"lwjgl64.dll"};
}

void TestNativeLibraries::ready()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, images);
    QFETCH(bool, windowsHost);
    QFETCH(bool, ready);
    QFETCH(QStringList, bad);

    TempGameDir dir;
    // names and images are parallel lists, so each row needs one image per name.
    for (int i = 0; i < names.size(); ++i)
        dir.writeFile("natives/" + names[i], images[i]);
    const HostPlatform host = windowsHost ? HostPlatform::forWindows() : linuxOn("x86_64");
    QStringList found;
    QCOMPARE(nativesReady(dir.filePath("natives"), &found, host), ready);
    QCOMPARE(found, bad);
    QVERIFY(!nativesReady(dir.filePath("missing"), &found, host));
}

void TestNativeLibraries::realBinaryOfThisMachine()
{
    // This test program is an ELF image built for the machine it runs on.
    QFile self(QCoreApplication::applicationFilePath());
    QVERIFY(self.open(QIODevice::ReadOnly));
    const QByteArray image = self.readAll();
    TempGameDir dir;
    QCOMPARE(inspectNativeImage(dir.writeFile("libself.so", image)), NativeImage::HostLibrary);
    // Linkers put the section table at the end of an ELF file, so dropping the last 100 bytes
    // leaves it incomplete although the code is still there.
    QCOMPARE(inspectNativeImage(dir.writeFile("libcut.so", image.left(image.size() - 100))), NativeImage::Broken);
}

QTEST_GUILESS_MAIN(TestNativeLibraries)
#include "tst_nativelibraries.moc"
