// VarnLauncher-Setup itself, copied into temporary folders beside the built
// launcher and run as a process: its exit code, its report's bytes and the
// verdict it writes to standard error.
#include "SelfCheckFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

// The tests use this name both to predict the path printed in the verdict and, in
// unwritableReportKeepsTheVerdict(), to block that path with a folder.
const QString kReport = QStringLiteral("启动诊断.txt");
const QByteArray kBom = "\xEF\xBB\xBF";

// The outcome of one process. exitCode stays -1 if the program fails to start, crashes or runs
// past the time limit, so it matches neither 0 nor 1, the codes the tests expect.
struct Run
{
    int exitCode = -1;
    QString standardError;
};

// Streamed: the launcher is large.
QByteArray sha256OfFile(const QString& path)
{
    // addData() needs an open device, hence the order of the two conditions; if either fails, the
    // result is empty. toHex() gives lower-case digits, which matters because the "upper-case
    // hash" row expects capitals to count as damage.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

// The manifest line of a test file whose content is its own name.
QByteArray listed(const QByteArray& name)
{
    return SelfCheckFolder::manifestLine(SelfCheckFolder::sha256Hex(name), name);
}

} // namespace

// Each test makes its own SelfCheckFolder, fills it through install() and the folder's write
// methods, calls run(), and then compares the report and the verdict. The report can be read only
// after run(), and no state passes from one test to the next.
class SelfCheckProgramTest : public QObject
{
    Q_OBJECT

private:
    // The check program copied into the folder, the launcher beside it.
    static bool install(const SelfCheckFolder& folder, bool withLauncher = true)
    {
        // QFile::copy() refuses to overwrite, so install() works once per folder. It also carries
        // over the permissions, which keeps the copy executable. The launcher is only linked, so
        // its bytes are not duplicated.
        return QFile::copy(QStringLiteral(SELFCHECK_PATH), folder.filePath(QStringLiteral("VarnLauncher-Setup"))) &&
               (!withLauncher ||
                QFile::link(QStringLiteral(LAUNCHER_PATH), folder.filePath(QStringLiteral("VarnLauncher"))));
    }
    static Run run(const SelfCheckFolder& folder)
    {
        QProcess process;
        // No working directory is set, so the program inherits that of the test. The folder it
        // reports on must therefore come from somewhere other than the current directory.
        process.start(folder.filePath(QStringLiteral("VarnLauncher-Setup")), QStringList());
        Run result;
        // The limit is two minutes, in milliseconds. exitStatus() is checked because an exit code
        // means nothing after a crash. On a timeout, the QProcess destructor kills the program as
        // this function returns.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = process.exitCode();
        // QProcess has buffered the output while waiting, so it can be read after the exit.
        // fromUtf8() turns broken sequences into U+FFFD, which longNamesAreShortened() looks for.
        result.standardError = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    // The whole verdict with its closing line end, for exact comparison; verdictStart() serves the
    // tests that check only how it begins.
    static QString verdictText(const QString& text) { return verdictStart(text) + '\n'; }
    static QString verdictStart(const QString& text) { return QStringLiteral("Varn Launcher 自检\n") + text; }
    static QString passText(const SelfCheckFolder& folder, int libraries)
    {
        // The path is resolved from the folder and not from the report, since canonicalFilePath()
        // returns an empty string for a file that does not exist. Resolving is needed where the
        // temporary folder is reached through a symbolic link.
        return verdictText(
            QStringLiteral("自检通过：%1 个运行库全部加载正常。\n\n如果程序仍然打不开，说明问题不在依赖文件上，\n"
                           "请把下面这个文件发给我：\n%2")
                .arg(libraries)
                .arg(QFileInfo(folder.path()).canonicalFilePath() + '/' + kReport));
    }
    // The lines after the system, mode and folder lines, up to the first library line.
    static QStringList manifestLines(const SelfCheckFolder& folder)
    {
        // Lines are dropped from the end only, so a "[正常]" line ahead of a manifest line stays and
        // fails the comparison. So does a library that did not load. For example, three heading
        // lines, one manifest line and two loaded libraries leave one line.
        QStringList lines = folder.reportLines().mid(3);
        while (!lines.isEmpty() && lines.constLast().startsWith(QStringLiteral("[正常] ")))
            lines.removeLast();
        return lines;
    }
    static int loadedLibraries(const SelfCheckFolder& folder)
    {
        // The count comes from the report itself, so passText() checks that the verdict agrees
        // with the report without fixing how many libraries the launcher needs.
        return folder.reportLines().filter(QRegularExpression(QStringLiteral("^\\[正常\\] "))).size();
    }

private slots:
    void manifest_data()
    {
        QTest::addColumn<QStringList>("files"); // each holding its own name
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QStringList>("reportLines");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("damageShown"); // the count and names in the verdict; empty: the pass text

        const QString allMatch = QStringLiteral("清单校验：全部文件与 SHA256 一致");
        const QString nothingListed = QStringLiteral("清单校验：清单里没有可校验的条目");
        // The first number counts intact files too: in the row "four missing", five are examined
        // and four are bad, while the intact one gets no line of its own.
        const auto summary = [](int examined, int bad) {
            return QStringLiteral("—— 清单校验：%1 个文件中 %2 个损坏/缺失，包在解压或传输环节被破坏 ——")
                .arg(examined)
                .arg(bad);
        };
        const auto missing = [](const QString& name) {
            return QStringLiteral("[缺失] %1（包内清单里有，但磁盘上没有）").arg(name);
        };
        const auto damaged = [](const QString& name) {
            return QStringLiteral("[损坏] %1（SHA256 不符，文件被截断或篡改）").arg(name);
        };
        // The text runs on into the start of the next paragraph, "这不是", so a match also proves
        // that the list of names ends where expected. A fourth name after the first three would
        // break it.
        const auto shown = [](int bad, const QString& names) {
            return QStringLiteral("（%1 个与包内清单不符），这就是打不开的原因。\n\n损坏的文件（前几个）：\n%2\n这不是")
                .arg(bad)
                .arg(names);
        };

        // 64 digits and two separator characters make 66 bytes before the line end, which leaves
        // nothing for a name. The next row adds one byte, and its line counts.
        QTest::newRow("66-byte line skipped") << QStringList() << QByteArray(64, '0') + " *\n"
                                              << QStringList{nothingListed} << 0 << QString();
        QTest::newRow("67 bytes name a one-byte file")
            << QStringList{"a"} << listed("a") << QStringList{allMatch} << 0 << QString();
        QTest::newRow("upper-case hash") << QStringList{"a"}
                                         << SelfCheckFolder::manifestLine(SelfCheckFolder::sha256Hex("a").toUpper(),
                                                                          "a")
                                         << QStringList{damaged("a"), summary(1, 1)} << 1 << shown(1, "a（损坏）\n");
        QTest::newRow("CR LF line ends") << QStringList{"a", "bb"}
                                         << listed("a").replace("\n", "\r\n") + listed("bb").replace("\n", "\r\n")
                                         << QStringList{allMatch} << 0 << QString();
        // Only one CR is taken as part of the line end. The other stays in the name, so "a\r" is
        // missing although "a" exists.
        QTest::newRow("two trailing CRs")
            << QStringList{"a"} << listed("a").replace("\n", "\r\r\n") << QStringList{missing("a\r"), summary(1, 1)}
            << 1 << shown(1, "a\r（缺失）\n");
        QTest::newRow("slash into a subfolder")
            << QStringList{"sub/dir/c"} << listed("sub/dir/c") << QStringList{allMatch} << 0 << QString();
        // The report lists all four missing files, but the verdict names only the first three
        // while still giving the count as 4.
        QTest::newRow("four missing") << QStringList{"kept"}
                                      << listed("m1") + listed("kept") + listed("m2") + listed("m3") + listed("m4")
                                      << QStringList{missing("m1"), missing("m2"), missing("m3"), missing("m4"),
                                                     summary(5, 4)}
                                      << 1 << shown(4, "m1（缺失）\nm2（缺失）\nm3（缺失）\n");
        // The file "a" exists, but its manifest hash is that of "other". Both kinds of damage
        // appear in manifest order and are counted together.
        QTest::newRow("damaged and missing")
            << QStringList{"a"}
            << SelfCheckFolder::manifestLine(SelfCheckFolder::sha256Hex("other"), "a") + listed("gone")
            << QStringList{damaged("a"), missing("gone"), summary(2, 2)} << 1 << shown(2, "a（损坏）\ngone（缺失）\n");
        // Writing "d/x" makes "d" a folder. Something by that name is on the disk, so the entry
        // counts as damaged and not as missing.
        QTest::newRow("folder in place of a file")
            << QStringList{"d/x"} << listed("d") << QStringList{damaged("d"), summary(1, 1)} << 1
            << shown(1, "d（损坏）\n");
        // Relative climbs and absolute paths are left out of the count altogether: the result is
        // the same as for an empty manifest, with exit code 0.
        QTest::newRow("names outside the folder") << QStringList() << listed("../outside") + listed("/etc/hostname")
                                                  << QStringList{nothingListed} << 0 << QString();
        QTest::newRow("empty manifest") << QStringList() << QByteArray() << QStringList{nothingListed} << 0
                                        << QString();
    }
    void manifest()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, manifest);
        QFETCH(QStringList, reportLines);
        QFETCH(int, exitCode);
        QFETCH(QString, damageShown);
        SelfCheckFolder folder;
        QVERIFY(install(folder));
        for (const QString& name : files)
            QVERIFY(folder.write(name, name.toUtf8()));
        QVERIFY(folder.writeManifest(manifest));

