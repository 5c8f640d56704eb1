#include "versions/IntegrityScan.h"

#include "app/Config.h"
#include "versions/PathGuard.h"
#include "versions/VersionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const qint64 kEndRecordSize = 22;
const qint64 kLongestComment = 65535;
const QByteArray kEndRecordSignature("PK\x05\x06", 4);

const QString kGameFiles = QStringLiteral("游戏文件");

QString unreadable()
{
    return QStringLiteral("无法读取（权限或占用）");
}

// Whether the end-of-central-directory record sits in the file's tail.
QString checkTail(QFile& file, qint64 size)
{
    const qint64 tailSize = qMin(size, kEndRecordSize + kLongestComment);
    if (!file.seek(size - tailSize))
        return unreadable();
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return unreadable();
    if (tail.lastIndexOf(kEndRecordSignature, int(tailSize - kEndRecordSize)) >= 0)
        return {};
    return QStringLiteral("压缩包不完整（缺结尾目录，多为下载中断）");
}

QString gameFileProblem(const DownloadJob& job)
{
    const QFileInfo info(job.dest);
    if (!info.exists())
        return QStringLiteral("文件缺失");
    if (job.size < 1 || info.size() == job.size)
        return QStringLiteral("校验失败，SHA1 不匹配");
    return QStringLiteral("大小不符，下载不完整");
}

void scanVersion(const QString& id, const QString& gameDir, IntegrityReport& report)
{
    VersionManager& versions = VersionManager::instance();
    ++report.versionsChecked;
    // A name that is no plain folder name never becomes a path.
    if (!isPlainName(id) || versions.resolvedJson(gameDir, id).isEmpty()) {
        report.notes << QStringLiteral("版本 %1 的描述文件缺失或损坏，无法核对它的文件清单").arg(id);
        return;
    }
    QStringList rejected;
    const QList<DownloadJob> jobs = versions.missingFiles(id, gameDir, &rejected);
    for (const DownloadJob& job : jobs) {
        IntegrityIssue issue;
        issue.category = kGameFiles;
        issue.version = id;
        issue.name = job.name.isEmpty() ? QFileInfo(job.dest).fileName() : job.name;
        issue.path = job.dest;
        issue.problem = gameFileProblem(job);
        issue.expectedSize = job.size;
        issue.repairable = true;
        report.issues << issue;
    }
    for (const QString& name : rejected)
        report.notes << QStringLiteral("版本 %1 的描述文件里有越出游戏目录的路径“%2”，已跳过").arg(id, name);
}

} // namespace

int IntegrityReport::repairableCount() const
{
    int count = 0;
    for (const IntegrityIssue& issue : issues)
        count += issue.repairable ? 1 : 0;
    return count;
}

QString archiveProblem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    const qint64 size = file.size();
    if (size == 0)
        return QStringLiteral("空文件，下载未完成");
    if (size < kEndRecordSize)
        return QStringLiteral("文件过小，不是完整压缩包");
    const QByteArray head = file.read(4);
    if (head.size() < 4 || !head.startsWith("PK"))
        return QStringLiteral("不是有效的 jar / zip 文件");
    if (head.at(2) == 0x03 && head.at(3) == 0x04)
        return checkTail(file, size);
    if (head.at(2) == 0x05 && head.at(3) == 0x06)
        return {};
    return QStringLiteral("压缩包头部损坏");
}

void scanContentFolder(const QString& dir, const QString& category, const QStringList& patterns,
                       IntegrityReport& report)
{
    QDir folder(dir);
    if (!folder.exists())
        return;
    folder.setNameFilters(patterns);
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : files) {
        ++report.packsChecked;
        const QString problem = archiveProblem(info.absoluteFilePath());
        if (problem.isEmpty())
            continue;
        IntegrityIssue issue;
        issue.category = category;
        issue.name = info.fileName();
        issue.path = info.absoluteFilePath();
        issue.problem = problem;
        report.issues << issue;
    }
}

IntegrityReport scanIntegrity(const QStringList& versionIds, const QString& gameDir, const QString& javaPath)
{
    IntegrityReport report;
    for (const QString& id : versionIds)
        scanVersion(id, gameDir, report);

    const QStringList jars{QStringLiteral("*.jar"), QStringLiteral("*.jar.disabled")};
    const QStringList zips{QStringLiteral("*.zip"), QStringLiteral("*.zip.disabled")};
    scanContentFolder(gameDir + QStringLiteral("/mods"), QStringLiteral("模组"), jars, report);
    scanContentFolder(gameDir + QStringLiteral("/shaderpacks"), QStringLiteral("光影"), zips, report);
    scanContentFolder(gameDir + QStringLiteral("/resourcepacks"), QStringLiteral("资源包"), zips, report);

    if (!javaPath.trimmed().isEmpty() && !QFileInfo(javaPath.trimmed()).isFile()) {
        IntegrityIssue issue;
        issue.category = QStringLiteral("运行环境");
        issue.name = QStringLiteral("Java 可执行文件");
        issue.path = javaPath;
        issue.problem = QStringLiteral("路径不存在，启动时无法使用");
        report.issues << issue;
    }
    return report;
}

IntegrityReport scanIntegrity(const QStringList& versionIds)
{
    const Config& config = Config::instance();
    return scanIntegrity(versionIds, config.gameDir, config.javaPath);
}

QList<DownloadJob> gameFilesFor(const QString& versionId)
{
    if (!isPlainName(versionId))
        return {};
    return VersionManager::instance().missingFiles(versionId, Config::instance().gameDir);
}

QString integritySummary(const IntegrityReport& report)
{
    const int problems = report.problemCount();
    QString text = QStringLiteral("已核对 %1 个游戏版本 · %2 个本地资源包，发现 %3 项问题")
                       .arg(report.versionsChecked)
                       .arg(report.packsChecked)
                       .arg(problems);
    if (problems == 0)
        return text + QStringLiteral("，资源完整");
    return text + QStringLiteral("（其中 %1 项可自动补全）").arg(report.repairableCount());
}
