#include "launch/CrashAnalysis.h"

#include "TempGameDir.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kOomAdvice = QStringLiteral("内存不足：把「最大内存」调到 4096–8192 MB，并检查是否有内存泄漏的模组");
const QString kJavaAdvice =
    QStringLiteral("Java 版本低于游戏要求：到「设置 → Java 运行环境」下载对应大版本，或让启动器自动选择");
const QString kDependencyAdvice = QStringLiteral("模组依赖不满足：缺少前置或版本不匹配，按报告里的依赖列表补齐");
const QString kDuplicateAdvice = QStringLiteral("mods 目录里同一个模组存在多个版本：删掉旧的那个再启动");
const QString kMixinAdvice = QStringLiteral("模组与当前游戏版本不匹配：禁用最近安装的模组，逐个排查");
const QString kGraphicsAdvice = QStringLiteral("图形初始化失败：更新显卡驱动，或在「设置 → 图形后端」里换一个后端");
const QString kAccessAdvice = QStringLiteral("文件被占用或没有写权限：关闭杀毒软件的实时扫描，或换一个游戏目录");
const QStringList kGenericAdvice = {QStringLiteral("查看报告里第一段 Caused by 的堆栈，通常是出错的那一行模组/库"),
                                    QStringLiteral("如果刚装过模组或光影，先禁用它们再启动一次")};
// Without a report there is no "Caused by" to read: the advice points at the log.
const QStringList kLogAdvice = {QStringLiteral("查看运行日志末尾的报错，通常能看出是哪个模组/库出的错"),
                                QStringLiteral("如果刚装过模组或光影，先禁用它们再启动一次")};
const QString kLwjglTitle = QStringLiteral("图形库（LWJGL）加载失败");

QStringList nativeAdvice(bool windows)
{
    return {windows ? QStringLiteral("natives 本机库损坏或不完整：删除游戏目录下 versions\\<版本>\\natives "
                                     "整个文件夹，再启动一次（启动器会重新解压）")
                    : QStringLiteral("natives 本机库损坏或不完整：删除游戏目录下 versions/<版本>/natives "
                                     "整个文件夹，再启动一次（启动器会重新解压）"),
            QStringLiteral("如果重装后仍然报错，说明 libraries 里的运行库没下全：删除 libraries 目录后重新安装该版本"),
            QStringLiteral("可能是 Java 版本太新导致本机库路径失效：在设置里换一个 Java 21 运行时再试"),
            windows ? QStringLiteral("检查安全软件是否隔离了 lwjgl.dll / jemalloc.dll 等文件")
                    : QStringLiteral("检查安全软件是否隔离了 liblwjgl.so / libjemalloc.so 等文件")};
}

void writeReport(const TempGameDir& game, const QString& name, const QByteArray& text, const QDateTime& time)
{
    const QString path = game.writeFile(QStringLiteral("crash-reports/") + name, text);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

class TestCrashAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void summary_data();
    void summary();
    void reportTimeWindow_data();
    void reportTimeWindow();
    void newestReportWins();
    void logDetailsKeepLastNinetyLines();
    void reportReadOnlyUpToLimit();
    void reportFieldMatchesWholeKey();
    void reportText();
    void reportTextWithoutAdviceOrDetails();
};