        const Run result = run(folder);
        // The exit code is compared first, so a run that failed or timed out shows up as -1 before
        // the report is read.
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(manifestLines(folder), reportLines);
        if (damageShown.isEmpty()) {
            QCOMPARE(result.standardError, passText(folder, loadedLibraries(folder)));
        } else {
            QVERIFY2(result.standardError.startsWith(verdictStart(QStringLiteral("目录里的文件被损坏了"))),
                     qPrintable(result.standardError));
            QVERIFY2(result.standardError.contains(damageShown), qPrintable(result.standardError));
        }
    }

    void longNamesAreShortened()
    {
        SelfCheckFolder folder;
        QVERIFY(install(folder));
        // The name takes 9000 bytes. A cut at a fixed byte count could split a character: byte
        // 100, for instance, falls one byte into the 34th.
        const QString name = QString(3000, QChar(0x540D)); // 名, three bytes each in UTF-8
        QVERIFY(folder.writeManifest(listed(name.toUtf8())));

        const Run result = run(folder);
        QCOMPARE(result.exitCode, 1);
        // value(0) gives an empty string when there is no line, so the check below fails with a
        // message instead of reading past the list.
        const QString line = manifestLines(folder).value(0);
        QVERIFY2(line.startsWith(QStringLiteral("[缺失] 名名")) && line.contains(QStringLiteral("…")) &&
                     line.endsWith(QStringLiteral("名名（包内清单里有，但磁盘上没有）")),
                 qPrintable(line));
        QVERIFY(line.size() < 200);
        QVERIFY(!folder.reportBytes().contains("\xEF\xBF\xBD")); // no character cut in half
        QVERIFY(result.standardError.size() < 500);
        QVERIFY(!result.standardError.contains(QChar::ReplacementCharacter));
    }

    void withoutManifestAllLibrariesLoad()
    {
        SelfCheckFolder folder;
        QVERIFY(install(folder));
        const Run result = run(folder);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(manifestLines(folder), QStringList()); // no manifest, no manifest line
        const QStringList lines = folder.reportLines();
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("系统: ")) &&
                     lines.value(0).contains(QStringLiteral("处理器架构 ")),
                 qPrintable(lines.value(0)));
        QCOMPARE(lines.value(1), QStringLiteral("模式: 目录自检（VarnCheck）"));
        QCOMPARE(lines.value(2), QStringLiteral("目录: ") + QFileInfo(folder.path()).canonicalFilePath());
        // The launcher's own needs, resolved by the system, and the platform plug-in it will load.
        QVERIFY(lines.contains(QStringLiteral("[正常] libQt5Core.so.5")));
        // The contains() check above returns from the test if it fails, so the list has at least
        // one line when constLast() is called.
        QVERIFY2(lines.constLast().endsWith(QStringLiteral("/platforms/libqoffscreen.so")),
                 qPrintable(lines.constLast()));
        QCOMPARE(result.standardError, passText(folder, loadedLibraries(folder)));
    }

    void launcherMissing()
    {
        SelfCheckFolder folder;
        QVERIFY(install(folder, false));
        const Run result = run(folder);
        QCOMPARE(result.exitCode, 1);
        // Everything after the heading is compared, not just manifestLines(), so a library line
        // written despite the missing launcher would fail here.
        QCOMPARE(folder.reportLines().mid(3), QStringList{QStringLiteral("[缺失] VarnLauncher")});
        QCOMPARE(result.standardError,
                 verdictText(QStringLiteral("发现 1 个运行库加载失败：\n\nVarnLauncher（文件缺失）\n\n完整结果在：\n%1")
                                 .arg(QFileInfo(folder.path()).canonicalFilePath() + '/' + kReport)));
    }

    // Each run starts its report afresh: one byte-order mark, CR LF everywhere.
    void reportIsRewritten()
    {
        SelfCheckFolder folder;
        QVERIFY(install(folder));
        QVERIFY(folder.write(kReport, kBom + "stale line\r\n"));
        QVERIFY(folder.writeManifest(listed("a")));
        QVERIFY(folder.write(QStringLiteral("a"), "a"));
        QCOMPARE(run(folder).exitCode, 0);
        // The second run must reproduce these bytes exactly, so the report may hold nothing that
        // changes between runs, such as a time.
        const QByteArray first = folder.reportBytes();
        QCOMPARE(run(folder).exitCode, 0);
        const QByteArray bytes = folder.reportBytes();

        QCOMPARE(bytes, first);
        QVERIFY(bytes.startsWith(kBom));
        QCOMPARE(bytes.count(kBom), 1);
        QVERIFY(!bytes.contains("stale"));
        QVERIFY(bytes.endsWith("\r\n"));
        // Equal counts mean that no LF stands without a CR before it.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    }

    void unwritableReportKeepsTheVerdict()
    {
        SelfCheckFolder folder;
        QVERIFY(install(folder));
        // Opening a folder for writing fails, which leaves standard error and the exit code as the
        // only ways to pass on the result.
        QVERIFY(QDir(folder.path()).mkdir(kReport)); // a folder where the report would go
        QVERIFY(folder.writeManifest(listed("gone")));
        const Run result = run(folder);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(
            result.standardError.startsWith(verdictStart(QStringLiteral("目录里的文件被损坏了（1 个与包内清单不符）"))),
            qPrintable(result.standardError));
        QVERIFY(QFileInfo(folder.filePath(kReport)).isDir());
    }

    // As shipped: both programs listed in an intact manifest.
    void intactFolderPasses()
    {
        SelfCheckFolder folder;
        QVERIFY(install(folder));
        QByteArray manifest;
        // VarnLauncher is a link here, and opening it reads the target, so the hash is that of the
        // real launcher.
        for (const QString& program : {QStringLiteral("VarnLauncher"), QStringLiteral("VarnLauncher-Setup")})
            manifest += SelfCheckFolder::manifestLine(sha256OfFile(folder.filePath(program)), program.toUtf8());
        QVERIFY(folder.writeManifest(manifest));
        const Run result = run(folder);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(manifestLines(folder), QStringList{QStringLiteral("清单校验：全部文件与 SHA256 一致")});
        QCOMPARE(result.standardError, passText(folder, loadedLibraries(folder)));
    }
};

// The guiless main creates a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(SelfCheckProgramTest)
#include "tst_selfcheckprogram.moc"
