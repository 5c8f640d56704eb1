#include "FakeJava.h"
#include "SlowMachine.h"

#include "app/Config.h"
#include "versions/JavaDetection.h"
#include "versions/VersionsPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

JavaRuntime runtimeOf(int major)
{
    JavaRuntime r;
    r.path = QStringLiteral("/jvm/%1/bin/java").arg(major);
    r.major = major;
    r.version = QString::number(major);
    return r;
}

QList<int> majorsOf(const QList<JavaRuntime>& runtimes)
{
    QList<int> majors;
    for (const JavaRuntime& r : runtimes)
        majors << r.major;
    return majors;
}

int linesIn(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

} // namespace

class JavaDetectionTest : public QObject
{
    Q_OBJECT

private slots:
    void probeReadsVersion_data();
    void probeReadsVersion();
    void probeSkipsWhatCannotRun();
    void probeWaitsForSlowJavaButNotForever();
    void machineJdkFoundOnce();
    void detectionSearchesEveryPlaceAndMergesDuplicates();
    void detectionCachesForAMinute();
    void emptyDetectionIsNeverCached();
    void settingsAndEnvironmentAreSearchedOnThePool();
    void chooseJavaPicksSmallestFittingMajor_data();
    void chooseJavaPicksSmallestFittingMajor();
    void folderScanFindsNestedRuntimes();
    void folderScanReportsMissingFolder();
    void folderScanStopsAtEntryLimit_data();
    void folderScanStopsAtEntryLimit();

private:
    QTemporaryDir m_dir;
};

void JavaDetectionTest::probeReadsVersion_data()
{
    QTest::addColumn<QByteArray>("stderrText");
    QTest::addColumn<QByteArray>("stdoutText");
    QTest::addColumn<int>("major");
    QTest::addColumn<QString>("version");

    QTest::newRow("java 8") << javaBanner("1.8.0_392") << QByteArray() << 8 << "1.8.0_392";
    QTest::newRow("java 7") << javaBanner("1.7.0_80") << QByteArray() << 7 << "1.7.0_80";
    QTest::newRow("java 17") << javaBanner("17.0.9") << QByteArray() << 17 << "17.0.9";
    QTest::newRow("bare 17") << javaBanner("17") << QByteArray() << 17 << "17";
    QTest::newRow("java 21") << javaBanner("21.0.2") << QByteArray() << 21 << "21.0.2";
    QTest::newRow("oracle style") << QByteArray("java version \"21\" 2023-09-19 LTS\n") << QByteArray() << 21 << "21";
    QTest::newRow("stdout only") << QByteArray() << javaBanner("17.0.9") << 17 << "17.0.9";
    QTest::newRow("stderr decides") << javaBanner("11.0.2") << javaBanner("21.0.1") << 11 << "11.0.2";
    QTest::newRow("options notice first")
        << QByteArray("Picked up JAVA_TOOL_OPTIONS: -Xmx1g\n" + javaBanner("17.0.9")) << QByteArray() << 17
        << "17.0.9";
    QTest::newRow("early access") << javaBanner("22-ea") << QByteArray() << 0 << "";
    QTest::newRow("early access, later number")
        << QByteArray("openjdk version \"22-ea\"\nbuilt from \"22.0.0\"\n") << QByteArray() << 22 << "22-ea";
    QTest::newRow("no version word") << QByteArray("\"16.0.1\"\n") << QByteArray() << 16 << "16";
    QTest::newRow("old numbering cut short") << javaBanner("1.") << QByteArray() << 0 << "";
    QTest::newRow("major zero") << javaBanner("0.9.1") << QByteArray() << 0 << "";
    QTest::newRow("garbage") << QByteArray("Segmentation fault\n") << QByteArray("hello\n") << 0 << "";
    QTest::newRow("silent") << QByteArray() << QByteArray() << 0 << "";
}

void JavaDetectionTest::probeReadsVersion()
{
    QFETCH(QByteArray, stderrText);
    QFETCH(QByteArray, stdoutText);
    QFETCH(int, major);
    QFETCH(QString, version);

    const QString java =
        writeFakeJava(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + "/bin/java"), stderrText, stdoutText);
    QVERIFY(!java.isEmpty());

    const JavaRuntime runtime = probeJava(java);
    QCOMPARE(runtime.major, major);
    QCOMPARE(runtime.version, version);
    QCOMPARE(runtime.path, major > 0 ? java : QString());
    QCOMPARE(runtime.isValid(), major > 0);
}