void TestCrashAnalysis::rules_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("windowsHost");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("advice");

    QTest::newRow("out of memory") << QByteArray("---- Minecraft Crash Report ----\n// Who set us up the TNT?\n\n"
                                                 "Time: 2024-05-01 12:00:00\nDescription: Unexpected error\n\n"
                                                 "java.lang.OutOfMemoryError: Java heap space\n"
                                                 "\tat java.base/java.util.Arrays.copyOf(Arrays.java:3537)\n"
                                                 "\tat net.minecraft.client.Minecraft.run(Minecraft.java:800)\n")
                                   << QStringList() << -1 << false << true
                                   << QStringLiteral("OutOfMemoryError: Java heap space") << QStringList{kOomAdvice};

    QTest::newRow("wrong java version")
        << QByteArray()
        << QStringList{QStringLiteral("Error: LinkageError occurred while loading main class "
                                      "net.minecraft.client.main.Main"),
                       QStringLiteral("\tjava.lang.UnsupportedClassVersionError: net/minecraft/client/main/Main has "
                                      "been compiled by a more recent version of the Java Runtime (class file "
                                      "version 65.0), this version of the Java Runtime only recognizes class file "
                                      "versions up to 61.0")}
        << 1 << false << true << QStringLiteral("游戏进程异常退出（代码 1）") << QStringList{kJavaAdvice};

    QTest::newRow("missing mod dependency")
        << QByteArray("---- Minecraft Crash Report ----\nDescription: Mod loading error has occurred\n\n"
                      "java.lang.Exception: Mod Loading has failed\n"
                      "\tat net.minecraftforge.logging.CrashReportExtender.dumpModLoadingCrashReport\n\n"
                      "-- Mod loading issue for: create --\n"
                      "Details:\n\tFailure message: Missing or unsupported mandatory dependencies:\n"
                      "\t\tMod ID: 'flywheel', Requested by: 'create', Expected range: '[0.6.10,0.6.11)'\n")
        << QStringList() << 1 << false << true << QStringLiteral("Mod loading error has occurred")
        << QStringList{kDependencyAdvice};

    QTest::newRow("duplicate mods")
        << QByteArray()
        << QStringList{QStringLiteral("[main/ERROR] [net.minecraftforge.fml.loading.ModSorter/LOADING]: Found "
                                      "duplicate mods"),
                       QStringLiteral("Caused by: net.minecraftforge.fml.loading.DuplicateModsFoundException: "
                                      "Duplicate mods found")}
        << 1 << false << true << QStringLiteral("DuplicateModsFoundException: Duplicate mods found")
        << QStringList{kDuplicateAdvice};

    QTest::newRow("mixin failure")
        << QByteArray("---- Minecraft Crash Report ----\nDescription: Initializing game\n\n"
                      "org.spongepowered.asm.mixin.transformer.throwables.MixinTransformerError: An unexpected "
                      "critical error was encountered\n"
                      "\tat org.spongepowered.asm.mixin.transformer.MixinProcessor.applyMixins\n"
                      "Caused by: org.spongepowered.asm.mixin.throwables.MixinApplyError: Mixin "
                      "[sodium.mixins.json:core.MinecraftAccessor] from phase [DEFAULT] in config [sodium.mixins.json] "
                      "FAILED during APPLY\n")
        << QStringList() << 1 << false << true
        << QStringLiteral("MixinTransformerError: An unexpected critical error was encountered")
        << QStringList{kMixinAdvice};

    QTest::newRow("pixel format with lwjgl frames")
        << QByteArray("---- Minecraft Crash Report ----\nDescription: Initializing game\n\n"
                      "org.lwjgl.LWJGLException: Pixel format not accelerated\n"
                      "\tat org.lwjgl.opengl.WindowsPeerInfo.nChoosePixelFormat(Native Method)\n"
                      "\tat org.lwjgl.opengl.Display.create(Display.java:888)\n")
        << QStringList() << 1 << false << true << QStringLiteral("LWJGLException: Pixel format not accelerated")
        << QStringList{kGraphicsAdvice};

    const QByteArray nativeMissing("---- Minecraft Crash Report ----\nDescription: Initializing game\n\n"
                                   "java.lang.UnsatisfiedLinkError: Failed to locate library: liblwjgl.so\n"
                                   "\tat org.lwjgl.system.Library.loadSystem(Library.java:162)\n");
    QTest::newRow("native library missing on linux")
        << nativeMissing << QStringList() << 1 << false << true << kLwjglTitle << nativeAdvice(false);
    QTest::newRow("native library missing on windows")
        << nativeMissing << QStringList() << 1 << true << true << kLwjglTitle << nativeAdvice(true);

    QTest::newRow("plain exception through lwjgl frames")
        << QByteArray("---- Minecraft Crash Report ----\nDescription: Rendering overlay\n\n"
                      "java.lang.NullPointerException: Cannot read field \"level\" because \"mc\" is null\n"
                      "\tat net.minecraft.client.gui.Gui.render(Gui.java:120)\n"
                      "\tat org.lwjgl.glfw.GLFW.glfwPollEvents(GLFW.java:3101)\n\n"
                      "-- System Details --\n\tBackend library: LWJGL version 3.3.1 build 7\n"
                      "\tGL Caps: Using framebuffer using OpenGL 3.2\n\tGraphics mode: Vulkan disabled\n")
        << QStringList() << 1 << false << true
        << QStringLiteral("NullPointerException: Cannot read field \"level\" because \"mc\" is null") << kGenericAdvice;

    QTest::newRow("exit 0 with no markers")
        << QByteArray() << QStringList{QStringLiteral("[Render thread/INFO]: Stopping!")} << 0 << false << false
        << QString() << QStringList();

    QTest::newRow("exit 0 with an uncaught exception")
        << QByteArray()
        << QStringList{QStringLiteral("Exception in thread \"main\" java.lang.IllegalStateException: boom")} << 0
        << false << true << QStringLiteral("游戏异常退出") << kLogAdvice;

    QTest::newRow("vm init failure")
        << QByteArray()
        << QStringList{QStringLiteral("Error occurred during initialization of VM"),
                       QStringLiteral("Could not reserve enough space for object heap")}
        << 1 << false << true << QStringLiteral("Java 虚拟机初始化失败")
        << QStringList{QStringLiteral("检查附加 JVM 参数里是否有不被支持的 -XX 选项，以及内存是否超过机器可用内存")};

    QTest::newRow("heap sizes swapped")
        << QByteArray()
        << QStringList{QStringLiteral("Error occurred during initialization of VM"),
                       QStringLiteral("Initial heap size set to a larger value than the maximum heap size")}
        << 1 << false << true << QStringLiteral("JVM 参数冲突：-Xms 大于 -Xmx")
        << QStringList{
               QStringLiteral("「最小内存」不能大于「最大内存」，把最小内存调小，或检查附加 JVM 参数里的 -Xmx")};

    QTest::newRow("description when no exception line")
        << QByteArray("---- Minecraft Crash Report ----\nTime: 2024-05-01\nDescription: Manually triggered debug "
                      "crash\n\n\tat net.minecraft.client.KeyboardHandler.tick(KeyboardHandler.java:400)\n")
        << QStringList() << 0 << false << true << QStringLiteral("Manually triggered debug crash") << kGenericAdvice;

    QTest::newRow("long message cut") << QByteArray("java.lang.RuntimeException: " + QByteArray(200, 'm') + "\n")
                                      << QStringList() << 1 << false << true
                                      << QStringLiteral("RuntimeException: ") + QString(54, QLatin1Char('m')) +
                                             QStringLiteral("…")
                                      << kGenericAdvice;

    QTest::newRow("file locked") << QByteArray(
                                        "java.io.IOException: The process cannot access the file\n"
                                        "Caused by: java.nio.file.AccessDeniedException: C:\\game\\options.txt\n")
                                 << QStringList() << 1 << false << true
                                 << QStringLiteral("IOException: The process cannot access the file")
                                 << QStringList{kAccessAdvice};

    QTest::newRow("several causes in rule order")
        << QByteArray("java.lang.NoClassDefFoundError: net/minecraft/class_123\n"
                      "Caused by: java.lang.OutOfMemoryError: Java heap space\n")
        << QStringList() << 1 << false << true << QStringLiteral("NoClassDefFoundError: net/minecraft/class_123")
        << QStringList{kOomAdvice, kMixinAdvice};
}

