#pragma once

#include "download/DownloadJob.h"
#include "versions/InstallerProcess.h"
#include "versions/LibraryEntry.h"
#include "versions/LoaderVersions.h"
#include "versions/VersionInfo.h"
#include "versions/VersionResolver.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

// The process-wide entry to game versions: the game-directory layout, version
// JSON resolution, the installed list, the version catalogue, and the install
// and repair tasks, which run on the global thread pool and report through the
// signals below. The game directory is the setting gameDir at each call.
class VersionManager : public QObject
{
    Q_OBJECT

public:
    // Created on first use, on the GUI thread.
    static VersionManager& instance();

    QString versionsDir() const;
    QString librariesDir() const;
    QString assetsDir() const;
    QString versionJsonPath(const QString& id) const;

    static QJsonObject readJson(const QString& path);
    // Atomic write of indented JSON; false (with a warning) when it could not be written.
    static bool writeJson(const QString& path, const QJsonObject& obj);

    // The version and its whole inheritance chain are present, down to the client jar.
    bool isInstalled(const QString& id) const;
    // The version JSON merged with its ancestors plus "_jar"; empty for a missing or damaged version.
    QJsonObject resolvedJson(const QString& id);
    // The same below gameDir (for pool threads, which must not read the settings).
    QJsonObject resolvedJson(const QString& gameDir, const QString& id);
    // The libraries of a version JSON that apply to this machine.
    QList<LibraryEntry> libraries(const QJsonObject& json) const;
    // Forgets cached resolutions that involve id; call after installing or deleting a version.
    void forgetVersion(const QString& id);

    // The installed versions, ordered by folder name (reads the disk).
    QList<VersionInfo> installedVersions() const;
    // The catalogue from the cache file, in file order.
    QList<VersionInfo> cachedManifest() const;
    // Fetches the catalogue in the background: one manifestReady or manifestFailed
    // follows. Ignored while a fetch is already running.
    void fetchManifest();

    // Installs a vanilla version in the background: stageChanged and
    // installProgress while it runs, then installFinished (or installRefused
    // at once while another install runs).
    void installVanilla(const QString& id);
    // Downloads the missing or damaged files of an installed version in the
    // background: repairStage, repairProgress, then repairFinished. May run beside an install.
    // A DownloadCenter::cancelAll after this call cancels it ("补全已取消").
    void repairVersion(const QString& id);
    // The files of version id that are absent or damaged below gameDir: client
    // jar, libraries, asset index and logging configuration by size and SHA-1,
    // asset objects by size. The version is resolved below gameDir too, so a
    // repair never reads the settings from its pool thread. Names from the
    // JSON or the asset index that would leave their folder are left out and,
    // when unsafe is given, appended to it.
    QList<DownloadJob> missingFiles(const QString& id, const QString& gameDir, QStringList* unsafe = nullptr);
    // Appends a job for a file that is not present (quick: by size only).
    static void addIfMissing(QList<DownloadJob>& list, const QUrl& url, const QString& dest, const QString& sha1,
                             qint64 size, const QString& name, bool quick);

    // Loader installs on top of an installed game version, each in the
    // background like installVanilla and ending in one installFinished (or
    // installRefused while another install runs). Values that would leave
    // their folder as part of a file name end the request at once with
    // installFinished (false, ...), busy untouched.
    //
    // Fabric ("fabric"), Quilt ("quilt") or Legacy Fabric ("legacyfabric"):
    // the profile as version "<gv>-<kind>-<lv>" and its libraries. A refusal
    // while busy names the game version.
    void installLoader(const QString& kind, const QString& gameVersion, const QString& loaderVersion);
    void installFabric(const QString& gameVersion, const QString& loaderVersion);
    // OptiFine key "type/patch" and LiteLoader installer address: the official
    // installer is opened for the player, who finishes the install in it.
    void installOptiFine(const QString& gameVersion, const QString& key);
    void installLiteLoader(const QString& gameVersion, const QString& installerUrl);
    // Forge "<gv>-<build>" and NeoForge versions: the installer runs headless into the game directory.
    void installForge(const QString& gameVersion, const QString& forgeVersion);
    void installNeoForge(const QString& gameVersion, const QString& neoforgeVersion);
    // Downloads the installer at url, checks it, and opens it for the player.
    void installViaGuiInstaller(const QString& name, const QString& gameVersion, const QString& url,
                                const QString& versionId);
    // Downloads the installer at url, checks it, and runs it headless to its end.
    void installViaInstaller(const QString& name, const QString& gameVersion, const QString& loaderVersion,
                             const QString& url, const QString& versionId);
    // The Java executable that runs installers (see InstallerJava.h); empty when none is found.
    QString findJavaForInstaller() const;
    // Start and run limits of headless installers started from now on (tests shorten them).
    void setInstallerRun(const HeadlessInstallerRun& run) { m_installerRun = run; }

    // Whether an install task is running.
    bool isBusy() const { return m_busy; }

    // Loader version lists (see LoaderVersions): blocking network reads, for pool threads only.
    static QString loaderMetaBase(const QString& kind) { return LoaderVersions::loaderMetaBase(kind); }
    static QStringList loaderVersions(const QString& gameVersion, const QString& kind)
    {
        return LoaderVersions::loaderVersions(gameVersion, kind);
    }
    static QStringList fabricVersions(const QString& gameVersion)
    {
        return LoaderVersions::fabricVersions(gameVersion);
    }
    static QStringList forgeVersions(const QString& gameVersion) { return LoaderVersions::forgeVersions(gameVersion); }
    static QStringList neoforgeVersions(const QString& gameVersion)
    {
        return LoaderVersions::neoforgeVersions(gameVersion);
    }
    static QStringList optifineVersions(const QString& gameVersion)
    {
        return LoaderVersions::optifineVersions(gameVersion);
    }
    static QStringList liteloaderVersions(const QString& gameVersion)
    {
        return LoaderVersions::liteloaderVersions(gameVersion);
    }
    static bool compareLoaderVersions(const QString& a, const QString& b)
    {
        return LoaderVersions::compareLoaderVersions(a, b);
    }
    static QList<QPair<QString, QString>> availableLoaderVersions(const QString& gameVersion, const QString& kind)
    {
        return LoaderVersions::availableLoaderVersions(gameVersion, kind);
    }

signals:
    void manifestReady(const QList<VersionInfo>& versions);
    void manifestFailed(const QString& error);
    void stageChanged(const QString& text);
    void installProgress(int finished, int total, qlonglong bytes, qlonglong totalBytes);
    void installFinished(bool ok, const QString& versionId, const QString& message);
    // An install asked for while another runs: nothing was started, and the
    // running install's signals and displays are left alone.
    void installRefused(const QString& versionId, const QString& message);
    void repairStage(const QString& text);
    void repairProgress(int finished, int total, qlonglong bytes, qlonglong totalBytes);
    void repairFinished(bool ok, int fixed, const QString& error);

private:
    // Admits one install at a time: false (with installRefused) while one runs.
    bool beginInstall(const QString& versionId);
    // Ends the running install: forgets cached resolutions of the version,
    // clears the busy flag, then emits installFinished.
    void endInstall(bool ok, const QString& versionId, const QString& message);

    VersionManager();
    Q_DISABLE_COPY(VersionManager)

    static QString gameDir();

    VersionResolver m_resolver;
    std::atomic_bool m_busy{false};
    std::atomic_bool m_fetching{false};
    HeadlessInstallerRun m_installerRun;
};
