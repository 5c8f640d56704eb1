/*
 * Tests writing, listing, reading and extracting zip files, mostly with archives built byte by
 * byte so that single header fields can lie. Damaged input goes through both extraction and
 * reading into memory, because the two report some faults differently. Extraction stops at the
 * first forbidden name or link, in contrast to the tar reader, which skips such entries. Existing
 * files must survive a failure, and output must stay bounded even when the declared sizes are
 * false. Tests that need the zip or unzip tool are skipped where it is not installed.
 */
#include "app/Zip.h"
#include "app/ZipReader.h"

#include "ArchiveBuilder.h"
#include "TempGameDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextCodec>
#include <QtEndian>

using Files = FileMap;

namespace {

// Far above any entry these tests read.
constexpr qint64 kLimit = qint64(1) << 20;

QByteArray gbk(const QString& text)
{
    // GB18030 extends GBK, so the characters used here get the same bytes in both encodings.
    return QTextCodec::codecForName("GB18030")->fromUnicode(text);
}

// The same bytes with the 16-bit value at `pos` replaced.
QByteArray patched16(QByteArray bytes, int pos, quint16 value)
{
    // Two bytes must be available at pos. The array was passed by value, so writing detaches it
    // and the caller's archive stays intact; that also lets calls be nested to patch two fields.
    qToLittleEndian(value, bytes.data() + pos);
    return bytes;
}

ZipBuilder::Entry entry(const QByteArray& name, const QByteArray& data)
{
    // The remaining fields keep the builder's defaults, so a test that changes one of them breaks
    // just that one.
    ZipBuilder::Entry e;
    e.name = name;
    e.data = data;
    return e;
}
} // namespace