void TestCrashAnalysis::rules()
{
    QFETCH(QByteArray, report);
    QFETCH(QStringList, log);
    QFETCH(int, exitCode);
    QFETCH(bool, windowsHost);
    QFETCH(bool, crashed);
    QFETCH(QString, title);
    QFETCH(QStringList, advice);

    TempGameDir game;
    const QDateTime launchTime = QDateTime::currentDateTime();
    if (!report.isEmpty())
        writeReport(game, QStringLiteral("crash-2024-05-01_12.00.00-client.txt"), report, launchTime.addSecs(5));

    const HostPlatform host = windowsHost ? HostPlatform::forWindows() : HostPlatform::forLinux();
    const CrashAnalysis analysis =
        analyzeCrash(game.path(), QStringLiteral("1.20.1"), launchTime, exitCode, QString(), log, host);
    QCOMPARE(analysis.crashed, crashed);
    QCOMPARE(analysis.title, title);
    QCOMPARE(analysis.advice, advice);
    if (!report.isEmpty()) {
        QCOMPARE(analysis.details, QString::fromUtf8(report));
        QCOMPARE(analysis.reportPath,
                 game.filePath(QStringLiteral("crash-reports/crash-2024-05-01_12.00.00-client.txt")));
    }
    if (!crashed)
        QVERIFY(analysis.summary.isEmpty() && analysis.details.isEmpty());
}

