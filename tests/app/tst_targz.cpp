/*
 * Checks gzip inflation and tar extraction on archives assembled in memory, so that a row can
 * damage one field or byte and leave the rest valid. A data function supplies archives with the
 * expected tree or message; its test writes the archive into a temporary folder, extracts it and
 * compares the resulting files. Two rules run through the cases: an unsafe entry is skipped while
 * its neighbours still extract, and a damaged archive fails without changing files that were
 * already there. Error texts are compared literally, so rewording a message means updating the
 * rows.
 */
#include "app/TarGz.h"

#include "ArchiveBuilder.h"
#include "TempGameDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using Files = FileMap;

namespace {
// Deterministic bytes that deflate cannot shrink much.
QByteArray noise(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    // The xorshift state must start non-zero, because zero would reproduce itself for ever. A
    // fixed seed gives the same bytes on each run, which keeps the cut positions used below
    // meaningful.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x);
    }
    return out;
}

#ifdef Q_OS_UNIX
uint modeOf(const QString& path)
{
    struct stat st;
    // The mask 07777 keeps the setuid, setgid and sticky bits beside the permissions, so a leaked
    // special bit shows up in a comparison. A failed stat yields 0, which matches none of the
    // expected modes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? uint(st.st_mode & 07777) : 0;
}
#endif

// The gzip member of data with one byte of its eight-byte trailer (CRC-32, then length) changed.
QByteArray withTrailerByteFlipped(const QByteArray& data, int trailerOffset)
{
    QByteArray gz = gzipBytes(data);
    // Offsets 0 to 3 hit the CRC and 4 to 7 the length. XOR with 1 changes the byte whatever its
    // value was, where assigning a constant might not.
    gz[gz.size() - 8 + trailerOffset] = char(gz[gz.size() - 8 + trailerOffset] ^ 0x01);
    return gz;
}
} // namespace

class TarGzTest : public QObject
{
    Q_OBJECT

private slots:
    void gunzipCases_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("error");

        const QByteArray text = "hello, archive\n";
        const QByteArray big = noise(300000);
        // 40 MiB of zeros deflate to a few dozen KiB, a ratio that ordinary data does not reach.
        const QByteArray zeros(40 << 20, '\0');
        QByteArray corrupt = gzipBytes(big);
        // Bytes 100 to 139 lie behind the ten-byte gzip header, so the member is still recognised
        // and the fault appears while inflating. The expected code is then -3, zlib's data error,
        // and not -5, its report that no progress is possible.
        for (int i = 100; i < 140; ++i)
            corrupt[i] = char(0xFF);
        const QByteArray exact(65536, 'a');