class ZipTest : public QObject
{
    Q_OBJECT

private slots:
    void writeThenRead()
    {
        TempGameDir dir;
        const QString path = dir.filePath("pack.zip");
        // The explicit length is required: the data starts with a NUL, at which a plain C string
        // would end.
        const QByteArray binary = QByteArray("\0\x01\xff binary", 10);
        QString error;
        QVERIFY2(writeZip(path, {{"pack.mcmeta", "{\"pack\":{}}"}, {QStringLiteral("assets/中文.json"), binary}},
                          &error),
                 qPrintable(error));
        QCOMPARE(listZipEntries(path), (QStringList{"pack.mcmeta", QStringLiteral("assets/中文.json")}));
        QByteArray data;
        QVERIFY(readZipEntry(path, QStringLiteral("assets/中文.json"), &data, kLimit, &error));
        QCOMPARE(data, binary);
        QVERIFY(readZipEntry(path, "pack.mcmeta", &data, kLimit, &error));
        QCOMPARE(data, QByteArray("{\"pack\":{}}"));

        // The non-ASCII name carries the UTF-8 flag, the ASCII one does not.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The flags of a local header follow the four-byte signature and the two-byte version,
        // hence offset 6. Bit 11, 0x0800, declares the name to be UTF-8.
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 6), quint16(0));
        // Searching from 4 steps over the signature of the first entry.
        const int second = bytes.indexOf("PK\x03\x04", 4);
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + second + 6), quint16(0x0800));
    }

    void writeEmptyArchiveIsEndRecordOnly()
    {
        TempGameDir dir;
        const QString path = dir.filePath("empty.zip");
        QVERIFY(writeZip(path, {}));
        // An end record without a comment is 22 bytes long, so this size leaves no room for any
        // entry or directory header.
        QCOMPARE(QFileInfo(path).size(), 22);
        QVERIFY(listZipEntries(path).isEmpty());
        QString error;
        // Extracting nothing is a success here, whereas the tar reader treats an archive without
        // files as an error.
        QVERIFY(extractZip(path, dir.filePath("out"), false, &error));
    }

    void writeFailsWithoutTouchingTheOldFile()
    {
        TempGameDir dir;
        QString error;
        // The missing parent folders are not created on the caller's behalf.
        QVERIFY(!writeZip(dir.filePath("no/such/dir/a.zip"), {{"a", "a"}}, &error));
        QCOMPARE(error, QStringLiteral("无法写入: ") + dir.filePath("no/such/dir/a.zip"));

        const QString path = dir.writeFile("keep.zip", "old");
        ZipEntries tooMany;
        // 0x10000 is 65536 entries, one more than the 16-bit count in the end record can express.
        for (int i = 0; i < 0x10000; ++i)
            tooMany.append({QString::number(i), QByteArray()});
        QVERIFY(!writeZip(path, tooMany, &error));
        QCOMPARE(error, QStringLiteral("zip 条目过多或过大，无法写入: ") + path);
        // The refusal must come before the target is replaced, so the old content is still there.
        QCOMPARE(dir.readFile("keep.zip"), QByteArray("old"));
    }

    // The system's unzip accepts what writeZip produces.
    void unzipToolAcceptsWrittenArchive()
    {
        const QString unzip = QStandardPaths::findExecutable("unzip");
        if (unzip.isEmpty())
            QSKIP("unzip is not installed");
        TempGameDir dir;
        const QString path = dir.filePath("pack.zip");
        QVERIFY(writeZip(path, {{"a.txt", "alpha"}, {QStringLiteral("目录/b.txt"), QByteArray(70000, 'b')}}));
        QProcess proc;
        // The -t option makes unzip inflate the entries and check their CRCs without writing
        // files, which gives an independent judgement of the sizes, checksums and names.
        proc.start(unzip, {"-t", path});
        QVERIFY(proc.waitForFinished(60000));
        QVERIFY2(proc.exitCode() == 0, proc.readAllStandardOutput().constData());
    }

    void findsEndBehindLongestComment()
    {
        TempGameDir dir;
        // 65535 is the largest comment a 16-bit length allows. The end record then starts 65535 +
        // 22 = 65557 bytes before the end of the file, the farthest back the search has to reach.
        const QString path =
            dir.writeFile("c.zip", ZipBuilder().deflated("a.txt", "a").comment(QByteArray(65535, 'c')).bytes());
        QCOMPARE(listZipEntries(path), QStringList{"a.txt"});
        QByteArray data;
        QVERIFY(readZipEntry(path, "a.txt", &data, kLimit));
        QCOMPARE(data, QByteArray("a"));
        QCOMPARE(findZipEnd(QByteArray(30, 'x')), -1);
        // Signature plus 18 zero bytes make exactly 22, the smallest record possible, found at
        // offset 0. The 30 bytes before this are long enough to hold one but lack the signature,
        // hence -1.
        QCOMPARE(findZipEnd(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')), 0);
    }

    void decodesNames_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii") << QByteArray("a/b.txt") << "a/b.txt";
        QTest::newRow("utf-8") << QStringLiteral("资源包/中文.txt").toUtf8() << QStringLiteral("资源包/中文.txt");
        // These bytes are not valid UTF-8, which is what triggers the fallback. The order matters,
        // since UTF-8 input could also be decoded as GBK, into wrong characters.
        QTest::newRow("gbk falls back") << gbk(QStringLiteral("资源包/中文.txt")) << QStringLiteral("资源包/中文.txt");
        // The length of 10 keeps the NUL and "junk" in the input; the decoded name must end before
        // them.
        QTest::newRow("cut at NUL") << QByteArray("a.txt\0junk", 10) << "a.txt";
    }

    void decodesNames()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, name);
        QCOMPARE(decodeZipName(raw), name);
    }

    void extractsGbkNamedEntries()
    {
        TempGameDir dir;
        // The same raw name runs through listing and extraction, so both must decode it alike, or
        // a listed entry could not be found on disk.
        const QString path = dir.writeFile("gbk.zip", ZipBuilder().deflated(gbk(QStringLiteral("存档/关卡.dat")), "lvl").bytes());
        QCOMPARE(listZipEntries(path), QStringList{QStringLiteral("存档/关卡.dat")});
        QVERIFY(extractZip(path, dir.filePath("out"), false));
        QCOMPARE(filesBelow(dir.filePath("out")), (Files{{QStringLiteral("存档/关卡.dat"), "lvl"}}));
    }

    void extractsGoodArchives_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<bool>("flatten");
        QTest::addColumn<Files>("expected");

        // The different last four bytes reveal output that loses its end, which a run of equal
        // bytes would show by length alone.
        const QByteArray big = QByteArray(600000, 'z') + "tail";
        ZipBuilder::Entry described = entry("described.bin", big);
        // In the zip format a descriptor puts the CRC and sizes behind the data, so a reader
        // cannot depend on the local header for them.
        described.dataDescriptor = true;
        const ZipBuilder mixed = ZipBuilder()
                                     .stored("dir/", QByteArray())
                                     .stored("dir/stored.txt", "stored")
                                     .deflated("dir/sub/big.bin", big)
                                     .add(described)
                                     .deflated("top.txt", "top");
        QTest::newRow("stored, deflated, descriptor")
            << mixed.bytes() << false
            << Files{{"dir/stored.txt", "stored"}, {"dir/sub/big.bin", big}, {"described.bin", big}, {"top.txt", "top"}};
        // Flattening keeps the last path part, so dir/sub/big.bin becomes big.bin, and the folder
        // entry dir/ leaves nothing behind.
        QTest::newRow("flatten") << mixed.bytes() << true
                                 << Files{{"stored.txt", "stored"}, {"big.bin", big}, {"described.bin", big},
                                          {"top.txt", "top"}};
        // Two paths can collapse to one name. This is no error: entries are written in archive
        // order and the later one stays.
        QTest::newRow("flatten: same name, last wins")
            << ZipBuilder().deflated("a/lib.so", "first").deflated("b/lib.so", "second").bytes() << true
            << Files{{"lib.so", "second"}};
        QTest::newRow("backslash names") << ZipBuilder().deflated("win\\dir\\x.txt", "x").bytes() << false
                                         << Files{{"win/dir/x.txt", "x"}};
        // Backslashes have to count as separators before the last part is taken, or the file would
        // be called "natives\lwjgl.dll".
        QTest::newRow("flatten backslash names") << ZipBuilder().deflated("natives\\lwjgl.dll", "dll").bytes()
                                                 << true << Files{{"lwjgl.dll", "dll"}};
        QTest::newRow("dot parts vanish") << ZipBuilder().deflated("./a/./b.txt", "b").bytes() << false
                                          << Files{{"a/b.txt", "b"}};
        ZipBuilder::Entry link = entry("link", "/etc/passwd");
        // 0120000 is the Unix file type of a symbolic link and 0777 its permissions. The entry's
        // data would be the link target; it must become neither a link nor a file.
        link.unixMode = 0120777;
        QTest::newRow("symlink entry skipped")
            << ZipBuilder().add(link).deflated("real.txt", "r").bytes() << false << Files{{"real.txt", "r"}};
    }

    void extractsGoodArchives()
    {
        QFETCH(QByteArray, zip);
        QFETCH(bool, flatten);
        QFETCH(Files, expected);

        TempGameDir dir;
        // The mixed rows contain top.txt and must replace this longer text completely, without
        // leaving a tail.
        dir.writeFile("out/top.txt", "an older and longer file");
        const QString path = dir.writeFile("in.zip", zip);
        QString error;
        QVERIFY2(unzipTo(path, dir.filePath("out"), flatten, &error), qPrintable(error));
        Files actual = filesBelow(dir.filePath("out"));
        // In rows whose archive has no top.txt the planted file is still there and is taken out
        // before comparing. Where it is expected it stays, so a missed overwrite is noticed.
        if (!expected.contains("top.txt"))
            actual.remove("top.txt");
        QCOMPARE(actual, expected);
    }

    void executableBitFromUnixEntries()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes are a Unix matter");
