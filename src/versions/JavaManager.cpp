#include "versions/JavaManager.h"

#include "app/TarGz.h"
#include "app/Config.h"
#include "app/Zip.h"
#include "app/HostPlatform.h"
#include "app/Format.h"
#include "download/DownloadCenter.h"
#include "download/DownloadQueue.h"
#include "download/MirrorProbe.h"
#include "versions/GameDirLayout.h"
#include "versions/JavaDetection.h"
#include "versions/JavaDownloadSources.h"
#include "versions/JavaPackageLookup.h"
#include "versions/PublishedChecksum.h"
#include "versions/VersionsPlatform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace {

constexpr int kMaxSources = 4;
constexpr int kRankTimeMs = 4000;
constexpr qint64 kRankSampleBytes = 196608;
constexpr int kSourceTimeoutMs = 900000;
constexpr qint64 kShownSizeWhenUnknown = 209715200;

enum class ArchiveKind { Zip, GzipTar, Unknown };

// Decided by the first bytes: vendors' file names say little about the content.
ArchiveKind archiveKindOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ArchiveKind::Unknown;
    const QByteArray head = file.read(4);
    if (head.startsWith("PK\x03\x04"))
        return ArchiveKind::Zip;
    if (head.startsWith("\x1f\x8b"))
        return ArchiveKind::GzipTar;
    return ArchiveKind::Unknown;
}

QString javaExecutableName()
{
    return HostPlatform::current().executableName(QStringLiteral("java"));
}

} // namespace

// What one download source came to.
struct JavaManager::Attempt
{
    QString reason;         // why the source failed
    bool cancelled = false; // the user cancelled the download
};

QString findRuntimeExecutable(const QString& folder)
{
    const QFileInfoList subfolders =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    const QString home = subfolders.isEmpty() ? folder : subfolders.first().absoluteFilePath();
    const QString executable = home + QStringLiteral("/bin/") + javaExecutableName();
    return QFileInfo(executable).isFile() ? QFileInfo(executable).absoluteFilePath() : QString();
}

JavaManager::JavaManager(QObject* parent)
    : QObject(parent)
{
    setSourceRanking(nullptr);
}

void JavaManager::setSourceRanking(SourceRanking ranking)
{
    if (!ranking)
        ranking = [](const QList<QUrl>& candidates) { return rankMirrors(candidates, kRankTimeMs, kRankSampleBytes); };
    m_ranking = std::move(ranking);
}

JavaManager::~JavaManager()
{
    m_background.waitForFinished();
}

JavaManager& JavaManager::instance()
{
    static JavaManager manager;
    static const bool connected = [] {
        DownloadCenter& center = DownloadCenter::instance();
        connect(&manager, &JavaManager::stageChanged, &center, &DownloadCenter::setStatus);
        connect(&manager, &JavaManager::finished, &center, [&center] { center.clearStatus(); });
        return true;
    }();
    Q_UNUSED(connected);
    return manager;
}

QString JavaManager::runtimeDir()
{
    return GameDirLayout(Config::instance().gameDir).runtimeDir();
}

bool JavaManager::download(int major, const QString& imageType, const QString& source)
{
    bool idle = false;
    if (!m_busy.compare_exchange_strong(idle, true))
        return false;
    // The settings are read here, on the caller's thread, not by the task.
    const QString runtimes = runtimeDir();
    m_background = QtConcurrent::run([this, major, imageType, source, runtimes] {
        request(major, imageType, source, runtimes);
        m_busy = false;
    });
    return true;
}

QString JavaManager::downloadBlocking(int major, const QString& imageType, const QString& source)
{
    return request(major, imageType, source, runtimeDir());
}

QString JavaManager::request(int major, const QString& imageType, const QString& source, const QString& runtimes)
{
    const QString type = imageType == QLatin1String("jdk") ? QStringLiteral("jdk") : QStringLiteral("jre");
    const QString key = runtimes + QStringLiteral("/java-%1-%2").arg(major).arg(type);

    claimFolder(key, major, type.toUpper());
    QString target = key;
    const QString temurin = runtimes + QStringLiteral("/temurin-%1-%2").arg(major).arg(type);
    if (!QFileInfo::exists(target) && QFileInfo::exists(temurin))
        target = temurin;
    const QString path = runRequest(major, type, source, runtimes, target);
    releaseFolder(key);
    return path;
}

