// The check's parts in this process: SHA-256 over files read in blocks, the
// library outcomes over tiny libraries built for the test, the failure count
// and list, and a damaged library that must never be loaded.
#include "SelfCheckFolder.h"

#include "selfcheck/LibraryCheck.h"
#include "selfcheck/Manifest.h"
#include "selfcheck/SelfCheck.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

using selfcheck::RuntimeLibrary;

namespace {

// The rows of libraryOutcome_data spell this name out in their expected lines, so the two have to
// change together.
const QString kLibrary = QStringLiteral("lib.so");

// toStdString() encodes as UTF-8 whatever the locale, which matters for the Chinese name of the
// report file.
std::string local(const QString& text)
{
    return text.toStdString();
}

// An unreadable file and an empty one both give an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of a library with one byte of its ELF header changed.
QByteArray patched(const char* library, int offset, char value)
{
    QByteArray bytes = fileBytes(QString::fromLocal8Bit(library));
    // offset must lie inside the file. The rows use 4, the byte for the word size, and 18, where
    // the processor field starts; the rest of the library stays as it was.
    bytes[offset] = value;
    return bytes;
}

} // namespace

// Each test works in a SelfCheckFolder of its own, made anew for every row, so no library or
// report carries over to the next. The expected report lines and verdicts are written out in full,
// so a change of wording in the check has to be made here too.
class SelfCheckCoreTest : public QObject
{
    Q_OBJECT

private:
    // The first field is the name the report shows, the second the path that is loaded. That is
    // why the expected lines say lib.so and not the temporary folder's full path.
    RuntimeLibrary libraryIn(const SelfCheckFolder& folder, const QString& name)
    {
        return {local(name), local(folder.filePath(name))};
    }

private slots:
    void sha256OfFile_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        // An empty file is a valid input with a digest of its own, not a failure.
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        // 448 bits are 56 bytes. SHA-256 adds at least one padding byte and an 8-byte length, 65
        // bytes in all, so this message just spills into a second 64-byte block.
        QTest::newRow("448 bits") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                  << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::newRow("one million a") // spans many read blocks
            << QByteArray(1000000, 'a')
            << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
    void sha256OfFile()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        SelfCheckFolder folder;
        QVERIFY(folder.write(QStringLiteral("message"), message));
        std::string hex;
        QVERIFY(selfcheck::sha256OfFile(local(folder.filePath(QStringLiteral("message"))), &hex));
        QCOMPARE(QByteArray::fromStdString(hex), digest);
        // A file that cannot be opened is reported through the return value; what hex holds
        // afterwards is not checked.
        QVERIFY(!selfcheck::sha256OfFile(local(folder.filePath(QStringLiteral("absent"))), &hex));
    }

    void libraryOutcome_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // what lib.so holds; empty: no file at all
        QTest::addColumn<QString>("reportLine");
        QTest::addColumn<QString>("failureList");
        // Shared by the four rows whose file exists but is no loadable image: however the bytes
        // are wrong, the report gives the same code, 193, which is 0xC1.
        const QString bad = QStringLiteral("[失败] lib.so  错误码 193 (0x000000C1) 映像格式无效（与 0xc000007b 同类）");
        const QString badListed = QStringLiteral("lib.so（错误码 193）\n");
        QTest::newRow("loads") << fileBytes(QStringLiteral(PLAIN_LIBRARY)) << QStringLiteral("[正常] lib.so")
                               << QString();
        QTest::newRow("garbage bytes") << QByteArray(4096, 'x') << bad << badListed;
        // The literal is in two pieces because E is a hexadecimal digit: in "\x7fELF" the escape
        // would swallow it. The file has the right first four bytes and then ends, so a look at
        // the magic alone would not be enough.
        QTest::newRow("too short") << QByteArray("\x7f"
                                                 "ELF")
                                   << bad << badListed;
        QTest::newRow("other processor") << patched(PLAIN_LIBRARY, 18, char(183)) << bad << badListed;
        QTest::newRow("other word size") << patched(PLAIN_LIBRARY, 4, 1) << bad << badListed;
        // The file itself is present and well formed, so it must be told apart from the missing
        // row below: this one is a failure with a code, that one has none.
        QTest::newRow("missing dependency")
            << fileBytes(QStringLiteral(NEEDS_DEPENDENCY_LIBRARY))
            << QStringLiteral("[失败] lib.so  错误码 126 (0x0000007E) 找不到它依赖的 DLL")
            << QStringLiteral("lib.so（错误码 126）\n");
        QTest::newRow("undefined symbol") << fileBytes(QStringLiteral(UNDEFINED_SYMBOL_LIBRARY))
                                          << QStringLiteral("[失败] lib.so  错误码 127 (0x0000007F) 找不到导出函数")
                                          << QStringLiteral("lib.so（错误码 127）\n");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("[缺失] lib.so")
                                 << QStringLiteral("lib.so（文件缺失）\n");
    }
    void libraryOutcome()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reportLine);
        QFETCH(QString, failureList);
        SelfCheckFolder folder;
        // Empty bytes mean that no file is written at all, which is how the missing row gets its
        // case.
        if (!bytes.isEmpty())
            QVERIFY(folder.write(kLibrary, bytes));
        const auto found = selfcheck::checkLibraries({libraryIn(folder, kLibrary)},
                                                     local(folder.filePath(QStringLiteral("启动诊断.txt"))), {});
        // The whole report is compared. checkLibraries writes only the library lines, without the
        // three opening lines that runSelfCheck puts before them.
        QCOMPARE(folder.reportLines(), QStringList{reportLine});
        QCOMPARE(found.failures, failureList.isEmpty() ? 0 : 1);
        QCOMPARE(QString::fromStdString(found.failureList), failureList);
    }

    // Cases that are not one file's bytes: what the system loader searches for, a folder, no permission.
    void libraryOutcomeOfPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reportLine");
        // The name has no slash, so it is left to the system loader's search and not looked for in
        // the temporary folder.
        QTest::newRow("system library by name") << "libz.so.1"
                                                << "[正常] libz.so.1";
        QTest::newRow("library found nowhere") << "libvarn-nowhere.so.9"
                                               << "[缺失] libvarn-nowhere.so.9";
        // Something exists at this path, but it is not a file, and it counts as missing instead of
        // as a bad image.
        QTest::newRow("folder in its place") << "folder/lib.so"
                                             << "[缺失] folder/lib.so";
        QTest::newRow("unreadable") << "locked/lib.so"
                                    << "[失败] locked/lib.so  错误码 5 (0x00000005) 拒绝访问（杀软/权限）";
    }
    void libraryOutcomeOfPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, reportLine);
        SelfCheckFolder folder;
        // By default the name doubles as the path, which suits the two rows that rely on the
        // loader's search. The folder/ and locked/ rows replace it with a path inside the
        // temporary folder.
        RuntimeLibrary library{local(name), local(name)};
        if (name.startsWith(QLatin1String("folder/"))) {
            // mkpath gets the full path, so lib.so itself becomes a folder, not just its parent.
            QVERIFY(QDir().mkpath(folder.filePath(name)));
            library = libraryIn(folder, name);
        } else if (name.startsWith(QLatin1String("locked/"))) {
            // Permission bits do not stop root, so the library would load and the row would fail.
            // The skip covers this row only.
            if (geteuid() == 0)
                QSKIP("root reads any file");
            QVERIFY(folder.write(name, fileBytes(QStringLiteral(PLAIN_LIBRARY))));
            // The content is a good library and the file stays in place; only the right to read it
            // is gone. So the result has to be access denied, neither missing nor a bad image.
            QVERIFY(QFile::setPermissions(folder.filePath(name), QFileDevice::WriteOwner));
            library = libraryIn(folder, name);
        }
        selfcheck::checkLibraries({library}, local(folder.filePath(QStringLiteral("启动诊断.txt"))), {});
        QCOMPARE(folder.reportLines(), QStringList{reportLine});
    }

    // Every library is tried in order; the verdict counts them all and names the first three.
    void failuresCounted_data()
    {
        // present lists the files that are written, libraries those that are checked; a name found
        // only in the second is a missing library. In the verdict, %1 stands for the report's
        // path.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("libraries");
        QTest::addColumn<QStringList>("libraryLines");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("all load")
            << QStringList{"a.so", "b.so"} << QStringList{"a.so", "b.so"} << QStringList{"[正常] a.so", "[正常] b.so"}
            << 0
            << "自检通过：2 个运行库全部加载正常。\n\n如果程序仍然打不开，说明问题不在依赖文件上，\n"
               "请把下面这个文件发给我：\n%1";
        QTest::newRow("only the last missing")
            << QStringList{"a.so", "b.so"} << QStringList{"a.so", "b.so", "plugin.so"}
            << QStringList{"[正常] a.so", "[正常] b.so", "[缺失] plugin.so"} << 1
            << "发现 1 个运行库加载失败：\n\nplugin.so（文件缺失）\n\n完整结果在：\n%1";
        // Four of five are missing, and b.so loads between them, which shows that a failure does
        // not end the run. The verdict counts four but names a, c and d; e.so appears only in the
        // report.
        QTest::newRow("four missing")
            << QStringList{"b.so"} << QStringList{"a.so", "b.so", "c.so", "d.so", "e.so"}
            << QStringList{"[缺失] a.so", "[正常] b.so", "[缺失] c.so", "[缺失] d.so", "[缺失] e.so"} << 1
            << "发现 4 个运行库加载失败：\n\na.so（文件缺失）\nc.so（文件缺失）\nd.so（文件缺失）\n\n完整结果在：\n%1";
    }
    void failuresCounted()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, libraries);
        QFETCH(QStringList, libraryLines);
        QFETCH(int, exitCode);
        QFETCH(QString, verdict);
        SelfCheckFolder folder;
        for (const QString& name : present)
            QVERIFY(folder.write(name, fileBytes(QStringLiteral(PLAIN_LIBRARY))));
        std::vector<RuntimeLibrary> list;
        for (const QString& name : libraries)
            list.push_back(libraryIn(folder, name));

        const selfcheck::Verdict result = selfcheck::runSelfCheck(local(folder.path()), list);
        QCOMPARE(result.exitCode, exitCode);
        // The error flag has to agree with the exit code: set for 1, clear for 0.
        QCOMPARE(result.error, exitCode != 0);
        QCOMPARE(QString::fromStdString(result.text), verdict.arg(folder.filePath(QStringLiteral("启动诊断.txt"))));
        QCOMPARE(folder.reportLines().mid(3), libraryLines); // after the system, mode and folder lines
    }

    // Loading runs a library's code, so one the manifest found damaged is never loaded.
    void damagedLibraryIsNotLoaded_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("intact") << false;
        QTest::newRow("damaged") << true;
    }
    void damagedLibraryIsNotLoaded()
    {
        QFETCH(bool, damaged);
        SelfCheckFolder folder;
        const QByteArray library = fileBytes(QStringLiteral(PLAIN_LIBRARY));
        QVERIFY(folder.write(QStringLiteral("libs/plain.so"), library));
        // The damaged case changes the listed hash, not the file: the manifest gets the digest of
        // the library with one more byte. The file on disk could still be loaded, so if it is not,
        // the check must have held it back.
        const QByteArray listed = SelfCheckFolder::sha256Hex(damaged ? library + '!' : library);
        QVERIFY(folder.writeManifest(SelfCheckFolder::manifestLine(listed, "libs/plain.so")));
        const QString marker = folder.filePath(QStringLiteral("loaded"));
        // Set before the check because the plain library is expected to create this file when its
        // code runs.
        qputenv("VARN_SELFCHECK_MARKER", QFile::encodeName(marker));

        const selfcheck::Verdict result =
            selfcheck::runSelfCheck(local(folder.path()), {libraryIn(folder, QStringLiteral("libs/plain.so"))});
        // Cleared before the comparisons, since a failed one returns at once and would leave the
        // variable set for later tests.
        qunsetenv("VARN_SELFCHECK_MARKER");

        // Judges by the effect of loading, not by what the report claims: the marker exists
        // exactly when the library's code ran.
        QCOMPARE(QFile::exists(marker), !damaged);
        // Only the last line is compared, as the lines before it cover more than this library.
        QCOMPARE(folder.reportLines().constLast(),
                 damaged ? QStringLiteral("[失败] libs/plain.so  SHA256 与清单不符，未加载")
                         : QStringLiteral("[正常] libs/plain.so"));
        QCOMPARE(result.exitCode, damaged ? 1 : 0);
        // The damaged file is the verdict; the library failure it caused is only in the report.
        QCOMPARE(QString::fromStdString(result.text)
                     .startsWith(QStringLiteral("目录里的文件被损坏了（1 个与包内清单不符）")),
                 damaged);
    }
};

// No display is needed, as the tests use only files and libraries.
QTEST_GUILESS_MAIN(SelfCheckCoreTest)
#include "tst_selfcheckcore.moc"
