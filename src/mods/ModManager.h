#pragma once

#include "app/Http.h"
#include "mods/ModRecords.h"
#include "mods/ModpackPlan.h"

#include <QHash>
#include <QJsonArray>
#include <QMetaObject>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <functional>
#include <memory>
#include <QSet>
#include <QString>
#include <QStringList>

class DownloadQueue;
class QImage;
class QNetworkAccessManager;

// The process-wide manager of what the launcher fetches from Modrinth:
// searches and version lists (this file), installs with dependencies,
// modpacks, the local content folders, the update check and project icons.
//
// Network work runs as one task per call on the global thread pool, on copies
// of its inputs taken on the GUI thread (no task reads the settings); results
// come back queued to the manager's thread, where the signals are emitted.
class ModManager : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ModManager)

public:
    // The one manager of the program, created on first use (on the GUI thread).
    static ModManager* instance();
    // Tests make managers of their own; the program uses instance().
    explicit ModManager(QObject* parent = nullptr);
    ~ModManager() override;

    // Starts a search; searchFinished or searchFailed follows, only for the
    // latest search started (replies to older ones are dropped).
    void search(const QString& query, int offset, int limit, const QString& kind, const ModFilter& filter);
    // Lists one project's versions (newest first); versionsReady follows, only
    // for the latest call for that project. noFilter sends no filter at all.
    void fetchVersions(const QString& projectId, const ModFilter& filter, bool noFilter);

    // One blocking GET of a project's version list (pool threads only).
    static HttpResult queryVersions(const QString& projectId, bool noFilter, const ModFilter& filter, bool filtered);
    // The filtered list, or the unfiltered one when the filtered list is empty;
    // *ok is the success of the last request, *unfiltered (when given) tells
    // that the fallback list was returned. Blocking, pool threads only.
    static QJsonArray listVersions(const QString& projectId, bool noFilter, const ModFilter& filter, bool* ok,
                                   bool* unfiltered = nullptr);
    static bool parsePrimaryFile(const QJsonObject& version, ModFile* file, QString* projectId)
    {
        return ::parsePrimaryFile(version, file, projectId);
    }

    // Installs. One install runs at a time: a request while one runs (its
    // resolution, downloads, a modpack's unpack and file batch) is refused at
    // once with installRefused. Each install ends with one installFinished.

    // Looks a project up by slug or id and installs its newest version, with
    // its required dependencies, into the folder of its project type.
    void installBySlug(const QString& slug);
    // Installs one chosen version of a project with its required dependencies.
    void installVersion(const QString& projectId, const QString& versionId, const QString& title,
                        const QString& kind, const ModFilter& filter);
    // Installs the newest matching version of each project, as the manager's current kind.
    void resolveAsync(const QStringList& projectIds, const QString& title, const ModFilter& filter);
    // Sets the kind, announces the stage and resolves; an empty list does nothing.
    void installProjects(const QStringList& projectIds, const QString& title, const QString& kind,
                         const ModFilter& filter);
    // Installs a downloaded ".mrpack": unpacks and checks it, downloads its
    // files, then places overrides and files; ends with modpackInstalled.
    void installModpack(const QString& mrpackPath, const QString& title);
    bool isInstalling() const { return m_installing; }
    // How many files the latest install resolved (0: nothing was found).
    int lastResolvedCount() const { return m_lastResolvedCount; }

    // The content folder of a kind under the game directory ("mods" for any unknown kind).
    static QString contentDir(const QString& gameDir, const QString& kind);
    // The same under the setting gameDir.
    QString contentDir(const QString& kind) const;

    // One install's resolution on a pool thread: the files found in discovery
    // order, the projects already visited, and what was left out.
    struct Resolution
    {
        QString kind;
        ModFilter filter;
        QList<ModFile> files;
        QSet<QString> visited;
        int failed = 0;
    };
    // The newest matching version of a project and its required dependencies
    // (levels 0 to 4). Blocking, pool threads only.
    static void resolveProject(const QString& projectId, Resolution& resolution, int depth);
    // An exact version and its required dependencies. Blocking, pool threads only.
    static void resolveVersion(const QString& versionId, Resolution& resolution, int depth);
    // Keeps the first file of each file name.
    static QList<ModFile> uniqueByName(const QList<ModFile>& files);
    // Download threads of an install for the setting threads: threads / 4 within 1..16
    // (within 2..16 for a modpack's files).
    static int installThreads(int threads) { return qBound(1, threads / 4, 16); }
    static int modpackThreads(int threads) { return qBound(2, threads / 4, 16); }

    // Local content, on the GUI thread, under the setting gameDir.
    QString modsDir() const;
    QString shaderpacksDir() const;
    QList<LocalMod> localMods() const;
    QList<LocalMod> localPacks() const;
    // Switches a mod of the mods folder on or off by renaming; true when it is
    // (now) in the wanted state. fileName must be a plain name of the folder.
    bool setModEnabled(const QString& fileName, bool enabled);
    void setAllModsEnabled(bool enabled);
    // Deletes a mod of the mods folder; "无法删除 " + name in *error on failure.
    bool deleteMod(const QString& fileName, QString* error);

    // Asks the service for newer versions of the installed mods: updateFound
    // per mod, then updateCheckFinished (checked, updatable), (0, -1) when the
    // service cannot be reached.
    void checkUpdates();

    // The icon arrives as iconReady, at once when it is in the table. Only
    // https (plain http only to this machine); at most 2 MiB and 2048 x 2048.
    void requestIcon(const QString& url);
    // Empties the icon table and the process-wide pixmap cache; the disk cache stays.
    void clearIconCache();
    // The disk cache file of an icon URL.
    QString iconCachePath(const QString& url) const;
    // Time after which an icon request gives up (15 s).
    void setIconTimeoutMs(int ms) { m_iconTimeoutMs = ms; }

    DownloadQueue* queue() const { return m_queue; }
    QString batchTitle() const { return m_batchTitle; }
    QString kind() const { return m_kind; }
    int batchCount() const { return m_batchCount; }