void TestCrashAnalysis::summary_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("javaPath");
    QTest::addColumn<QString>("summary");

    const QString tail = QStringLiteral("　·　退出码：1");
    QTest::newRow("report fields")
        << QByteArray("java.lang.IllegalStateException: x\n\n-- System Details --\nDetails:\n"
                      "\tMinecraft Version: 1.20.4\n\tOperating System: Linux (amd64) version 6.1.0\n"
                      "\tJava Version: 17.0.15, Debian\n")
        << QStringLiteral("/opt/temurin-21-jre/bin/java")
        << QStringLiteral("版本：1.20.4　·　Java：17.0.15, Debian　·　系统：Linux (amd64) version 6.1.0") + tail +
               QStringLiteral("　·　报告：crash.txt");
    QTest::newRow("managed runtime path in any case")
        << QByteArray() << QStringLiteral("/home/p/.minecraft/runtime/Temurin-17-JRE/bin/java")
        << QStringLiteral("版本：fabric-loader-0.15-1.20.1　·　Java：Temurin 17 JRE") + tail;
    QTest::newRow("other java folder") << QByteArray() << QStringLiteral("/usr/lib/jvm/java-17-openjdk-amd64/bin/java")
                                       << QStringLiteral(
                                              "版本：fabric-loader-0.15-1.20.1　·　Java：java-17-openjdk-amd64") +
                                              tail;
    QTest::newRow("no java known") << QByteArray() << QString()
                                   << QStringLiteral("版本：fabric-loader-0.15-1.20.1") + tail;
}

void TestCrashAnalysis::summary()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, javaPath);
    QFETCH(QString, summary);

    TempGameDir game;
    const QDateTime launchTime = QDateTime::currentDateTime();
    if (!report.isEmpty())
        writeReport(game, QStringLiteral("crash.txt"), report, launchTime);
    const CrashAnalysis analysis = analyzeCrash(game.path(), QStringLiteral("fabric-loader-0.15-1.20.1"), launchTime, 1,
                                                javaPath, {QStringLiteral("bye")});
    QCOMPARE(analysis.summary, summary);
}

void TestCrashAnalysis::reportTimeWindow_data()
{
    QTest::addColumn<int>("ageSecs");
    QTest::addColumn<bool>("found");
    QTest::newRow("written during the run") << -30 << true;
    QTest::newRow("10 s before the launch") << 10 << true;
    QTest::newRow("20 s before the launch") << 20 << false;
}

void TestCrashAnalysis::reportTimeWindow()
{
    QFETCH(int, ageSecs);
    QFETCH(bool, found);

    TempGameDir game;
    const QDateTime launchTime = QDateTime::currentDateTime().addSecs(-60);
    writeReport(game, QStringLiteral("old.txt"), "java.lang.Error: old\n", launchTime.addSecs(-ageSecs));
    const QString expected = found ? game.filePath(QStringLiteral("crash-reports/old.txt")) : QString();
    QCOMPARE(findLatestCrashReport(game.path(), launchTime), expected);
    // Without a launch time any report counts.
    QCOMPARE(findLatestCrashReport(game.path(), QDateTime()), game.filePath(QStringLiteral("crash-reports/old.txt")));

    // A run that ended normally is not blamed on an old report.
    const CrashAnalysis analysis = analyzeCrash(game.path(), QStringLiteral("1.20.1"), launchTime, 0, QString(), {});
    QCOMPARE(analysis.crashed, found);
}