        QTest::newRow("plain bytes pass through") << text << true << text << QString();
        // A lone 0x1f is half of the two-byte gzip signature. It must count as plain data and must
        // not start an inflate that waits for more.
        QTest::newRow("one byte passes through") << QByteArray("\x1f") << true << QByteArray("\x1f") << QString();
        QTest::newRow("zlib stream is not gzip") << QByteArray("\x78\x9c\x01\x02") << true
                                                 << QByteArray("\x78\x9c\x01\x02") << QString();
        QTest::newRow("one member") << gzipBytes(big) << true << big << QString();
        // Gzip allows members to be concatenated, so reading has to continue after the first end
        // of stream and join the outputs.
        QTest::newRow("two members") << gzipBytes(text) + gzipBytes(big) << true << text + big << QString();
        // Archives may be padded with zeros to a block boundary; such bytes after a member must
        // not be taken for a broken second one.
        QTest::newRow("zero padding after member")
            << gzipBytes(text) + QByteArray(512, '\0') << true << text << QString();
        QTest::newRow("cut in deflate data")
            << gzipBytes(big).left(150000) << false << QByteArray() << QStringLiteral("gzip 解压失败（zlib -5）");
        // zlib keeps the last bytes in its bit buffer, so a cut trailer also ends without progress.
        QTest::newRow("cut in trailer") << gzipBytes(exact).chopped(3) << false << QByteArray()
                                        << QStringLiteral("gzip 解压失败（zlib -5）");
        // Ten bytes are a complete gzip header with no deflate data behind it. Zlib has nothing to
        // complain about, so the expected text names the missing end instead of a zlib code.
        QTest::newRow("header only") << gzipBytes(exact).left(10) << false << QByteArray()
                                     << QStringLiteral("压缩包不完整（缺少结尾块）");
        QTest::newRow("corrupt deflate data")
            << corrupt << false << QByteArray() << QStringLiteral("gzip 解压失败（zlib -3）");
        // One good member does not rescue the input: the result is a failure even though the first
        // text inflated completely.
        QTest::newRow("second member cut")
            << gzipBytes(text) + gzipBytes(big).left(1000) << false << QByteArray()
            << QStringLiteral("gzip 解压失败（zlib -5）");
        QTest::newRow("bomb") << gzipBytes(zeros) << false << QByteArray()
                              << QStringLiteral("解压后的数据超出安全上限，已停止: gzip 数据");
    }

    void gunzipCases()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, ok);
        QFETCH(QByteArray, output);
        QFETCH(QString, error);

        // Starting with old content proves that a success replaces the buffer and does not append
        // to it. After a failure the buffer is not checked, so callers can rely on the return
        // value but not on what is left in it.
        QByteArray out = "stale";
        QString why;
        QCOMPARE(gunzip(input, &out, &why), ok);
        QCOMPARE(why, error);
        if (ok)
            QCOMPARE(out, output);
    }

    void extractsGoodArchives_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<Files>("expected");

        const QByteArray big = noise(200000);
        const QByteArray longPath = QByteArray("deep/") + QByteArray(120, 'n') + "/file.txt";
        const TarBuilder basic = TarBuilder()
                                     .directory("pkg/")
                                     .file("pkg/a.txt", "alpha")
                                     .file("pkg/sub/big.bin", big)
                                     .file("pkg/empty", QByteArray());
        const Files basicFiles{{"pkg/a.txt", "alpha"}, {"pkg/sub/big.bin", big}, {"pkg/empty", QByteArray()}};

        QTest::newRow("tar.gz") << gzipBytes(basic.image()) << basicFiles;
        QTest::newRow("plain tar") << basic.image() << basicFiles;
        const QByteArray image = basic.image();
        // The first 1024 bytes are the header blocks of pkg/ and pkg/a.txt, 512 bytes each. The
        // second member therefore begins with the data of a.txt, and the tar reader must carry its
        // state across the member boundary.
        QTest::newRow("tar split over two gzip members")
            << gzipBytes(image.left(1024)) + gzipBytes(image.mid(1024)) << basicFiles;
        // Passing false leaves out the zero blocks that normally end a tar. Running out of input
        // exactly between entries counts as a regular end, unlike running out inside an entry.
        QTest::newRow("no closing zero records") << gzipBytes(basic.image(false)) << basicFiles;

        // The path has 134 characters, more than the 100-byte name field holds. The preceding
        // long-name record supplies it, and the name "short" in the real header must be ignored.
        QTest::newRow("GNU long name") << gzipBytes(TarBuilder().longName(longPath).file("short", "long").image())
                                       << Files{{QString::fromLatin1(longPath), "long"}};
        // A ustar header splits a path over two fields that are joined with a slash: 130 + 1 + 13
        // characters give a path of 144.
        TarBuilder::Header prefixed;
        prefixed.prefix = QByteArray(130, 'p');
        prefixed.name = "in/prefix.txt";
        prefixed.data = "prefix";
        QTest::newRow("ustar prefix") << gzipBytes(TarBuilder().add(prefixed).image())
                                      << Files{{QString(130, 'p') + "/in/prefix.txt", "prefix"}};
        // The path record replaces the name "ignored" of the next entry. The mtime record sits
        // beside it to show that a key without influence on the result does no harm.
        QTest::newRow("pax path and size")
            << gzipBytes(TarBuilder()
                             .pax({{"path", "pax/" + QByteArray(150, 'x') + ".txt"}, {"mtime", "1.5"}})
                             .file("ignored", "pax data")
                             .image())
            << Files{{"pax/" + QString(150, 'x') + ".txt", "pax data"}};
        TarBuilder::Header sized;
        sized.name = "sized.bin";
        sized.data = big;
        // The size is stored in binary instead of octal digits. The entry after it guards the
        // result: a misread size would put the next header in the wrong place.
        sized.base256Size = true;
        QTest::newRow("base-256 size") << gzipBytes(TarBuilder().add(sized).file("after", "x").image())
                                       << Files{{"sized.bin", big}, {"after", "x"}};
        // Empty and "." parts are dropped, so "./dir//./f.txt" becomes dir/f.txt. A leading slash
        // goes the same way, which places "/abs/g.txt" inside the destination instead of rejecting
        // it.
        QTest::newRow("dots and doubled slashes")
            << gzipBytes(TarBuilder().file("./dir//./f.txt", "f").file("/abs/g.txt", "g").image())
            << Files{{"dir/f.txt", "f"}, {"abs/g.txt", "g"}};
        QTest::newRow("backslashes") << gzipBytes(TarBuilder().file("win\\dir\\h.txt", "h").image())
                                     << Files{{"win/dir/h.txt", "h"}};
        TarBuilder::Header globalPax;
        globalPax.name = "g";
        globalPax.type = 'g';
        globalPax.data = "20 path=global/x.txt\n";
        QTest::newRow("global pax header is not applied")
            << gzipBytes(TarBuilder().add(globalPax).file("own.txt", "o").image())
            << Files{{"own.txt", "o"}};
    }

    void extractsGoodArchives()
    {
        QFETCH(QByteArray, archive);
        QFETCH(Files, expected);

        TempGameDir dir;
        // The plain tar row is saved under this .tar.gz name as well, so the format has to be
        // detected from the content.
        const QString path = dir.writeFile("in.tar.gz", archive);
        QString error;
        QVERIFY2(extractTarGz(path, dir.filePath("out"), &error), qPrintable(error));
        QCOMPARE(filesBelow(dir.filePath("out")), expected);
    }

    void skipsHostileEntries_data()
    {
        QTest::addColumn<QByteArray>("archive");

        // The good entry is appended last, so finding it proves that the walk went past the
        // unwanted one. The builder is taken by value, which lets a row pass a temporary.
        auto withGood = [](TarBuilder b) { return gzipBytes(b.file("good.txt", "good").image()); };
        QTest::newRow("dot-dot") << withGood(TarBuilder().file("../evil.txt", "x"));
        QTest::newRow("dot-dot inside") << withGood(TarBuilder().file("a/../../evil.txt", "x"));
        QTest::newRow("backslash dot-dot") << withGood(TarBuilder().file("a\\..\\..\\evil.txt", "x"));
        QTest::newRow("drive letter") << withGood(TarBuilder().file("C:/evil.txt", "x"));
        // The two rows with a long name and a pax path hide the bad path outside the header, whose
        // own name "fine" is harmless. The check must therefore run on the final path, after such
        // overrides.
        QTest::newRow("long name dot-dot") << withGood(TarBuilder().longName("../evil.txt").file("fine", "x"));
        QTest::newRow("pax path dot-dot") << withGood(TarBuilder().pax({{"path", "../evil.txt"}}).file("fine", "x"));
        QTest::newRow("symlink") << withGood(TarBuilder().symlink("link", ".."));
        QTest::newRow("hard link") << withGood(TarBuilder().hardlink("hard", "../evil.txt"));
    }

    void skipsHostileEntries()
    {
        QFETCH(QByteArray, archive);

        TempGameDir dir;
        const QString path = dir.writeFile("in.tar.gz", archive);
        QString error;
        // The destination lies one level below box so that an escape stays observable:
        // "../evil.txt" would land in box/evil.txt and appear in the listing of box.
        QVERIFY2(extractTarGz(path, dir.filePath("box/out"), &error), qPrintable(error));
        QCOMPARE(filesBelow(dir.filePath("box")).keys(), QStringList{"out/good.txt"});
        QVERIFY(!dir.exists("evil.txt"));
        // Asked separately because this concerns the link itself, whatever a listing of files
        // makes of it.
        QVERIFY(!QFileInfo(dir.filePath("box/out/link")).isSymLink());
    }

    void neverWritesThroughExistingSymlinks()
    {
        TempGameDir dir;
        const QString outside = dir.filePath("outside");
        QDir().mkpath(outside);
        dir.writeFile("outside/target.txt", "precious");
        QDir().mkpath(dir.filePath("out"));
        // These links exist before extraction starts, so checking the names in the archive is not
        // enough: "linkdir/new.txt" looks harmless and still leads outside. Each component on disk
        // has to be examined.
        QVERIFY(QFile::link(outside, dir.filePath("out/linkdir")));
        QVERIFY(QFile::link(outside + "/target.txt", dir.filePath("out/linkfile")));

        const QString path = dir.writeFile(
            "in.tar.gz", gzipBytes(TarBuilder()
                                       .file("linkdir/new.txt", "x")
                                       .file("linkdir/target.txt", "x")
                                       .file("linkfile", "x")
                                       .file("good.txt", "good")
                                       .image()));
        QString error;
        QVERIFY2(extractTarGz(path, dir.filePath("out"), &error), qPrintable(error));
        // Comparing the whole folder covers both dangers at once: new.txt must not have been
        // created, and target.txt must not have been overwritten through either link.
        QCOMPARE(filesBelow(outside), (Files{{"target.txt", "precious"}}));
        QCOMPARE(dir.readFile("out/good.txt"), QByteArray("good"));
    }

    void failuresLeaveExistingFiles_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("error");

        const QByteArray big = noise(300000);
        // keep.txt comes first and is complete, while the damage in most rows comes later. Its new
        // content must not replace the old file until the archive has been read to its end.
        const QByteArray tar = TarBuilder().file("keep.txt", "new").file("big.bin", big).image();
        TarBuilder::Header broken;
        broken.name = "broken.txt";
        broken.data = "b";
        broken.badChecksum = true;

        QTest::newRow("gzip cut") << gzipBytes(tar).left(100000) << QStringLiteral("gzip 解压失败（zlib -5）");
        // The tar walk ends at its zero records, before the gzip trailer: the trailer is still checked.
        QTest::newRow("gzip CRC flipped") << withTrailerByteFlipped(tar, 0) << QStringLiteral("gzip 解压失败（zlib -3）");
        QTest::newRow("gzip length flipped") << withTrailerByteFlipped(tar, 4)
                                             << QStringLiteral("gzip 解压失败（zlib -3）");
        // Removing eight bytes takes the whole trailer and removing three leaves five of it. Both
        // end without progress, hence the same code -5.
        QTest::newRow("cut before gzip trailer") << gzipBytes(tar).chopped(8) << QStringLiteral("gzip 解压失败（zlib -5）");
        QTest::newRow("cut inside gzip trailer") << gzipBytes(tar).chopped(3) << QStringLiteral("gzip 解压失败（zlib -5）");
        // The gzip layer is intact here and the tar inside is short. keep.txt fills 1024 bytes and
        // the header of big.bin ends at 1536, so 198464 of its 300000 bytes remain. The next row
        // repeats this without gzip.
        QTest::newRow("tar data cut") << gzipBytes(tar.left(200000)) << QStringLiteral("压缩包数据被截断");
        QTest::newRow("plain tar data cut") << tar.left(200000) << QStringLiteral("压缩包数据被截断");
        // The cut falls into the long name itself: its data starts at 1536, so 1800 bytes leave
        // 264 of the 2000.
        QTest::newRow("long name cut")
            << gzipBytes(TarBuilder().file("keep.txt", "new").longName(QByteArray(2000, 'l')).image().left(1800))
            << QStringLiteral("压缩包数据被截断");
        QTest::newRow("bad header checksum")
            << gzipBytes(TarBuilder().file("keep.txt", "new").add(broken).image())
            << QStringLiteral("压缩包已损坏（条目头校验和不符）");
        // The first 512 random bytes are read as a header and fail its checksum, which is how
        // foreign content is told apart from a tar.
        QTest::newRow("not a tar") << gzipBytes(noise(4096)) << QStringLiteral("压缩包已损坏（条目头校验和不符）");
        QTest::newRow("bomb") << gzipBytes(TarBuilder().file("keep.txt", "new").file("zeros", QByteArray(40 << 20, 0)).image())
                              << QStringLiteral("解压后的数据超出安全上限，已停止: %ARCHIVE%");
        QTest::newRow("only folders") << gzipBytes(TarBuilder().directory("a/").directory("a/b/").image())
                                      << QStringLiteral("压缩包里没有文件");
        // No bytes at all is treated like an archive that holds no usable file; the rows around it
        // with folders or unsafe entries end in the same message.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("压缩包里没有文件");
        QTest::newRow("only unsafe entries") << gzipBytes(TarBuilder().file("../keep.txt", "new").image())
                                             << QStringLiteral("压缩包里没有文件");
    }

    void failuresLeaveExistingFiles()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, error);

        TempGameDir dir;
        dir.writeFile("out/keep.txt", "old");
        const QString path = dir.writeFile("in.tar.gz", archive);
        QString why;
        QVERIFY(!extractTarGz(path, dir.filePath("out"), &why));
        // The rows are built before the temporary folder exists, so they carry a placeholder that
        // is replaced here by the real path.
        QCOMPARE(why, error.replace("%ARCHIVE%", path));
        // Whole-tree equality also shows that no file from the failed archive, such as big.bin,
        // stays behind.
        QCOMPARE(filesBelow(dir.filePath("out")), (Files{{"keep.txt", "old"}}));
    }

    void onlyFoldersStillCreatesThem()
    {
        TempGameDir dir;
        const QString path = dir.writeFile("in.tar.gz", gzipBytes(TarBuilder().directory("a/b/").image()));
        QVERIFY(!extractTarGz(path, dir.filePath("out")));
        // The call reports failure because there was no file, yet the folders remain. A caller
        // must not take false to mean that the destination is untouched.
        QVERIFY(QFileInfo(dir.filePath("out/a/b")).isDir());
    }

    void reportsUnreadableArchiveAndDestination()
    {
        TempGameDir dir;
        QString error;
        QVERIFY(!extractTarGz(dir.filePath("missing.tar.gz"), dir.filePath("out"), &error));
        QCOMPARE(error, QStringLiteral("无法读取压缩包"));

        const QString path = dir.writeFile("in.tar.gz", gzipBytes(TarBuilder().file("a", "a").image()));
        // A regular file in the place of a parent folder makes creating the destination fail on
        // any platform, without depending on permissions.
        dir.writeFile("blocker", "a file where the folder should be");
        QVERIFY(!extractTarGz(path, dir.filePath("blocker/out"), &error));
        QCOMPARE(error, QStringLiteral("无法创建目标目录"));

        // This makes "a" a folder, so the entry of that name cannot be written and the message has
        // to name it.
        dir.writeFile("out2/a/x", "folder where the file should be");
        QVERIFY(!extractTarGz(path, dir.filePath("out2"), &error));
        QCOMPARE(error, QStringLiteral("写入失败：a"));
        // The same archive succeeds in a fresh folder, so the two failures above came from the
        // destinations. It also shows that a null error pointer is accepted.
        QVERIFY(extractTarGz(path, dir.filePath("out3"), nullptr));
    }

    void overwritesExistingFiles()
    {
        TempGameDir dir;
        // The old text is longer on purpose: writing over it without truncating would leave its
        // tail behind "new".
        dir.writeFile("out/a.txt", "a much longer old content");
        const QString path = dir.writeFile("in.tar.gz", gzipBytes(TarBuilder().file("a.txt", "new").image()));
        QVERIFY(extractTarGz(path, dir.filePath("out")));
        QCOMPARE(dir.readFile("out/a.txt"), QByteArray("new"));
    }

    void runtimeModes()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes are a Unix matter");