QString JavaManager::runRequest(int major, const QString& type, const QString& source, const QString& runtimes,
                                const QString& target)
{
    const QString typeUpper = type.toUpper();
    const QString installed = findRuntimeExecutable(target);
    if (!installed.isEmpty()) {
        emit stageChanged(QStringLiteral("Java %1 %2 已安装，可直接使用").arg(major).arg(typeUpper));
        emit finished(true, installed, QStringLiteral("Java %1 %2 已安装，无需重复下载").arg(major).arg(typeUpper));
        return installed;
    }

    const JavaTarget host = JavaTarget::forHost(HostPlatform::current(), major, type);
    emit stageChanged(QStringLiteral("正在查询 Java %1 %2…").arg(major).arg(typeUpper));
    JavaPackage package;
    QString vendorName;
    if (!lookup(source, host, &package, &vendorName))
        return fail(QStringLiteral("没有找到 Java %1 %2 的安装包，换个版本或源试试").arg(major).arg(typeUpper));
    if (package.fileName.isEmpty())
        package.fileName = QStringLiteral("java-%1-%2.%3").arg(major).arg(host.arch, host.archive);
    package.fileName = QFileInfo(package.fileName).fileName();

    // A private folder of this request: nobody can plant or share the file.
    QTemporaryDir downloads;
    if (!downloads.isValid())
        return fail(QStringLiteral("下载失败：无法创建临时目录"));
    const QString archive = downloads.filePath(QStringLiteral("dosklauncher-") + package.fileName);

    const QList<QUrl> sources = rankedSources(package);
    const int count = std::min<int>(sources.size(), kMaxSources);
    Attempt attempt;
    bool fetched = false;
    for (int i = 0; i < count; ++i) {
        attempt = Attempt();
        fetched = fetchFrom(sources.at(i), i + 1, count, package, archive, major, &attempt);
        if (fetched)
            break;
        QFile::remove(archive);
        if (attempt.cancelled)
            return fail(QStringLiteral("已取消"));
        emit stageChanged(QStringLiteral("这个源不行，换下一个…"));
    }
    if (!fetched)
        return fail(QStringLiteral("下载失败：") + attempt.reason);

    emit stageChanged(QStringLiteral("正在解压…"));
    QString error;
    const QString path = unpack(archive, runtimes, target, &error);
    if (path.isEmpty())
        return fail(error);

    QFile::remove(archive);
    clearDetectedJavaCache();
    emit finished(true, path, QStringLiteral("%1 %2 就绪（%3）").arg(typeUpper).arg(major).arg(vendorName));
    return path;
}

bool JavaManager::lookup(const QString& source, const JavaTarget& target, JavaPackage* package, QString* vendorName)
{
    const QStringList vendors = javaVendorKeys().contains(source) ? QStringList{source} : javaVendorKeys();
    for (const QString& vendor : vendors) {
        *vendorName = javaVendorDisplayName(vendor);
        if (lookupJavaPackage(vendor, target, package))
            return true;
    }
    return false;
}

QList<QUrl> JavaManager::rankedSources(const JavaPackage& package)
{
    const QList<QUrl> candidates = javaDownloadCandidates(package);
    emit stageChanged(QStringLiteral("正在测速 %1 个下载源…").arg(candidates.size()));
    const QList<QUrl> ranked = m_ranking(candidates);
    return orderJavaSources(candidates, ranked, QUrl(package.url));
}

