#include "launch/CrashAnalysis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const int kReportReadLimit = 512 * 1024;
const int kDetailLogLines = 90;
const int kTitleLimit = 72;
const qint64 kReportClockSlackSecs = 15;
const QString kSummarySeparator = QStringLiteral("　·　");

// A known cause: any marker found in the text gives its advice (and title).
struct CrashRule
{
    QStringList markers;
    QString title;
    QStringList advice;
    bool needsAllMarkers = false;
};

bool matches(const CrashRule& rule, const QString& text)
{
    for (const QString& marker : rule.markers) {
        const bool found = text.contains(marker, Qt::CaseSensitive);
        if (found && !rule.needsAllMarkers)
            return true;
        if (!found && rule.needsAllMarkers)
            return false;
    }
    return rule.needsAllMarkers;
}

QStringList nativeLibraryAdvice(const HostPlatform& host)
{
    const QString nativesFolder =
        host.isWindows() ? QStringLiteral("versions\\<版本>\\natives") : QStringLiteral("versions/<版本>/natives");
    const QString libraries =
        host.isWindows() ? QStringLiteral("lwjgl.dll / jemalloc.dll") : QStringLiteral("liblwjgl.so / libjemalloc.so");
    return {QStringLiteral("natives 本机库损坏或不完整：删除游戏目录下 %1 整个文件夹，再启动一次（启动器会重新解压）")
                .arg(nativesFolder),
            QStringLiteral("如果重装后仍然报错，说明 libraries 里的运行库没下全：删除 libraries 目录后重新安装该版本"),
            QStringLiteral("可能是 Java 版本太新导致本机库路径失效：在设置里换一个 Java 21 运行时再试"),
            QStringLiteral("检查安全软件是否隔离了 %1 等文件").arg(libraries)};
}

// Rules 3 to 11; the first two exclude each other and are handled apart.
QList<CrashRule> causeRules(const HostPlatform& host)
{
    return {
        {{QStringLiteral("UnsupportedClassVersionError"), QStringLiteral("has been compiled by a more recent version")},
         QString(),
         {QStringLiteral("Java 版本低于游戏要求：到「设置 → Java 运行环境」下载对应大版本，或让启动器自动选择")}},
        {{QStringLiteral("OutOfMemoryError"), QStringLiteral("Java heap space")},
         QString(),
         {QStringLiteral("内存不足：把「最大内存」调到 4096–8192 MB，并检查是否有内存泄漏的模组")}},
        {{QStringLiteral("DuplicateModsFoundException"), QStringLiteral("duplicate mods")},
         QString(),
         {QStringLiteral("mods 目录里同一个模组存在多个版本：删掉旧的那个再启动")}},
        {{QStringLiteral("Missing or unsupported mandatory dependencies"), QStringLiteral("Incompatible mod set")},
         QString(),
         {QStringLiteral("模组依赖不满足：缺少前置或版本不匹配，按报告里的依赖列表补齐")}},
        {{QStringLiteral("NoSuchMethodError"), QStringLiteral("NoClassDefFoundError"), QStringLiteral("Mixin apply"),
          QStringLiteral("MixinTransformerError")},
         QString(),
         {QStringLiteral("模组与当前游戏版本不匹配：禁用最近安装的模组，逐个排查")}},
        // Failure phrases only: a mere mention of OpenGL or Vulkan in a healthy log is no graphics failure.
        {{QStringLiteral("GLFW error"), QStringLiteral("Pixel format not accelerated"),
          QStringLiteral("Failed to create window")},
         QString(),
         {QStringLiteral("图形初始化失败：更新显卡驱动，或在「设置 → 图形后端」里换一个后端")}},
        {{QStringLiteral("Watchdog"), QStringLiteral("Server thread stalled")},
         QString(),
         {QStringLiteral("游戏主线程卡死：通常是某个模组死循环，移除最近添加的模组")}},
        // Only a failed native load: ordinary stacks pass through LWJGL frames.
        {{QStringLiteral("UnsatisfiedLinkError"), QStringLiteral("Failed to locate library")},
         QStringLiteral("图形库（LWJGL）加载失败"),
         nativeLibraryAdvice(host)},
        {{QStringLiteral("java.io.IOException"), QStringLiteral("AccessDenied")},
         QString(),
         {QStringLiteral("文件被占用或没有写权限：关闭杀毒软件的实时扫描，或换一个游戏目录")},
         true},
    };
}