#else
        TempGameDir dir;
        const QString path = dir.writeFile("jre.tar.gz", gzipBytes(TarBuilder()
                                                                        .directory("jre/bin/")
                                                                        .file("jre/bin/java", "#!elf", 0755)
                                                                        .file("jre/bin/keytool", "#!elf", 0700)
                                                                        .file("jre/bin/suid", "#!elf", 04755)
                                                                        .file("jre/lib/libjvm.so", "so", 0644)
                                                                        .file("jre/conf/secret", "s", 0600)
                                                                        .file("jre/conf/sticky", "s", 01666)
                                                                        .image()));
        // Modes are normalised, not copied. Entries with execute permission come out as 0755 and
        // the others as 0644: 0700 widens to 0755, 0600 to 0644, 04755 loses its setuid bit and
        // 01666 its sticky bit.
        QVERIFY(extractTarGz(path, dir.filePath("rt")));
        QCOMPARE(modeOf(dir.filePath("rt/jre/bin/java")), 0755u);
        QCOMPARE(modeOf(dir.filePath("rt/jre/bin/keytool")), 0755u);
        QCOMPARE(modeOf(dir.filePath("rt/jre/bin/suid")), 0755u);
        QCOMPARE(modeOf(dir.filePath("rt/jre/lib/libjvm.so")), 0644u);
        QCOMPARE(modeOf(dir.filePath("rt/jre/conf/secret")), 0644u);
        QCOMPARE(modeOf(dir.filePath("rt/jre/conf/sticky")), 0644u);