#else
        ZipBuilder::Entry tool = entry("bin/tool", "elf");
        // 0100000 marks a regular file and 0755 are its permissions; both share the one mode
        // value.
        tool.unixMode = 0100755;
        ZipBuilder::Entry data = entry("lib/data", "d");
        data.unixMode = 0100600;
        TempGameDir dir;
        const QString path = dir.writeFile("m.zip", ZipBuilder().add(tool).add(data).deflated("plain", "p").bytes());
        QVERIFY(extractZip(path, dir.filePath("out"), false));
        QVERIFY(QFileInfo(dir.filePath("out/bin/tool")).isExecutable());
        QVERIFY(!QFileInfo(dir.filePath("out/lib/data")).isExecutable());
        // The archive says 0600, yet others may read the result: the stored mode decides about
        // execution and is not copied as a whole.
        QVERIFY(QFileInfo(dir.filePath("out/lib/data")).permissions() & QFileDevice::ReadOther);
        QVERIFY(!QFileInfo(dir.filePath("out/plain")).isExecutable());
#endif
    }

    void refusesHostileNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("dot-dot") << QByteArray("../evil.txt") << "../evil.txt";
        QTest::newRow("dot-dot inside") << QByteArray("a/../../evil.txt") << "a/../../evil.txt";
        QTest::newRow("backslash dot-dot") << QByteArray("a\\..\\..\\evil.txt") << "a\\..\\..\\evil.txt";
        QTest::newRow("drive letter") << QByteArray("C:/evil.txt") << "C:/evil.txt";
        QTest::newRow("drive relative") << QByteArray("c:evil.txt") << "c:evil.txt";
        // A colon is refused in any position, not just behind a drive letter, because Windows
        // reads "a.txt:evil" as a stream of a.txt.
        QTest::newRow("stream name") << QByteArray("a.txt:evil") << "a.txt:evil";
        // A leading slash makes the extraction fail here, while the tar reader strips it and goes
        // on.
        QTest::newRow("absolute") << QByteArray("/tmp/evil.txt") << "/tmp/evil.txt";
        QTest::newRow("backslash absolute") << QByteArray("\\evil.txt") << "\\evil.txt";
        // A "." inside a longer path is dropped, but here nothing would remain to write to. The
        // name is already reduced when it is reported, so the message ends after the colon.
        QTest::newRow("only a dot") << QByteArray(".") << "";
    }

    void refusesHostileNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);

        TempGameDir dir;
        // The bad name sits between two good ones. Since z is missing from the expected files,
        // extraction must stop at the bad entry instead of stepping over it.
        const QString path =
            dir.writeFile("in.zip", ZipBuilder().deflated("first.txt", "1").deflated(name, "x").deflated("z", "z").bytes());
        QString error;
        QVERIFY(!extractZip(path, dir.filePath("box/out"), false, &error));
        QCOMPARE(error, QStringLiteral("压缩包里有非法路径: ") + shown);
        // Entries before the bad one are kept; nothing lands outside.
        QCOMPARE(filesBelow(dir.filePath("box")), (Files{{"out/first.txt", "1"}}));
        QVERIFY(!dir.exists("evil.txt"));
    }

    void refusesWritingThroughSymlinks_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("folder link") << QByteArray("linkdir/target.txt");
        QTest::newRow("file link") << QByteArray("linkfile");
    }

    void refusesWritingThroughSymlinks()
    {
        QFETCH(QByteArray, name);
        TempGameDir dir;
        dir.writeFile("outside/target.txt", "precious");
        QDir().mkpath(dir.filePath("out"));
        QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("out/linkdir")));
        QVERIFY(QFile::link(dir.filePath("outside/target.txt"), dir.filePath("out/linkfile")));
        const QString path = dir.writeFile("in.zip", ZipBuilder().deflated(name, "evil").bytes());
        QString error;
        QVERIFY(!extractZip(path, dir.filePath("out"), false, &error));
        // The message ends with a path that differs between the rows, so just its fixed beginning
        // is compared.
        QVERIFY2(error.startsWith(QStringLiteral("目标路径经过符号链接，拒绝写入: ")), qPrintable(error));
        QCOMPARE(dir.readFile("outside/target.txt"), QByteArray("precious"));
        // A single file proves that nothing was created beside the target, which the content check
        // above could not tell.
        QCOMPARE(filesBelow(dir.filePath("outside")).size(), 1);
    }

    void brokenArchives_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("extractError");
        QTest::addColumn<QString>("readError");

        const QByteArray data = QByteArray(300000, 'k') + "end";
        const QByteArray good = ZipBuilder().deflated("keep.txt", data).bytes();
        int central = 0;
        // The builder reports where the central directory starts, so a row below can aim at a
        // header inside it.
        const QByteArray twoEntries = ZipBuilder().stored("keep.txt", "new").stored("b.txt", "b").bytes(&central);

        ZipBuilder::Entry badCrc = entry("keep.txt", data);
        badCrc.crcOverride = 0x12345678;
        ZipBuilder::Entry shortSize = entry("keep.txt", data);
        // The data has 300003 bytes. Declaring 1000 here and 300004 below covers an error in both
        // directions, and the second misses by just one byte.
        shortSize.sizeOverride = 1000;
        ZipBuilder::Entry longSize = entry("keep.txt", data);
        longSize.sizeOverride = data.size() + 1;
        ZipBuilder::Entry storedLie = entry("keep.txt", data);
        // Method 0 stores data unchanged, so both sizes must agree; 10 against 300003 is a
        // contradiction visible before any data is read.
        storedLie.method = 0;
        storedLie.sizeOverride = 10;
        ZipBuilder::Entry unterminated = entry("keep.txt", data);
        // The first 200 bytes inflate without error but stop before the stream ends, so running
        // out of input must count as a failure.
        unterminated.payloadOverride = rawDeflate(data).left(200);
        ZipBuilder::Entry garbage = entry("keep.txt", data);
        // The lowest three bits of 0xFF announce a final block of type 3, which deflate reserves,
        // so inflating fails at once.
        garbage.payloadOverride = QByteArray(500, '\xff');
        ZipBuilder::Entry bzip2 = entry("keep.txt", "bz");
        bzip2.method = 12;
        ZipBuilder::Entry beyondEnd = entry("keep.txt", "new");
        beyondEnd.method = 0;
        // The entry claims 1 MiB of stored data in a file of a few hundred bytes at most.
        beyondEnd.compressedSizeOverride = 1 << 20;
        ZipBuilder::Entry huge = entry("keep.txt", "new");
        // Close to 4 GiB for three bytes of content: the declared size alone must be enough to
        // refuse it.
        huge.sizeOverride = 0xF0000000;
        QByteArray badLocal = ZipBuilder().deflated("keep.txt", "new").bytes();
        // This breaks the signature of the local header and leaves the central directory readable,
        // so the entry is found but its data cannot be located.
        badLocal[2] = 'X';

        const QString crcText = QStringLiteral("校验失败（CRC-32 或大小不符）: keep.txt");
        // For files that are no zip the two paths differ: extraction says so, while reading
        // reports the entry as missing.
        QTest::newRow("shorter than an end record")
            << QByteArray("PK\x05\x06", 4) << QStringLiteral("不是有效的 zip 文件") << QStringLiteral("条目不存在: keep.txt");
        QTest::newRow("no end record") << QByteArray(5000, 'x') << QStringLiteral("不是有效的 zip 文件")
                                       << QStringLiteral("条目不存在: keep.txt");
        QTest::newRow("cut before its end") << good.left(good.size() / 2) << QStringLiteral("不是有效的 zip 文件")
                                            << QStringLiteral("条目不存在: keep.txt");
        // Counted from the end of the 22-byte record, 12 is the total number of entries and 14 the
        // number on this disk. Both claim three where two exist, so walking the directory runs out
        // early.
        QTest::newRow("directory counts more entries")
            << patched16(patched16(twoEntries, twoEntries.size() - 12, 3), twoEntries.size() - 14, 3)
            << QStringLiteral("zip 文件已损坏（中央目录不完整）") << QStringLiteral("zip 文件已损坏（中央目录不完整）");
        // A central header has 46 fixed bytes, followed here by the eight of "keep.txt". The sum
        // is the start of the second header, whose signature is overwritten.
        QTest::newRow("directory header damaged")
            << patched16(twoEntries, central + 46 + 8, 0x4242) << QStringLiteral("zip 文件已损坏（中央目录不完整）")
            << QStringLiteral("zip 文件已损坏（中央目录不完整）");
        QTest::newRow("crc mismatch") << ZipBuilder().add(badCrc).bytes() << crcText << crcText;
        QTest::newRow("more data than declared") << ZipBuilder().add(shortSize).bytes() << crcText << crcText;
        QTest::newRow("less data than declared") << ZipBuilder().add(longSize).bytes() << crcText << crcText;
        QTest::newRow("stored sizes disagree") << ZipBuilder().add(storedLie).bytes() << crcText << crcText;
        QTest::newRow("deflate stream unterminated")
            << ZipBuilder().add(unterminated).bytes() << QStringLiteral("解压失败: keep.txt")
            << QStringLiteral("解压失败: keep.txt");
        QTest::newRow("deflate garbage") << ZipBuilder().add(garbage).bytes() << QStringLiteral("解压失败: keep.txt")
                                         << QStringLiteral("解压失败: keep.txt");
        QTest::newRow("bzip2") << ZipBuilder().add(bzip2).bytes() << QStringLiteral("不支持的压缩方式 12")
                               << QStringLiteral("不支持的压缩方式 12");
        QTest::newRow("data beyond the file")
            << ZipBuilder().add(beyondEnd).bytes() << QStringLiteral("压缩包数据被截断: keep.txt")
            << QStringLiteral("压缩包数据被截断: keep.txt");
        QTest::newRow("declared size over the ceiling")
            << ZipBuilder().add(huge).bytes() << QStringLiteral("解压后的数据超出安全上限，已停止: keep.txt")
            << QStringLiteral("解压后的数据超出安全上限，已停止: keep.txt");
        QTest::newRow("local header damaged") << badLocal << QStringLiteral("zip 条目头已损坏: keep.txt")
                                              << QStringLiteral("条目不存在: keep.txt");
    }

    void brokenArchives()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, extractError);
        QFETCH(QString, readError);

        TempGameDir dir;
        dir.writeFile("out/keep.txt", "old");
        const QString path = dir.writeFile("in.zip", zip);
        QString error;
        QVERIFY(!extractZip(path, dir.filePath("out"), false, &error));
        QCOMPARE(error, extractError);
        // The old text must survive although several of these faults show up only after part of
        // the data has been inflated.
        QCOMPARE(filesBelow(dir.filePath("out")), (Files{{"keep.txt", "old"}}));

        // The buffer starts filled because a failed read has to clear it, not leave the caller
        // with old or partial bytes.
        QByteArray data = "stale";
        QVERIFY(!readZipEntry(path, "keep.txt", &data, kLimit, &error));
        QCOMPARE(error, readError);
        QVERIFY(data.isEmpty());
    }

    void brokenDirectoryListsNothing()
    {
        TempGameDir dir;
        const QByteArray zip = ZipBuilder().stored("a", "a").stored("b", "b").bytes();
        // Just the total is changed here, and the disk count stays at 2. The listing has no error
        // channel, so it must be empty instead of showing the entries that could be read.
        const QString path = dir.writeFile("in.zip", patched16(zip, zip.size() - 12, 3));
        QVERIFY(listZipEntries(path).isEmpty());
        QVERIFY(listZipEntries(dir.filePath("missing.zip")).isEmpty());
        QVERIFY(listZipEntries(dir.writeFile("tiny.zip", "PK")).isEmpty());
    }

    void bombs_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("error");

        // Many central entries sharing one small, highly compressed local entry.
        ZipBuilder overlapping;
        overlapping.deflated("0", QByteArray(4 << 20, '\0'));
        // With these aliases 100 directory entries point to one local entry of 4 MiB, so a small
        // file would expand to 400 MiB although no single entry looks excessive.
        for (int i = 1; i < 100; ++i)
            overlapping.alias(QByteArray::number(i), 0);
        QTest::newRow("overlapping entries")
            << overlapping.bytes() << QStringLiteral("zip 文件的条目互相重叠（可能是压缩炸弹）: %ZIP%");

        QTest::newRow("one huge entry") << ZipBuilder().deflated("zeros", QByteArray(40 << 20, '\0')).bytes()
                                        << QStringLiteral("解压后的数据超出安全上限，已停止: zeros");
        ZipBuilder::Entry liar = entry("zeros", QByteArray(40 << 20, '\0'));
        // Here the declared 1000 bytes are exceeded long before 40 MiB, so the message is the one
        // for a size mismatch and not the one for the ceiling.
        liar.sizeOverride = 1000;
        QTest::newRow("declared small, inflates large")
            << ZipBuilder().add(liar).bytes() << QStringLiteral("校验失败（CRC-32 或大小不符）: zeros");
    }

    void bombs()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, error);

        TempGameDir dir;
        const QString path = dir.writeFile("bomb.zip", zip);
        QString why;
        QVERIFY(!extractZip(path, dir.filePath("out"), false, &why));
        QCOMPARE(why, error.replace("%ZIP%", path));
        // Hidden files are listed too, so a leftover temporary file with a dot name would fail the
        // test. A folder that was never created also gives an empty list.
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void readEntryWithinItsLimits_data()
    {
        QTest::addColumn<qint64>("entrySize");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("ok");
        // The limit is inclusive: 1000 bytes pass with a limit of 1000, and 1001 do not.
        QTest::newRow("at the caller's limit") << qint64(1000) << qint64(1000) << true;
        QTest::newRow("one byte past the caller's limit") << qint64(1001) << qint64(1000) << false;
        // A few KiB that inflate past the ratio rule, whatever the caller allows.
        QTest::newRow("past the ratio rule") << qint64(40) * 1024 * 1024 << (qint64(1) << 30) << false;
    }
    // Reading into memory honours the caller's limit and the archive readers'
    // ratio rule, and stops as the bytes pass it.
    void readEntryWithinItsLimits()
    {
        QFETCH(qint64, entrySize);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, ok);
        TempGameDir dir;
        const QString path =
            dir.writeFile("z.zip", ZipBuilder().deflated("e", QByteArray(int(entrySize), '\0')).bytes());
        QByteArray data;
        QString error;
        QCOMPARE(readZipEntry(path, "e", &data, maxBytes, &error), ok);
        if (ok) {
            QCOMPARE(data.size(), int(entrySize));
            return;
        }
        // A caller that overlooks the return value still gets no partial data.
        QVERIFY(data.isEmpty());
        QCOMPARE(error, QStringLiteral("解压后的数据超出安全上限，已停止: e"));
    }

    void readEntryByExactName()
    {
        TempGameDir dir;
        const QString path = dir.writeFile("m.zip", ZipBuilder()
                                                        .deflated("assets/lang/en_us.json", "{\"en\":1}")
                                                        .stored("Assets/Lang/EN_US.json", "upper")
                                                        .bytes());
        QByteArray data;
        QString error;
        QVERIFY(readZipEntry(path, "Assets/Lang/EN_US.json", &data, kLimit, &error));
        QCOMPARE(data, QByteArray("upper"));
        QVERIFY(!readZipEntry(path, "assets/lang/EN_US.json", &data, kLimit, &error));
        QCOMPARE(error, QStringLiteral("条目不存在: assets/lang/EN_US.json"));
        QVERIFY(!readZipEntry(dir.filePath("nope.zip"), "x", &data, kLimit, &error));
        QCOMPARE(error, QStringLiteral("无法打开: ") + dir.filePath("nope.zip"));
        QVERIFY(!extractZip(dir.filePath("nope.zip"), dir.filePath("out"), false, &error));
        // Reading and extracting word a missing archive differently, so both messages are pinned.
        QCOMPARE(error, QStringLiteral("无法打开 zip: ") + dir.filePath("nope.zip"));
    }

    // Archives made by Info-ZIP's zip: folder entries, Unix attributes, extra fields.
    void readsZipToolOutput()
    {
        const QString zip = QStandardPaths::findExecutable("zip");
        if (zip.isEmpty())
            QSKIP("zip is not installed");
        TempGameDir dir;
        dir.writeFile("src/mods/a.jar", QByteArray(100000, 'j'));
        dir.writeFile(QStringLiteral("src/saves/世界/level.dat"), "level");
        dir.writeFile("src/bin/run.sh", "#!/bin/sh\n");
        QFile::setPermissions(dir.filePath("src/bin/run.sh"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess proc;
        // Running inside src and archiving "." keeps the temporary path out of the stored names.
        proc.setWorkingDirectory(dir.filePath("src"));
        proc.start(zip, {"-qr", dir.filePath("made.zip"), "."});
        QVERIFY(proc.waitForFinished(60000));
        QCOMPARE(proc.exitCode(), 0);

        QString error;
        QVERIFY2(extractZip(dir.filePath("made.zip"), dir.filePath("out"), false, &error), qPrintable(error));
        // Source and result are listed by the same helper, so the comparison needs no separate
        // table of expected files.
        QCOMPARE(filesBelow(dir.filePath("out")), filesBelow(dir.filePath("src")));
        QVERIFY(QFileInfo(dir.filePath("out/bin/run.sh")).isExecutable());
        QVERIFY(listZipEntries(dir.filePath("made.zip")).contains(QStringLiteral("saves/世界/level.dat")));
    }
};

// No GUI types are used here, so the tests run without a display.
QTEST_GUILESS_MAIN(ZipTest)
#include "tst_zip.moc"