void addAdvice(QStringList* advice, const QStringList& lines)
{
    for (const QString& line : lines) {
        if (!advice->contains(line))
            advice->append(line);
    }
}

QString readReport(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(kReportReadLimit));
}

bool hasCrashMarkers(const QString& log)
{
    static const char* const markers[] = {"A fatal error has been detected", "Exception in thread",
                                          "java.lang.OutOfMemoryError", "---- Minecraft Crash Report ----"};
    for (const char* marker : markers) {
        if (log.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

QString shortTitle(const QString& text)
{
    QString title = text.simplified();
    if (title.size() > kTitleLimit)
        title = title.left(kTitleLimit) + QStringLiteral("…");
    return title;
}

QString baseTitle(const QString& source, int exitCode)
{
    static const QRegularExpression exception(
        QStringLiteral(
            "^(?:Caused by: )?((?:[a-zA-Z_$][\\w$]*\\.)+[A-Za-z_$][\\w$]*(?:Exception|Error))(?::\\s*(.*))?$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = exception.match(source);
    if (match.hasMatch()) {
        const QString className = match.captured(1);
        const QString message = match.captured(2).trimmed();
        const QString shortName = className.mid(className.lastIndexOf(QLatin1Char('.')) + 1);
        return message.isEmpty() ? shortName : shortName + QStringLiteral(": ") + message;
    }
    const QString description = reportField(source, QStringLiteral("Description"));
    if (!description.isEmpty())
        return description;
    return exitCode == 0 ? QStringLiteral("游戏异常退出") : QStringLiteral("游戏进程异常退出（代码 %1）").arg(exitCode);
}

QString javaSummary(const QString& source, const QString& javaPath)
{
    const QString reported = reportField(source, QStringLiteral("Java Version"));
    if (!reported.isEmpty())
        return reported;
    if (javaPath.isEmpty())
        return QString();
    static const QRegularExpression temurin(QStringLiteral("temurin-(\\d+)-(jre|jdk)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = temurin.match(javaPath);
    if (match.hasMatch())
        return QStringLiteral("Temurin %1 %2").arg(match.captured(1), match.captured(2).toUpper());
    // The folder that names a runtime is the one above its "bin".
    QDir folder = QFileInfo(javaPath).dir();
    if (folder.dirName().compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0 && folder.cdUp())
        return folder.dirName();
    return folder.dirName();
}

QString summaryOf(const QString& source, const QString& versionId, int exitCode, const QString& javaPath,
                  const QString& reportPath)
{
    QStringList parts;
    const QString version = reportField(source, QStringLiteral("Minecraft Version"));
    parts << QStringLiteral("版本：%1").arg(version.isEmpty() ? versionId : version);
    const QString java = javaSummary(source, javaPath);
    if (!java.isEmpty())
        parts << QStringLiteral("Java：%1").arg(java);
    const QString system = reportField(source, QStringLiteral("Operating System"));
    if (!system.isEmpty())
        parts << QStringLiteral("系统：%1").arg(system);
    parts << QStringLiteral("退出码：%1").arg(exitCode);
    if (!reportPath.isEmpty())
        parts << QStringLiteral("报告：%1").arg(QFileInfo(reportPath).fileName());
    return parts.join(kSummarySeparator);
}

void applyRules(const QString& source, const HostPlatform& host, bool hasReport, CrashAnalysis* analysis)
{
    if (source.contains(QLatin1String("Initial heap size set to a larger value than the maximum heap size"))) {
        analysis->title = QStringLiteral("JVM 参数冲突：-Xms 大于 -Xmx");
        addAdvice(&analysis->advice,
                  {QStringLiteral("「最小内存」不能大于「最大内存」，把最小内存调小，或检查附加 JVM 参数里的 -Xmx")});
    } else if (source.contains(QLatin1String("Error occurred during initialization of VM"))) {
        analysis->title = QStringLiteral("Java 虚拟机初始化失败");
        addAdvice(&analysis->advice,
                  {QStringLiteral("检查附加 JVM 参数里是否有不被支持的 -XX 选项，以及内存是否超过机器可用内存")});
    }
    for (const CrashRule& rule : causeRules(host)) {
        if (!matches(rule, source))
            continue;
        if (!rule.title.isEmpty())
            analysis->title = rule.title;
        addAdvice(&analysis->advice, rule.advice);
    }
    if (analysis->advice.isEmpty()) {
        // Without a crash report the log is the only place to read the stack in.
        analysis->advice << (hasReport ? QStringLiteral("查看报告里第一段 Caused by 的堆栈，通常是出错的那一行模组/库")
                                       : QStringLiteral("查看运行日志末尾的报错，通常能看出是哪个模组/库出的错"))
                         << QStringLiteral("如果刚装过模组或光影，先禁用它们再启动一次");
    }
}

} // namespace

QString reportField(const QString& text, const QString& key)
{
    const QRegularExpression pattern(QStringLiteral("^\\s*%1:\\s*(.+)$").arg(QRegularExpression::escape(key)),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString findLatestCrashReport(const QString& gameDir, const QDateTime& launchTime)
{
    const QDir dir(gameDir + QStringLiteral("/crash-reports"));
    if (!dir.exists())
        return QString();
    const QFileInfoList reports = dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Time);
    if (reports.isEmpty())
        return QString();
    const QFileInfo& newest = reports.first();
    if (launchTime.isValid() && newest.lastModified() < launchTime.addSecs(-kReportClockSlackSecs))
        return QString();
    return newest.absoluteFilePath();
}

CrashAnalysis analyzeCrash(const QString& gameDir, const QString& versionId, const QDateTime& launchTime, int exitCode,
                           const QString& javaPath, const QStringList& logLines, const HostPlatform& host)
{
    CrashAnalysis analysis;
    analysis.reportPath = findLatestCrashReport(gameDir, launchTime);
    const QString report = analysis.reportPath.isEmpty() ? QString() : readReport(analysis.reportPath);
    const QString log = logLines.join(QLatin1Char('\n'));

    QString source;
    if (!report.isEmpty()) {
        analysis.crashed = true;
        analysis.details = report;
        source = report;
    } else {
        analysis.crashed = exitCode != 0 || hasCrashMarkers(log);
        if (!analysis.crashed)
            return analysis;
        const QStringList lines = log.split(QLatin1Char('\n'));
        analysis.details = lines.mid(qMax(0, lines.size() - kDetailLogLines)).join(QLatin1Char('\n'));
        source = log;
    }

    analysis.title = shortTitle(baseTitle(source, exitCode));
    analysis.summary = summaryOf(source, versionId, exitCode, javaPath, analysis.reportPath);
    applyRules(source, host, !analysis.reportPath.isEmpty(), &analysis);
    return analysis;
}

QString crashReportText(const CrashAnalysis& analysis)
{
    QString text;
    text += QStringLiteral("Varn Launcher 崩溃分析\n");
    text += QString(20, QLatin1Char('=')) + QLatin1Char('\n');
    text += QStringLiteral("时间：") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QLatin1Char('\n');
    text += QStringLiteral("原因：") + analysis.title + QLatin1Char('\n');
    text += analysis.summary + QLatin1Char('\n');
    if (!analysis.advice.isEmpty()) {
        text += QStringLiteral("\n处理建议\n");
        for (const QString& line : analysis.advice)
            text += QStringLiteral("  - ") + line + QLatin1Char('\n');
    }
    if (!analysis.details.isEmpty())
        text += QStringLiteral("\n---- 详细信息 ----\n") + analysis.details.trimmed() + QLatin1Char('\n');
    return text;
}