void JavaDetectionTest::probeSkipsWhatCannotRun()
{
    const QString java = writeFakeJava(m_dir.filePath("noexec/bin/java"), javaBanner("17.0.9"));
    QFile::setPermissions(java, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(!probeJava(java).isValid());
    QVERIFY(!probeJava(m_dir.filePath("missing/bin/java")).isValid());
    QVERIFY(!probeJava(m_dir.filePath("noexec")).isValid());
    QVERIFY(!probeJava(QString()).isValid());
}

void JavaDetectionTest::probeWaitsForSlowJavaButNotForever()
{
    const QString slow = writeFakeJava(m_dir.filePath("slow/bin/java"), javaBanner("17.0.9"), {}, "sleep 1");
    QCOMPARE(probeJava(slow).major, 17);

    // Prints a good banner but never ends: the 4 s limit gives it up.
    const QString hanging =
        writeFakeJava(m_dir.filePath("hanging/bin/java"), javaBanner("17.0.9"), {}, {}, "exec sleep 60");
    QVERIFY(!probeJava(hanging).isValid());
}

void JavaDetectionTest::machineJdkFoundOnce()
{
    // Debian's OpenJDK (scripts/setup) is reachable as /usr/bin/java, as
    // /usr/lib/jvm/java-17-openjdk-<arch> and through two more names there.
    const QString onPath = QStandardPaths::findExecutable("java");
    QVERIFY2(!onPath.isEmpty(), "no java on PATH: run scripts/setup");
    const QString identity = QFileInfo(onPath).canonicalFilePath();

    JavaSearchPlaces places;
    places.javaHome = QFileInfo(identity).absolutePath() + "/..";
    places.pathFolders = qEnvironmentVariable("PATH").split(':', Qt::SkipEmptyParts);
    places.installFolders = VersionsPlatform::javaInstallFolders();
    places.executableName = "java";

    JavaDetector detector;
    detector.setProbeTimeout(kSlowMachineProbeMs);
    const QList<JavaRuntime> found = detector.detect(places);
    QList<JavaRuntime> machineJdk;
    QStringList identities;
    for (const JavaRuntime& r : found) {
        identities << QFileInfo(r.path).canonicalFilePath();
        if (identities.last() == identity)
            machineJdk << r;
    }
    QCOMPARE(machineJdk.size(), 1);
    QCOMPARE(machineJdk.first().major, 17);
    QVERIFY2(machineJdk.first().version.startsWith("17"), qPrintable(machineJdk.first().version));
    identities.removeDuplicates();
    QCOMPARE(identities.size(), found.size());
}

void JavaDetectionTest::detectionSearchesEveryPlaceAndMergesDuplicates()
{
    const QString root = m_dir.filePath("places");
    const QString configured = writeFakeJava(root + "/custom/java-11", javaBanner("11.0.21"));
    writeFakeJava(root + "/home/bin/java", javaBanner("25"));
    writeFakeJava(root + "/path/java", javaBanner("23.0.1"));
    writeFakeJava(root + "/jvm/jdk8/bin/java", javaBanner("1.8.0_392"));
    writeFakeJava(root + "/jvm/vendor/jdk-17/bin/java", javaBanner("17.0.9"));
    writeFakeJava(root + "/jvm/.hidden/bin/java", javaBanner("19"));
    writeFakeJava(root + "/jvm/a/b/c/bin/java", javaBanner("20")); // three levels down: not searched
    writeFakeJava(root + "/runtime/java-21-jre/jdk-21.0.2-jre/bin/java", javaBanner("21.0.2"));
    writeFakeJava(root + "/jvm/broken/bin/java", javaBanner("22-ea"));
    QVERIFY(QFile::link(root + "/jvm/jdk8", root + "/jvm/default-java"));

    JavaSearchPlaces places;
    places.configuredJava = configured;
    places.javaHome = root + "/jvm/vendor/jdk-17"; // the same file as a folder entry
    places.pathFolders = QStringList{root + "/empty", root + "/path"};
    places.installFolders = QStringList{root + "/runtime", root + "/jvm", root + "/missing"};
    places.executableName = "java";

    JavaDetector detector;
    const QList<JavaRuntime> found = detector.detect(places);
    QCOMPARE(majorsOf(found), (QList<int>{23, 21, 17, 11, 8}));
    QCOMPARE(found.at(2).path, root + "/jvm/vendor/jdk-17/bin/java"); // JAVA_HOME's spelling came first
    QCOMPARE(found.at(3).path, configured);
    QCOMPARE(found.at(3).version, QString("11.0.21"));
}

void JavaDetectionTest::detectionCachesForAMinute()
{
    const QString root = m_dir.filePath("cache");
    const QString counter = root + "/runs";
    writeFakeJava(root + "/jvm/jdk17/bin/java", javaBanner("17.0.9"), {}, "echo run >> '" + counter.toLocal8Bit() + "'");

    JavaSearchPlaces places;
    places.installFolders = QStringList{root + "/jvm"};
    places.executableName = "java";

    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    JavaDetector detector;
    detector.setClock([&now] { return now; });

    QCOMPARE(majorsOf(detector.detect(places)), QList<int>{17});
    QCOMPARE(linesIn(counter), 1);
    now = now.addSecs(59);
    QCOMPARE(majorsOf(detector.detect(places)), QList<int>{17});
    QCOMPARE(linesIn(counter), 1);
    now = now.addSecs(1);
    QCOMPARE(majorsOf(detector.detect(places)), QList<int>{17});
    QCOMPARE(linesIn(counter), 2);

    detector.clearCache();
    detector.detect(places);
    QCOMPARE(linesIn(counter), 3);

    // A clock set back does not keep the list fresh.
    now = now.addSecs(-3600);
    detector.detect(places);
    QCOMPARE(linesIn(counter), 4);
}

void JavaDetectionTest::emptyDetectionIsNeverCached()
{
    const QString root = m_dir.filePath("nothing");
    const QString counter = root + "/runs";
    writeFakeJava(root + "/jvm/odd/bin/java", "no version here\n", {}, "echo run >> '" + counter.toLocal8Bit() + "'");

    JavaSearchPlaces places;
    places.installFolders = QStringList{root + "/jvm"};
    places.executableName = "java";
    JavaDetector detector;
    QVERIFY(detector.detect(places).isEmpty());
    QVERIFY(detector.detect(places).isEmpty());
    QCOMPARE(linesIn(counter), 2);
}

void JavaDetectionTest::settingsAndEnvironmentAreSearchedOnThePool()
{
    const QString root = m_dir.filePath("settings");
    const QString configured = writeFakeJava(root + "/custom/java", javaBanner("11.0.21"));
    const QString managed = writeFakeJava(root + "/gd/runtime/java-21-jre/jdk-21.0.2-jre/bin/java", javaBanner("21.0.2"));
    writeFakeJava(root + "/home/bin/java", javaBanner("1.8.0_392"));
    Config::instance().gameDir = root + "/gd";
    Config::instance().javaPath = configured;
    const QByteArray oldHome = qgetenv("JAVA_HOME");
    qputenv("JAVA_HOME", QFile::encodeName(root + "/home"));
    sharedJavaDetector().setProbeTimeout(kSlowMachineProbeMs);
    clearDetectedJavaCache();

    QFutureWatcher<QList<JavaRuntime>> detection;
    QSignalSpy detected(&detection, &QFutureWatcherBase::finished);
    detection.setFuture(detectJavasAsync());
    QVERIFY(detected.wait(60000));
    const QList<int> majors = majorsOf(detection.result());
    for (int expected : {21, 17, 11, 8})
        QVERIFY2(majors.contains(expected), qPrintable(QString::number(expected)));

    // Fresh cache: a changed setting is seen only after the cache is cleared.
    Config::instance().javaPath = writeFakeJava(root + "/custom2/java", javaBanner("15.0.2"));
    QVERIFY(!majorsOf(detectJavas()).contains(15));
    clearDetectedJavaCache();
    QVERIFY(majorsOf(detectJavas()).contains(15));

    QFutureWatcher<JavaRuntime> choice;
    QSignalSpy chosen(&choice, &QFutureWatcherBase::finished);
    choice.setFuture(findJavaAsync(21));
    QVERIFY(chosen.wait(60000));
    QCOMPARE(choice.result().path, managed);
    QCOMPARE(findJava(21).path, managed);

    qputenv("JAVA_HOME", oldHome);
    Config::instance().javaPath.clear();
    clearDetectedJavaCache();
}

void JavaDetectionTest::chooseJavaPicksSmallestFittingMajor_data()
{
    QTest::addColumn<QList<int>>("available");
    QTest::addColumn<int>("required");
    QTest::addColumn<int>("chosen");

    QTest::newRow("exact") << QList<int>{21, 17, 8} << 17 << 17;
    QTest::newRow("next higher") << QList<int>{21, 17, 8} << 18 << 21;
    QTest::newRow("highest needed") << QList<int>{25, 21} << 21 << 21;
    QTest::newRow("too old") << QList<int>{8} << 17 << 0;
    QTest::newRow("none at all") << QList<int>{} << 8 << 0;
    QTest::newRow("any: smallest") << QList<int>{21, 17, 8} << 0 << 8;
    QTest::newRow("negative: smallest") << QList<int>{21, 11} << -1 << 11;
}

void JavaDetectionTest::chooseJavaPicksSmallestFittingMajor()
{
    QFETCH(QList<int>, available);
    QFETCH(int, required);
    QFETCH(int, chosen);
    QList<JavaRuntime> runtimes;
    for (int major : available)
        runtimes << runtimeOf(major);
    const JavaRuntime result = chooseJava(runtimes, required);
    QCOMPARE(result.major, chosen);
    QCOMPARE(result.isValid(), chosen > 0);
    if (chosen > 0)
        QCOMPARE(result.path, runtimeOf(chosen).path);
}

void JavaDetectionTest::folderScanFindsNestedRuntimes()
{
    const QString root = m_dir.filePath("scan");
    const QString jdk17 = writeFakeJava(root + "/a/jdk-17/bin/java", javaBanner("17.0.9"));
    const QString jre8 = writeFakeJava(root + "/b/jre/bin/java", javaBanner("1.8.0_392"));
    const QString upper = writeFakeJava(root + "/c/bin/JAVA", javaBanner("21.0.2"));
    writeFakeJava(root + "/d/bin/java", javaBanner("22-ea"));
    writeFakeJava(root + "/e/bin/javac", javaBanner("11.0.1"));

    QString error = "stale";
    const QList<JavaRuntime> found = scanJavaFolder(root, 4000, &error);
    QCOMPARE(error, QString());
    QCOMPARE(majorsOf(found), (QList<int>{21, 17, 8}));
    QCOMPARE(found.at(0).path, upper);
    QCOMPARE(found.at(1).path, jdk17);
    QCOMPARE(found.at(2).path, jre8);
    QCOMPARE(scanJavaFolder(root, 4000, nullptr).size(), 3);
}

void JavaDetectionTest::folderScanReportsMissingFolder()
{
    QString error;
    QVERIFY(scanJavaFolder(m_dir.filePath("no-such-folder"), 4000, &error).isEmpty());
    QCOMPARE(error, QString("目录不存在"));
}

void JavaDetectionTest::folderScanStopsAtEntryLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("error");
    QTest::newRow("small limit raised to 500") << 100 << "文件夹内文件过多（>500），请选择更精确的 Java 安装目录";
    QTest::newRow("limit 500") << 500 << "文件夹内文件过多（>500），请选择更精确的 Java 安装目录";
    QTest::newRow("room enough") << 1000 << "";
}

void JavaDetectionTest::folderScanStopsAtEntryLimit()
{
    QFETCH(int, limit);
    QFETCH(QString, error);

    // The runtime is met in the first folder, before the walk enters the junk.
    const QString root = m_dir.filePath("crowded");
    if (!QFileInfo::exists(root)) {
        writeFakeJava(root + "/java", javaBanner("17.0.9"));
        QDir().mkpath(root + "/junk");
        for (int i = 0; i < 600; ++i) {
            QFile file(root + QStringLiteral("/junk/file-%1.txt").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    QString actual = "stale";
    const QList<JavaRuntime> found = scanJavaFolder(root, limit, &actual);
    QCOMPARE(actual, error);
    QCOMPARE(majorsOf(found), QList<int>{17});
}

QTEST_GUILESS_MAIN(JavaDetectionTest)
#include "tst_javadetection.moc"