bool JavaManager::fetchFrom(const QUrl& source, int index, int count, const JavaPackage& package,
                            const QString& file, int major, Attempt* attempt)
{
    const qint64 shownSize = package.size >= 1 ? package.size : kShownSizeWhenUnknown;
    emit stageChanged(QStringLiteral("从 %1 下载 %2（%3 · 源 %4/%5）")
                          .arg(source.host(), package.fileName, formatBytes(shownSize))
                          .arg(index)
                          .arg(count));

    DownloadQueue queue(nullptr);
    queue.title = QStringLiteral("下载 Java %1").arg(major);
    DownloadJob job;
    job.url = source;
    job.dest = file;
    job.size = package.size >= 1 ? package.size : -1;
    job.name = package.fileName;
    queue.add(job);

    // The progress signal and the timer are both served by the queue's wait
    // loop on this thread, so the rule's state needs no lock.
    qint64 received = 0;
    connect(&queue, &DownloadQueue::progress, &queue, [this, &received](int, int, qlonglong done, qlonglong total) {
        received = done;
        emit progress(done, total);
    });
    SlowSourceCheck slowRule(m_slowLimits);
    QElapsedTimer clock;
    clock.start();
    QTimer checkTimer;
    checkTimer.setInterval(m_slowLimits.checkIntervalMs);
    connect(&checkTimer, &QTimer::timeout, &queue, [&] {
        if (!slowRule.isSlow() && slowRule.check(clock.elapsed(), received))
            queue.cancel();
    });
    checkTimer.start();
    queue.start(1);
    const bool inTime = queue.wait(kSourceTimeoutMs);
    checkTimer.stop();

    const QVector<DownloadQueue::Task> tasks = queue.tasks();
    if (inTime && !tasks.isEmpty() && tasks.first().state == DownloadQueue::Finished) {
        const PublishedChecksum published{package.checksumAlgorithm, QString::fromLatin1(package.checksum)};
        if (!published.isValid() || published.matchesFile(file))
            return true;
        attempt->reason = QStringLiteral("%1 提供的文件与发布的校验值不符").arg(source.host());
        return false;
    }
    if (slowRule.isSlow())
        attempt->reason = QStringLiteral("%1 速度过低（<%2 KB/s），已切源").arg(source.host()).arg(m_slowLimits.minKiBPerSec);
    else if (queue.isCancelled())
        attempt->cancelled = true;
    else if (tasks.isEmpty())
        attempt->reason = QStringLiteral("下载未开始");
    else if (!inTime)
        attempt->reason = QStringLiteral("%1 下载超时").arg(source.host());
    else
        attempt->reason = tasks.first().error;
    return false;
}

QString JavaManager::unpack(const QString& archive, const QString& runtimes, const QString& target, QString* error)
{
    // Unpacked beside the target and moved into place only when complete, so a
    // broken archive never leaves a half runtime that looks installed.
    QDir().mkpath(runtimes);
    QTemporaryDir staging(runtimes + QStringLiteral("/.unpack-XXXXXX"));
    if (!staging.isValid()) {
        *error = QStringLiteral("解压失败：无法写入 ") + runtimes;
        return {};
    }
    QString reason;
    switch (archiveKindOf(archive)) {
    case ArchiveKind::Zip:
        if (!unzipTo(archive, staging.path(), false, &reason)) {
            *error = reason;
            return {};
        }
        break;
    case ArchiveKind::GzipTar:
        if (!extractTarGz(archive, staging.path(), &reason)) {
            *error = QStringLiteral("解压失败：") + reason;
            return {};
        }
        break;
    case ArchiveKind::Unknown:
        *error = QStringLiteral("解压失败：不是 zip 或 tar.gz 压缩包");
        return {};
    }

    const QString unpacked = findRuntimeExecutable(staging.path());
    if (unpacked.isEmpty()) {
        *error = QStringLiteral("解压后未找到 java 可执行文件");
        return {};
    }
    QDir runtimeHome = QFileInfo(unpacked).dir();
    runtimeHome.cdUp();
    VersionsPlatform::makeRuntimeRunnable(runtimeHome.path());

    QDir(target).removeRecursively();
    if (!QDir().rename(staging.path(), target)) {
        *error = QStringLiteral("解压失败：无法写入 ") + target;
        return {};
    }
    staging.setAutoRemove(false);
    return findRuntimeExecutable(target);
}

QString JavaManager::fail(const QString& msg)
{
    emit finished(false, QString(), msg);
    return {};
}

void JavaManager::claimFolder(const QString& folder, int major, const QString& typeUpper)
{
    for (;;) {
        // Listen before looking, so a release between the two is not missed.
        QEventLoop loop;
        connect(this, &JavaManager::runtimeFolderReleased, &loop,
                [&loop, folder](const QString& released) {
                    if (released == folder)
                        loop.quit();
                },
                Qt::QueuedConnection);
        {
            QMutexLocker lock(&m_foldersMutex);
            if (!m_activeFolders.contains(folder)) {
                m_activeFolders.insert(folder);
                return;
            }
        }
        emit stageChanged(QStringLiteral("Java %1 %2 正在由另一个任务下载，等待它完成…").arg(major).arg(typeUpper));
        loop.exec();
    }
}

void JavaManager::releaseFolder(const QString& folder)
{
    {
        QMutexLocker lock(&m_foldersMutex);
        m_activeFolders.remove(folder);
    }
    emit runtimeFolderReleased(folder);
}
