/*
 * Fetches, checks, installs and launches the helper program. A download run goes from
 * downloadBinary() through fetchArchive() and startTransfer() to installArchive(), with slow steps
 * on worker threads or in m_transfer, and leaves through endRun(). m_downloading admits one run at
 * a time. Once the program is installed, start() checks its digest and hands it to m_control, to
 * which the room methods simply forward.
 */
#include "online/Terracotta.h"

#include "app/Config.h"
#include "app/FileCheck.h"
#include "download/MirrorProbe.h"
#include "online/TerracottaControl.h"
#include "online/TerracottaRelease.h"
#include "online/TerracottaTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QtConcurrent>

namespace {

constexpr int kProbeTimeMs = 3500;
constexpr qint64 kProbeBytes = 131072;

TerracottaInstaller defaultInstaller()
{
    const HostPlatform host = HostPlatform::current();
    return TerracottaInstaller(QFileInfo(configPath()).absolutePath() + QStringLiteral("/tools"), host,
                               terracotta::pinnedSha256(host));
}

} // namespace

Terracotta& Terracotta::instance()
{
    // Built on the first call, so the configuration path is read then and not at program load.
    static Terracotta terracotta(defaultInstaller());
    return terracotta;
}

// m_transfer and m_control receive m_network while they are being constructed. Members are
// initialised in declaration order, so m_network has to stay declared before both.
Terracotta::Terracotta(const TerracottaInstaller& installer, QObject* parent)
    : QObject(parent), m_installer(installer), m_network(new QNetworkAccessManager(this)),
      m_transfer(new TerracottaTransfer(m_network, this)), m_control(new TerracottaControl(m_network, this)),
      m_ranker([](const QList<QUrl>& candidates) { return rankMirrors(candidates, kProbeTimeMs, kProbeBytes); })
{
    // Looks at m_installer at the time of the check, so a digest learned later, during a run, is
    // the one applied.
    m_transfer->setArchiveCheck([this](const QString& path) { return m_installer.archiveMatches(path); });
    connect(m_transfer, &TerracottaTransfer::logLine, this, &Terracotta::logLine);
    connect(m_transfer, &TerracottaTransfer::progress, this, &Terracotta::progress);
    connect(m_transfer, &TerracottaTransfer::succeeded, this,
            [this](const QString& archive) { installArchive(archive, true); });
    connect(m_transfer, &TerracottaTransfer::failed, this, [this](const QString& message) { endRun(false, message); });
    connect(m_control, &TerracottaControl::logLine, this, &Terracotta::logLine);
    connect(m_control, &TerracottaControl::changed, this, &Terracotta::changed);
}

Terracotta::~Terracotta() = default;

QString Terracotta::version()
{
    return terracotta::version();
}

void Terracotta::setWatchdogInterval(int ms)
{
    m_transfer->setWatchdogInterval(ms);
}

void Terracotta::setTransferTimeout(int ms)
{
    m_transfer->setTransferTimeout(ms);
}

void Terracotta::downloadBinary()
{
    if (m_downloading)
        return;
    // Stays set across all the asynchronous steps until endRun() clears it; a second call in
    // between is ignored.
    m_downloading = true;
    if (!m_installer.expectedSha256().isEmpty()) {
        fetchArchive();
        return;
    }
    // No digest pinned: the release's own page says what the archive must be.
    emit logLine(QStringLiteral("正在从发行页读取校验值…"));
    struct Published
    {
        QString sha256;
        QString error;
    };
    auto* watcher = new QFutureWatcher<Published>(this);
    connect(watcher, &QFutureWatcher<Published>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const Published published = watcher->result();
        // Without a digest the run ends here, before anything is downloaded.
        if (published.sha256.isEmpty()) {
            endRun(false, QStringLiteral("无法取得陶瓦发行包的校验值，未安装：") + published.error);
            return;
        }
        m_installer.setExpectedSha256(published.sha256);
        fetchArchive();
    });
    // The worker gets a copy of the platform and touches no member; its result is taken up in the
    // finished handler above, which runs in this object's thread.
    watcher->setFuture(QtConcurrent::run([platform = m_installer.platform()] {
        Published published;
        published.sha256 = terracotta::publishedSha256(platform, &published.error);
        return published;
    }));
}

