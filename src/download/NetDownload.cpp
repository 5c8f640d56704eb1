#include "download/NetDownload.h"

#include "app/Endpoints.h"
#include "app/FileCheck.h"
#include "app/ZipReader.h"
#include "download/DownloadTask.h"
#include "download/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace vokhttp {

Options makeOptions(int connections, qint64 expectedSize, bool contentDeliveryHost, const QString& sha1)
{
    const bool smallFile = expectedSize >= 1 && expectedSize <= 1048575;
    Options o;
    o.connections = connections;
    o.fixedSegment = 0;
    o.minSegment = 262144;
    o.maxSegment = 4194304;
    o.segmentRetries = 16;
    o.connectTimeoutSec = 15;
    o.totalTimeoutSec = 0;
    o.lowSpeedLimit = 512;
    o.lowSpeedTimeSec = 12;
    o.backoffCapMs = 3000;
    o.verifySize = true;
    o.verifyHash = !sha1.isEmpty();
    o.hashAlgorithm = sha1.isEmpty() ? "sha256" : "sha1";
    o.expectedHash = sha1.toUtf8().toStdString();
    o.sizeKnown = expectedSize >= 1;
    o.speedFloor = smallFile ? 8192 : contentDeliveryHost ? 24576 : 49152;
    o.expectedSize = expectedSize >= 1 ? expectedSize : -1;
    o.insecure = false;
    o.keepPartial = false;
    o.userAgent = "VarnLauncher/1.0 (Qt)";
    o.progressIntervalMs = 120;
    o.slowGraceSec = smallFile ? 10 : contentDeliveryHost ? 4 : 6;
    return o;
}

} // namespace vokhttp

namespace net {

namespace {

constexpr qint64 kBigFile = 16777216;
constexpr int kBigSlots = 6;
// A candidate that is not the last one is given up after this many failed
// attempts per range, so a mirror that is down costs seconds, not minutes.
constexpr int kFallbackRetries = 1;

std::atomic<int> g_bigSlots{0};
std::atomic<qint64> g_verified{0};
std::atomic<qint64> g_unverified{0};

const QString kCancelled = QStringLiteral("已取消");
const QString kDiskFullText = QStringLiteral("磁盘空间不足：");
const QString kWriteFailedText = QStringLiteral("无法写入磁盘：");
const QString kRefusedSchemeText = QStringLiteral("不支持的下载地址：");

bool isCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

// Host and port of an endpoint, the identity a URL is compared with.
bool sameOrigin(const QUrl& url, const QString& endpointKey)
{
    const QUrl endpoint(Endpoints::base(endpointKey));
    const int defaultPort = url.scheme() == QLatin1String("http") ? 80 : 443;
    return endpoint.isValid() && url.host() == endpoint.host() &&
           url.port(defaultPort) == endpoint.port(endpoint.scheme() == QLatin1String("http") ? 80 : 443);
}

// Destinations being downloaded right now; a second call for one of them
// waits for the first instead of sharing its temporary file.
struct InFlight
{
    QMutex mutex;
    QWaitCondition released;
    QSet<QString> paths;
};

InFlight& inFlight()
{
    static InFlight table;
    return table;
}

class DestinationClaim
{
public:
    DestinationClaim(const QString& dest, const std::atomic<bool>* cancel)
        : m_path(QFileInfo(dest).absoluteFilePath())
    {
        InFlight& t = inFlight();
        QMutexLocker lock(&t.mutex);
        while (t.paths.contains(m_path)) {
            m_waited = true;
            if (isCancelled(cancel))
                return;
            t.released.wait(&t.mutex, 100);
        }
        t.paths.insert(m_path);
        m_owned = true;
    }
    ~DestinationClaim()
    {
        if (!m_owned)
            return;
        InFlight& t = inFlight();
        QMutexLocker lock(&t.mutex);
        t.paths.remove(m_path);
        t.released.wakeAll();
    }
    DestinationClaim(const DestinationClaim&) = delete;
    DestinationClaim& operator=(const DestinationClaim&) = delete;

