/*
 * Pins down the exact results of small free functions for offline UUIDs, number formatting,
 * version ids, class path separators and file checks. Most tests are data-driven: a _data slot
 * fills a table, and Qt Test runs the slot of the same name once per row, reading the columns by
 * name through QFETCH. The tested functions are called with a leading :: where a slot has the same
 * name, since the slot would otherwise hide them. Tests that touch the disk build their own
 * TempGameDir, so no files carry over between rows.
 */
#include "app/FileCheck.h"
#include "app/Format.h"
#include "app/GameVersion.h"
#include "app/OfflineUuid.h"

#include "TempGameDir.h"

#include <QCryptographicHash>
#include <QTest>

class HelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void offlineUuid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uuid");
        QTest::newRow("Steve") << "Steve" << "5627dd98-e6be-3c21-a8a8-e92344183641";
        QTest::newRow("empty name") << "" << "fc5bc365-aedf-30a8-ab89-04e462e29bde";
        // The digest's digit 16 is 'f': it becomes 'a', not 'b' (f & 3 | 8).
        QTest::newRow("variant f") << "Player25" << "20e20b8f-a9c3-33a3-acf3-eb6875f0683d";
    }

    void offlineUuid()
    {
        QFETCH(QString, name);
        QFETCH(QString, uuid);
        QCOMPARE(::offlineUuid(name), uuid);
    }

    void offlineUuidFollowsTheDigestRules()
    {
        // Names taken as given: surrounding spaces change the UUID.
        QVERIFY(::offlineUuid("Alex") != ::offlineUuid(" Alex "));
        // The Chinese name has to be hashed as its UTF-8 bytes; a Latin-1 conversion would give
        // another digest.
        for (const QString& name : {QString("Alex"), QString("玩家"), QString("x"), QString("Notch_1")}) {
            const QString uuid = ::offlineUuid(name);
            QCOMPARE(uuid.size(), 36);
            QCOMPARE(uuid, uuid.toLower());
            // Index 14 is hex digit 12 of the digest: 8 digits, a dash, 4 digits and a dash come
            // before it. In the same way index 19 is digit 16, with three dashes before it.
            QCOMPARE(uuid.at(14), QChar('3'));
            QVERIFY(QString("89ab").contains(uuid.at(19)));
            const QString md5 = QCryptographicHash::hash("OfflinePlayer:" + name.toUtf8(), QCryptographicHash::Md5).toHex();
            // Rebuilds the expected value from the plain MD5: digit 12 becomes 3, and digit 16
            // stays if it is 8, 9, a or b and otherwise becomes a. A digest with c there therefore
            // gives a, where masking the bits would give 8.
            QString expected = md5;
            expected[12] = '3';
            if (!QString("89ab").contains(expected.at(16)))
                expected[16] = 'a';
            QCOMPARE(QString(uuid).remove('-'), expected);
        }
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-5) << "-5 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // 102399 / 1024 is just under 100, so the one-decimal form is chosen before rounding turns
        // it into 100.0. One byte more reaches 100 and drops the decimal.
        QTest::newRow("100 KB - 1") << qint64(102399) << "100.0 KB";
        QTest::newRow("100 KB") << qint64(102400) << "100 KB";
        // The unit is also chosen before rounding: 1048575 / 1024 is about 1023.999, which stays
        // in KB and prints as 1024.
        QTest::newRow("1 MB - 1") << qint64(1048575) << "1024 KB";
        QTest::newRow("1.5 GB") << qint64(1610612736) << "1.5 GB";
        // The cast comes before the shift because shifting a 32-bit int by 40 bits is undefined.
        QTest::newRow("5 TB") << (qint64(5) << 40) << "5.0 TB";
        // TB is the last unit, so larger values just grow in number.
        QTest::newRow("2048 TB") << (qint64(2048) << 40) << "2048 TB";
    }

    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(::formatBytes(bytes), text);
    }

    void formatCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("9999") << qint64(9999) << "9999";
        QTest::newRow("10000") << qint64(10000) << "1.0万";
        QTest::newRow("12345") << qint64(12345) << "1.2万";
        // 99999 / 10000 is 9.9999, which rounds up to 10.0; the decimal stays here, unlike in
        // formatBytes at 100.
        QTest::newRow("99999") << qint64(99999) << "10.0万";
        QTest::newRow("100000000") << qint64(100000000) << "1.0亿";
        QTest::newRow("150000000") << qint64(150000000) << "1.5亿";
    }

    void formatCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(::formatCount(count), text);
    }

    void versionIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<int>("java");
        QTest::newRow("forge") << "1.20.1-forge-47.2.0" << "1.20.1" << true << "Forge" << 17;
        QTest::newRow("neoforge") << "1.21.1-neoforge-21.1.77" << "1.21.1" << true << "NeoForge" << 21;
        QTest::newRow("fabric") << "1.21.4-fabric-0.16.9" << "1.21.4" << true << "Fabric" << 21;
        QTest::newRow("quilt") << "1.19.2-quilt-0.20.0" << "1.19.2" << true << "Quilt" << 17;
        // The loader name needs a hyphen on both sides to count as a marker. This id starts with
        // the name, so it is returned whole, and with no leading game version it falls back to
        // Java 8.
        QTest::newRow("fabric installer id") << "fabric-loader-0.16.9-1.21.4" << "fabric-loader-0.16.9-1.21.4" << false
                                             << "" << 8;
        // A marker at index 0 still names the loader, but cutting there would leave an empty base,
        // so the id is kept whole.
        QTest::newRow("marker at start") << "-fabric-1.20" << "-fabric-1.20" << true << "Fabric" << 8;
        QTest::newRow("1.16.5") << "1.16.5" << "1.16.5" << false << "" << 8;
        QTest::newRow("1.17.1") << "1.17.1" << "1.17.1" << false << "" << 16;
        QTest::newRow("1.18") << "1.18" << "1.18" << false << "" << 17;
        // Within 1.20 the patch number decides: up to .4 needs 17, from .5 on 21.
        QTest::newRow("1.20.4") << "1.20.4" << "1.20.4" << false << "" << 17;
        QTest::newRow("1.20.5") << "1.20.5" << "1.20.5" << false << "" << 21;
        QTest::newRow("1.21") << "1.21" << "1.21" << false << "" << 21;
        // A first number such as 25 or 26 means a newer scheme and gives 21, even without a dot.
        // 2.0 and the snapshot id below do not qualify and get the fallback of 8.
        QTest::newRow("25.1") << "25.1" << "25.1" << false << "" << 21;
        QTest::newRow("bare 26") << "26" << "26" << false << "" << 21;
        QTest::newRow("snapshot") << "24w14a" << "24w14a" << false << "" << 8;
        QTest::newRow("2.0") << "2.0" << "2.0" << false << "" << 8;
        QTest::newRow("empty") << "" << "" << false << "" << 8;
        // The marker is not recognised in this case, yet the leading 1.20.1 is still read for the
        // Java version, giving 17.
        QTest::newRow("case matters") << "1.20.1-Forge-47" << "1.20.1-Forge-47" << false << "" << 17;
    }

    void versionIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, base);
        QFETCH(bool, marked);
        QFETCH(QString, loader);
        QFETCH(int, java);
        QCOMPARE(baseGameVersion(id), base);
        QCOMPARE(hasLoaderMarker(id), marked);
        QCOMPARE(loaderDisplayName(id), loader);
        QCOMPARE(requiredJavaMajor(id), java);
    }

    void classpathSeparatorFollowsThePlatform()
    {
        QCOMPARE(classpathSeparator(HostPlatform::forWindows()), QString(";"));
        QCOMPARE(classpathSeparator(HostPlatform::forLinux()), QString(":"));
        // Called without an argument, the function must use the platform the test runs on.
        QCOMPARE(classpathSeparator(), HostPlatform::current().classpathSeparator);
    }

    void modPickerGameVersions()
    {
        QStringList versions = ::modPickerGameVersions();
        QCOMPARE(versions.size(), 22);
        QCOMPARE(versions.first(), QString("26.4"));
        QCOMPARE(versions.at(8), QString("1.21.4"));
        QCOMPARE(versions.last(), QString("1.7.10"));
        // removeDuplicates() returns how many entries it removed, so 0 proves that all are
        // distinct. It edits the list, hence the non-const local copy.
        QCOMPARE(versions.removeDuplicates(), 0);
    }

    void sha1HexStreamsTheFile()
    {
        TempGameDir dir;
        // Larger than one read chunk, so the streaming loop is exercised.
        QByteArray content(600 * 1024, 'x');
        // The four extra bytes make the length 614404, so with chunks of whole kilobytes the last
        // read is a short one.
        content.append("tail");
        const QString path = dir.writeFile("big.bin", content);
        QCOMPARE(sha1Hex(path), QString(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex()));
        // An empty file has a real SHA-1, which keeps it distinct from the empty string returned
        // for a missing file or a folder.
        QCOMPARE(sha1Hex(dir.writeFile("empty.bin", QByteArray())), QString("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
        QCOMPARE(sha1Hex(dir.filePath("missing.bin")), QString());
        QCOMPARE(sha1Hex(dir.path()), QString());
    }

    void fileMatches_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("sha1");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("matches");
        const QString hello = "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d"; // sha1("hello")
        QTest::newRow("size and hash") << "a.txt" << hello << qint64(5) << true;
        QTest::newRow("hash ignores case") << "a.txt" << hello.toUpper() << qint64(5) << true;
        // An empty hash and a size of 0 each switch their check off, leaving only the demand that
        // a file exists.
        QTest::newRow("no checks") << "a.txt" << "" << qint64(0) << true;
        QTest::newRow("size -1 means unknown") << "a.txt" << hello << qint64(-1) << true;
        QTest::newRow("wrong size") << "a.txt" << hello << qint64(6) << false;
        QTest::newRow("wrong hash") << "a.txt" << QString(40, '0') << qint64(5) << false;
        QTest::newRow("missing file") << "nope.txt" << "" << qint64(0) << false;
        // With both checks off, a folder must still be refused.
        QTest::newRow("folder") << "sub" << "" << qint64(0) << false;
    }

    void fileMatches()
    {
        QFETCH(QString, relative);
        QFETCH(QString, sha1);
        QFETCH(qint64, size);
        QFETCH(bool, matches);
        TempGameDir dir;
        dir.writeFile("a.txt", "hello");
        // Writing a file inside sub is what makes sub exist as a folder for the last row.
        dir.writeFile("sub/inner.txt", "x");
        QCOMPARE(::fileMatches(dir.filePath(relative), sha1, size), matches);
    }

    void ensureDirMakesParents()
    {
        TempGameDir dir;
        const QString deep = dir.filePath("a/b/c");
        ensureDir(deep);
        QVERIFY(QFileInfo(deep).isDir());
        ensureDir(QString()); // nothing to do, nothing created in the working folder
    }
};

QTEST_GUILESS_MAIN(HelpersTest)
#include "tst_helpers.moc"