void TestCrashAnalysis::newestReportWins()
{
    TempGameDir game;
    const QDateTime now = QDateTime::currentDateTime();
    writeReport(game, QStringLiteral("a.txt"), "older", now.addSecs(-5));
    writeReport(game, QStringLiteral("b.txt"), "newer", now.addSecs(-1));
    writeReport(game, QStringLiteral("c.log"), "not a report", now);
    game.writeFile(QStringLiteral("crash-reports/folder.txt/x"), "a folder is no report");
    QCOMPARE(findLatestCrashReport(game.path(), now), game.filePath(QStringLiteral("crash-reports/b.txt")));
    QCOMPARE(findLatestCrashReport(game.filePath(QStringLiteral("missing")), now), QString());
}

void TestCrashAnalysis::logDetailsKeepLastNinetyLines()
{
    TempGameDir game;
    QStringList log;
    for (int i = 1; i <= 120; ++i)
        log << QStringLiteral("line %1").arg(i);
    log << QString();
    const CrashAnalysis analysis =
        analyzeCrash(game.path(), QStringLiteral("1.20.1"), QDateTime::currentDateTime(), 3, QString(), log);
    QVERIFY(analysis.crashed);
    QVERIFY(analysis.reportPath.isEmpty());
    QCOMPARE(analysis.details, log.mid(31).join(QLatin1Char('\n')));
}

void TestCrashAnalysis::reportReadOnlyUpToLimit()
{
    TempGameDir game;
    const QDateTime now = QDateTime::currentDateTime();
    writeReport(game, QStringLiteral("huge.txt"),
                "Description: Big report\n" + QByteArray(600 * 1024, '.') +
                    "\njava.lang.UnsatisfiedLinkError: Failed to locate library: liblwjgl.so\n",
                now);
    const CrashAnalysis analysis = analyzeCrash(game.path(), QStringLiteral("1.20.1"), now, 1, QString(), {});
    QCOMPARE(analysis.title, QStringLiteral("Big report"));
    QCOMPARE(analysis.details.size(), 512 * 1024);
    QCOMPARE(analysis.advice, kGenericAdvice);
}

void TestCrashAnalysis::reportFieldMatchesWholeKey()
{
    const QString text = QStringLiteral("Details:\n\tJava Version Extra: no\n  Java Version:   17.0.1  \n"
                                        "Java Version: second\nKey (x): y\n");
    QCOMPARE(reportField(text, QStringLiteral("Java Version")), QStringLiteral("17.0.1"));
    QCOMPARE(reportField(text, QStringLiteral("Key (x)")), QStringLiteral("y"));
    QCOMPARE(reportField(text, QStringLiteral("Missing")), QString());
}

void TestCrashAnalysis::reportText()
{
    CrashAnalysis analysis;
    analysis.crashed = true;
    analysis.title = QStringLiteral("OutOfMemoryError: Java heap space");
    analysis.summary = QStringLiteral("版本：1.20.1　·　退出码：1");
    analysis.advice = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    analysis.details = QStringLiteral("\n  trace line 1\ntrace line 2\n\n");

    const QStringList lines = crashReportText(analysis).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 14);
    QCOMPARE(lines[0], QStringLiteral("Varn Launcher 崩溃分析"));
    QCOMPARE(lines[1], QStringLiteral("===================="));
    QVERIFY(QRegularExpression(QStringLiteral("^时间：\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(lines[2])
                .hasMatch());
    QCOMPARE(lines.mid(3), (QStringList{QStringLiteral("原因：OutOfMemoryError: Java heap space"),
                                        QStringLiteral("版本：1.20.1　·　退出码：1"), QString(),
                                        QStringLiteral("处理建议"), QStringLiteral("  - a"), QStringLiteral("  - b"),
                                        QString(), QStringLiteral("---- 详细信息 ----"), QStringLiteral("trace line 1"),
                                        QStringLiteral("trace line 2"), QString()}));
}

void TestCrashAnalysis::reportTextWithoutAdviceOrDetails()
{
    CrashAnalysis analysis;
    analysis.title = QStringLiteral("t");
    analysis.summary = QStringLiteral("s");
    const QString text = crashReportText(analysis);
    QVERIFY(text.endsWith(QStringLiteral("\n原因：t\ns\n")));
}

QTEST_GUILESS_MAIN(TestCrashAnalysis)
#include "tst_crashanalysis.moc"