signals:
    void searchFinished(const QList<ModHit>& hits, int total);
    void searchFailed(const QString& error);
    void installStage(const QString& text);
    void installProgress(int done, int total, qlonglong bytes, qlonglong totalBytes);
    void installFinished(int ok, int failed, const QString& title);
    void modpackInstalled(bool ok, const QString& message);
    void iconReady(const QString& url, const QPixmap& pixmap);
    void localModsChanged();
    void updateFound(const QString& fileName, const QString& latestVersion);
    void updateCheckFinished(int checked, int updatable);
    void versionsReady(const QString& projectId, const QJsonArray& versions);
    // An install asked for while another runs; nothing was started.
    void installRefused(const QString& title, const QString& reason);

private:
    // Admits one install at a time; false (with installRefused) while one runs.
    bool beginInstall(const QString& title);
    // Ends the running install with its one installFinished.
    void finishInstall(int ok, int failed, const QString& title);
    void startResolution(const QStringList& projectIds, const QString& versionId, const QString& title,
                         const QString& kind, const ModFilter& filter);
    // Turns the resolved files into download jobs and starts the queue (GUI thread).
    void startDownloads(const QList<ModFile>& files, const QString& title, const QString& kind, int failedBefore);
    void onQueueFinished(int failed);
    void startModpack(const QString& mrpackPath, const QString& title);
    void onModpackPlanned(const ModpackPlan& plan, const QString& title);
    void placeModpackFiles();
    // Ends a modpack install with its one modpackInstalled.
    void finishModpack(bool ok, const QString& message);
    // Scales an icon, keeps it in the table and announces it.
    void acceptIcon(const QString& url, const QImage& image);

    // Runs work on the pool and hands its result to deliver on this object's thread,
    // unless the manager is gone by then.
    template<typename Work, typename Deliver>
    void runTask(Work work, Deliver deliver);

    DownloadQueue* m_queue = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QHash<QString, QPixmap> m_icons;
    QString m_batchTitle;
    QString m_kind = QStringLiteral("mod");
    int m_batchCount = 0;

    bool m_installing = false;
    int m_lastResolvedCount = 0;
    int m_failedBeforeBatch = 0; // files refused or left out before the batch started
    QString m_installGameDir;    // the game directory of the running install
    // Runs once after the current batch's installFinished (the modpack's next step).
    std::function<void(int failed)> m_afterBatch;
    std::shared_ptr<ModpackPlan> m_modpack; // the pack being installed, with its private folder

    int m_iconTimeoutMs = 15000;
    quint64 m_searchSerial = 0;
    QHash<QString, quint64> m_versionSerials;
};

template<typename Work, typename Deliver>
void ModManager::runTask(Work work, Deliver deliver)
{
    const QPointer<ModManager> self(this);
    QtConcurrent::run(QThreadPool::globalInstance(), [self, work = std::move(work), deliver = std::move(deliver)] {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, deliver, result = std::move(result)] {
                if (self)
                    deliver(*self, result);
            },
            Qt::QueuedConnection);
    });
}