    bool owned() const { return m_owned; }
    bool waited() const { return m_waited; }

private:
    QString m_path;
    bool m_owned = false;
    bool m_waited = false;
};

// The temporary file "<dest>.odl-part", held under an exclusive lock from
// the first attempt to the rename, so that another launcher on the same game
// directory can neither truncate it nor remove it while it is written, and
// only the bytes that were checked are renamed into place. Removed unless
// renamed.
class PartFile
{
public:
    explicit PartFile(const QString& path) : m_path(path.toUtf8().toStdString()) {}
    ~PartFile() { discard(); }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const std::string& path() const { return m_path; }
    // The descriptor holding the lock, for writing the download through.
    int descriptor() const { return m_fd; }
    // Takes the lock, waiting while another process holds it; false when
    // cancelled meanwhile or when the file cannot be created.
    bool acquire(const std::atomic<bool>* cancel)
    {
        for (;;) {
            bool heldElsewhere = false;
            m_fd = vokhttp::fileio::openLocked(m_path, &heldElsewhere);
            if (m_fd >= 0 || !heldElsewhere)
                return m_fd >= 0;
            m_waited = true;
            if (isCancelled(cancel))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Another holder had the file first (and may have finished the destination).
    bool waited() const { return m_waited; }
    // Renames the file to dest and lets the lock go; false when the rename failed.
    bool moveTo(const QString& dest)
    {
        if (!vokhttp::fileio::replace(m_path, dest.toUtf8().toStdString()))
            return false;
        vokhttp::fileio::close(m_fd);
        m_fd = -1;
        return true;
    }
    // Removes the file, then lets the lock go.
    void discard()
    {
        if (m_fd < 0)
            return;
        vokhttp::fileio::remove(m_path);
        vokhttp::fileio::close(m_fd);
        m_fd = -1;
    }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_waited = false;
};

// Jars (libraries, mods, installers) that came without a digest: an error
// page saved in their place is caught before it replaces anything. Other
// archives are judged by their contents by whoever opens them.
bool isJar(const QString& dest)
{
    return dest.endsWith(QLatin1String(".jar"), Qt::CaseInsensitive);
}

bool isReadableZip(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    ZipDirectory directory;
    return file.open(QIODevice::ReadOnly) && directory.read(&file) == ZipDirectory::Status::Ok;
}

// The player's text for a download that no other attempt can mend (a full disk, a refused
// address), empty for others.
QString finalFailureText(const std::string& taskError, const QString& dest)
{
    if (vokhttp::isRefusedScheme(taskError))
        return kRefusedSchemeText + QString::fromStdString(taskError.substr(std::strlen(vokhttp::kRefusedScheme)));
    if (taskError == vokhttp::kDiskFull)
        return kDiskFullText + dest;
    if (taskError == vokhttp::kWriteFailed)
        return kWriteFailedText + dest;
    return QString();
}

// (n, n) for a file that is already in place.
void reportPresent(const std::function<void(qint64, qint64)>& progress, const QString& dest, qint64 size)
{
    if (!progress)
        return;
    const qint64 n = size >= 1 ? size : QFileInfo(dest).size();
    progress(n, n);
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool isContentDeliveryHost(const QString& host)
{
    return host.contains(QLatin1String("modrinth.com")) || host.contains(QLatin1String("curseforge.com")) ||
           host.contains(QLatin1String("forgecdn.net"));
}

int connectionsFor(bool contentDeliveryHost, qint64 size)
{
    const qint64 s = qMax<qint64>(size, 0);
    if (s >= kBigFile)
        return 16;
    if (contentDeliveryHost)
        return s < 262144 ? 4 : 16;
    if (s < 524288)
        return 1;
    return s < 4194304 ? 4 : 8;
}

ConnectionPlan::ConnectionPlan(bool contentDeliveryHost, qint64 size)
{
    m_connections = connectionsFor(contentDeliveryHost, size);
    if (size < kBigFile)
        return;
    int inUse = g_bigSlots.load();
    while (inUse < kBigSlots) {
        if (g_bigSlots.compare_exchange_weak(inUse, inUse + 1)) {
            m_holdsSlot = true;
            return;
        }
    }
    m_connections = 4;
}

ConnectionPlan::~ConnectionPlan()
{
    if (m_holdsSlot)
        g_bigSlots.fetch_sub(1);
}

QList<QUrl> candidateUrls(const QUrl& url, bool useMirror)
{
    QList<QUrl> list;
    if (useMirror) {
        const QString path = url.path(QUrl::FullyDecoded);
        QString mirrored;
        if (sameOrigin(url, QStringLiteral("gameAssets")) && path.size() >= 4)
            mirrored = Endpoints::url(QStringLiteral("bmclapi"), QStringLiteral("/assets") + path);
        else if (sameOrigin(url, QStringLiteral("gameLibraries")) && path.size() >= 2)
            mirrored = Endpoints::url(QStringLiteral("bmclapi"), QStringLiteral("/maven") + path);
        const QUrl mirror(mirrored);
        if (!mirrored.isEmpty() && mirror.isValid() && mirror != url)
            list.append(mirror);
    }
    list.append(url);
    return list;
}

qint64 verifiedDownloads()
{
    return g_verified.load();
}

qint64 unverifiedDownloads()
{
    return g_unverified.load();
}

bool isLocalWriteFailure(const QString& reason)
{
    return reason.startsWith(kDiskFullText) || reason.startsWith(kWriteFailedText);
}

bool download(const QUrl& url, const QString& dest, const QString& sha1, qint64 size,
              const std::function<void(qint64, qint64)>& progress, QString* error, bool useMirror,
              std::atomic<bool>* cancel)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    if (!vokhttp::isDownloadScheme(address.toUtf8().toStdString()))
        return fail(error, kRefusedSchemeText + address);
    if (fileMatches(dest, sha1, size)) {
        reportPresent(progress, dest, size);
        if (error)
            *error = QString();
        return true;
    }
    static std::once_flag curlOnce;
    std::call_once(curlOnce, [] { curl_global_init(CURL_GLOBAL_ALL); });

    const DestinationClaim claim(dest, cancel);
    if (!claim.owned())
        return fail(error, kCancelled);
    PartFile part(dest + QStringLiteral(".odl-part"));
    // The folder is made when the file cannot be created without it: most
    // files of a batch share folders that exist already.
    bool acquired = part.acquire(cancel);
    if (!acquired && !isCancelled(cancel)) {
        ensureDir(QFileInfo(dest).absolutePath());
        acquired = part.acquire(cancel);
    }
    if (!acquired)
        return fail(error, isCancelled(cancel) ? kCancelled : QStringLiteral("无法创建临时文件：") + dest);
    // Whoever held the destination before may have finished it.
    if ((claim.waited() || part.waited()) && fileMatches(dest, sha1, size)) {
        reportPresent(progress, dest, size);
        if (error)
            *error = QString();
        return true;
    }

    const bool cdn = isContentDeliveryHost(url.host(QUrl::FullyDecoded));
    const ConnectionPlan plan(cdn, size);
    std::function<void(const vokhttp::Progress&)> adaptor;
    if (progress) {
        adaptor = [&progress](const vokhttp::Progress& p) {
            progress(p.downloadedBytes, p.totalBytes < 1 ? p.downloadedBytes : p.totalBytes);
        };
    }

    const QList<QUrl> candidates = candidateUrls(url, useMirror);
    QString reason = QStringLiteral("未知错误");
    bool finalFailure = false; // a full disk or a refused address: no other try can do better

    auto attempt = [&](const QUrl& candidate, int connections, bool last) {
        vokhttp::Options options = vokhttp::makeOptions(connections, size, cdn, sha1);
        if (connections == 1)
            options.sizeKnown = size > 0;
        if (!last)
            options.segmentRetries = kFallbackRetries;
        options.keepPartial = true; // the part file is ours to remove, under its lock
        // Each attempt sets the file's length afresh and hashes only the bytes it writes,
        // so what an earlier attempt or another launcher left in it counts for nothing.
        vokhttp::DownloadTask task(candidate.toString(QUrl::FullyEncoded).toUtf8().toStdString(), part.path(),
                                   options, adaptor);
        task.cancelFlag = cancel;
        task.heldOutput = part.descriptor();
        if (task.run()) {
            if (!sha1.isEmpty() || !isJar(dest) || isReadableZip(part.path()))
                return true;
            reason = QStringLiteral("不是有效的压缩包（可能是错误页面）");
            return false;
        }
        reason = finalFailureText(task.error, dest);
        finalFailure = !reason.isEmpty();
        if (!finalFailure)
            reason = QString::fromStdString(task.error);
        return false;
    };

    for (int i = 0; i < candidates.size(); ++i) {
        const QUrl& candidate = candidates[i];
        const bool last = i == candidates.size() - 1;
        if (isCancelled(cancel))
            return fail(error, kCancelled);
        bool ok = false;
        if (plan.connections() >= 2) {
            ok = attempt(candidate, plan.connections(), last);
            if (!ok && isCancelled(cancel))
                return fail(error, kCancelled);
            // A missing file is not found by fewer connections, nor does a full disk get emptier;
            // other failures get one plain try.
            if (!ok && !finalFailure && !reason.contains(QLatin1String("404")))
                ok = attempt(candidate, 1, last);
        } else {
            ok = attempt(candidate, 1, last);
        }
        if (!ok) {
            if (isCancelled(cancel))
                return fail(error, kCancelled);
            if (finalFailure)
                break; // another source would only fill the same disk, or be sent to the same place
            continue;  // a 404 from the mirror moves on to the next source as well
        }

        if (part.moveTo(dest)) {
            (sha1.isEmpty() ? g_unverified : g_verified).fetch_add(1);
            if (error)
                *error = QString();
            return true;
        }
        reason = QStringLiteral("重命名失败: ") + dest;
    }
    return fail(error, reason);
}

} // namespace net