#endif
    }

    // Archives made by GNU tar itself, in the formats runtime vendors use.
    void readsGnuTarOutput_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("gnu") << "gnu";
        QTest::newRow("pax") << "pax";
        QTest::newRow("ustar") << "ustar";
    }

    void readsGnuTarOutput()
    {
        QFETCH(QString, format);
        const QString tar = QStandardPaths::findExecutable("tar");
        if (tar.isEmpty())
            QSKIP("tar is not installed");

        TempGameDir dir;
        // With "/lib.so" the path has 132 characters, past the 100-byte name field, so each of the
        // three formats must use its own way of storing a long name.
        const QString longDir = "jdk/" + QString(60, 'd') + "/" + QString(60, 'e');
        dir.writeFile("src/jdk/bin/java", "java");
        QFile::setPermissions(dir.filePath("src/jdk/bin/java"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ExeOwner);
        dir.writeFile("src/" + longDir + "/lib.so", "lib");
        dir.writeFile(QStringLiteral("src/jdk/legal/许可.txt"), "license");
        QVERIFY(QFile::link("bin/java", dir.filePath("src/jdk/java-link")));

        QProcess proc;
        // With -C the stored names start at "jdk", so the extracted tree can be compared without a
        // "src/" in front.
        proc.start(tar, {"--format=" + format, "-czf", dir.filePath("out.tar.gz"), "-C", dir.filePath("src"), "jdk"});
        QVERIFY(proc.waitForFinished(60000));
        QCOMPARE(proc.exitCode(), 0);

        QString error;
        QVERIFY2(extractTarGz(dir.filePath("out.tar.gz"), dir.filePath("dst"), &error), qPrintable(error));
        QCOMPARE(filesBelow(dir.filePath("dst")),
                 (Files{{"jdk/bin/java", "java"}, {longDir + "/lib.so", "lib"},
                        {QStringLiteral("jdk/legal/许可.txt"), "license"}}));
        QVERIFY(QFileInfo(dir.filePath("dst/jdk/bin/java")).isExecutable());
        // The link was archived by tar but is skipped on extraction, and the extraction still
        // succeeds.
        QVERIFY(!QFileInfo::exists(dir.filePath("dst/jdk/java-link")));
    }
};

QTEST_GUILESS_MAIN(TarGzTest)
#include "tst_targz.moc"