void Terracotta::fetchArchive()
{
    // A release archive the player put into the tools folder by hand spares the download.
    const QString manual = toolsDir() + QLatin1Char('/') + assetName();
    if (QFileInfo(manual).isFile()) {
        if (m_installer.archiveMatches(manual)) {
            emit logLine(QStringLiteral("使用手动放置的 ") + assetName());
            // false keeps the player's own file in place after the installation.
            installArchive(manual, false);
            return;
        }
        emit logLine(QStringLiteral("手动放置的 ") + assetName() + QStringLiteral(" 校验不符，改为下载"));
    }

    emit logLine(QStringLiteral("正在测速下载源…"));
    const QStringList candidates = terracotta::mirrorUrls(m_installer.platform());
    QList<QUrl> urls;
    for (const QString& candidate : candidates)
        urls << QUrl(candidate);
    auto* watcher = new QFutureWatcher<QList<QUrl>>(this);
    // The candidate list is captured along with the watcher, because orderSources() needs both the
    // original list and the measured ranking.
    connect(watcher, &QFutureWatcher<QList<QUrl>>::finished, this, [this, watcher, candidates] {
        watcher->deleteLater();
        startTransfer(terracotta::orderSources(candidates, watcher->result()));
    });
    // The ranker is copied into the task, so the worker does not read m_ranker while it runs.
    watcher->setFuture(QtConcurrent::run([ranker = m_ranker, urls] { return ranker(urls); }));
}

void Terracotta::startTransfer(const QStringList& sources)
{
    const QString folder = m_installer.downloadDir();
    // An empty folder must give an empty path; joining it with the name would point at the root
    // directory.
    const QString archive = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + assetName();
    const QString exhausted = QStringLiteral("下载失败：所有加速源都没通。挂代理后再试，或手动下载 ") + assetName() +
                              QStringLiteral(" 放到 ") + QDir::toNativeSeparators(toolsDir());
    m_transfer->start(sources, archive.isEmpty() ? QString() : archive + QStringLiteral(".part"), archive,
                      exhausted);
}

void Terracotta::installArchive(const QString& archivePath, bool removeArchive)
{
    QString exe;
    QString error;
    const bool ok = m_installer.install(archivePath, &exe, &error);
    // A downloaded archive is removed whether or not the installation worked, so a failed one is
    // not left behind.
    if (removeArchive)
        QFile::remove(archivePath);
    if (!ok) {
        endRun(false, error);
        return;
    }
    emit logLine(QStringLiteral("陶瓦已安装：") + QDir::toNativeSeparators(exe));
    // Ends the run before changed() goes out, so its slots already see the download as over.
    endRun(true, QStringLiteral("陶瓦 %1 已就绪").arg(version()));
    emit changed();
}

void Terracotta::start()
{
    if (m_control->isRunning()) {
        emit logLine(QStringLiteral("陶瓦已在运行"));
        return;
    }
    if (!isInstalled()) {
        emit logLine(QStringLiteral("未找到陶瓦程序，请先点击「下载陶瓦」"));
        emit changed();
        return;
    }
    // Only the program as it was installed runs: a changed file is refused.
    const QString exe = exePath();
    const QString recorded = m_installer.recordedSha256();
    // A missing recorded digest is refused just like one that differs. The file is hashed again at
    // each launch, so a change made since the installation is noticed.
    if (recorded.isEmpty() || fileHashHex(exe, QCryptographicHash::Sha256) != recorded) {
        emit logLine(QStringLiteral("陶瓦程序校验失败，请重新下载"));
        emit changed();
        return;
    }
    m_control->start(exe);
}

void Terracotta::stop()
{
    m_control->stop();
}

bool Terracotta::isRunning() const
{
    return m_control->isRunning();
}

void Terracotta::host(const QString& playerName)
{
    m_control->host(playerName);
}

void Terracotta::join(const QString& roomCode, const QString& playerName)
{
    m_control->join(roomCode, playerName);
}

void Terracotta::reset()
{
    m_control->reset();
}

int Terracotta::controlPort() const
{
    return m_control->controlPort();
}

const QJsonObject& Terracotta::state() const
{
    return m_control->state();
}

QString Terracotta::difficulty() const
{
    return m_control->difficulty();
}

// Each way out of a run has to pass here once; a path that skipped it would leave m_downloading
// set and block later downloads.
void Terracotta::endRun(bool ok, const QString& message)
{
    // Cleared before downloadDone() is emitted, so a slot may call downloadBinary() again at once.
    m_downloading = false;
    m_installer.tidyDownloadDir();
    emit downloadDone(ok, message);
}
