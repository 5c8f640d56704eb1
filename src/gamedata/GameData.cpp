/*
 * Decides whether the game data has to be built, runs the build on a pool thread and reports its
 * course through signals. ensure() moves m_status from one state to another and may call
 * startBuild(). The worker touches no status itself: it posts progress and result to this object's
 * thread, where onBuildDone() finishes the job. Of the members, the worker shares just the atomic
 * m_stop, and stop() has to join it before the object goes away.
 */
#include "gamedata/GameData.h"

#include "app/Config.h"
#include "gamedata/AssetStore.h"
#include "gamedata/BlockTextures.h"
#include "gamedata/GameDataSource.h"
#include "versions/VersionManager.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent>

GameData* GameData::instance()
{
    static GameData service;
    return &service;
}

GameData::GameData()
{
    // Lets the status travel through queued signal connections.
    qRegisterMetaType<GameDataStatus>();
    m_gameDir = [] { return Config::instance().gameDir; };
    connect(&VersionManager::instance(), &VersionManager::installFinished, this,
            [this](bool ok) { onVersionInstalled(ok); });
    // Joins the worker while the application object still exists. The destructor calls stop()
    // again, which does no harm once the build has ended.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &GameData::stop);
}

GameData::~GameData()
{
    stop();
}

QString GameData::outputDir() const
{
    return m_outputDir.isEmpty() ? gameDataDir() : m_outputDir;
}

void GameData::setStatus(const GameDataStatus& status)
{
    m_status = status;
    emit statusChanged(m_status);
}

void GameData::ensure()
{
    // Keeps to one build at a time, since m_build and m_stop serve a single worker.
    if (m_status.state == GameDataStatus::Building)
        return;
    // Looks at the disk on each call, so data that has been deleted is noticed. After a failed
    // build the call tries again.
    if (hasGameData(outputDir())) {
        if (m_status.state != GameDataStatus::Present)
            setStatus({GameDataStatus::Present, QString(), 0, 0, QString()});
        return;
    }
    const QString gameDir = m_gameDir();
    const GameDataSource source = findGameDataSource(gameDir);
    if (!source.isValid()) {
        setStatus({GameDataStatus::NoVersion, QString(), 0, 0, QString()});
        return;
    }
    startBuild(gameDir, source.versionId);
}

void GameData::startBuild(const QString& gameDir, const QString& versionId)
{
    // Cleared before the worker starts, or a stop from an earlier build would end this one at
    // once.
    m_stop = false;
    setStatus({GameDataStatus::Building, versionId, 0, 0, QString()});
    emit buildStarted(versionId);
    const QString output = outputDir();
    // The service lives until exit and joins the build first, so the task may call back into it.
    m_build = QtConcurrent::run(QThreadPool::globalInstance(), [this, gameDir, versionId, output] {
        GameDataBuilder builder(gameDir, versionId, output);
        builder.setStopFlag(&m_stop);
        builder.setProgress([this](int done, int total) {
            // Runs on the worker and only queues the call. It never waits for the GUI thread, so
            // stop() can block there without a deadlock.
            QMetaObject::invokeMethod(
                this,
                [this, done, total] {
                    if (m_status.state != GameDataStatus::Building)
                        return;
                    m_status.done = done;
                    m_status.total = total;
                    emit statusChanged(m_status);
                    emit buildProgress(done, total);
                },
                Qt::QueuedConnection);
        });
        const GameDataBuildResult result = builder.run();
        // Queued after the progress calls to the same object, so it arrives after them.
        QMetaObject::invokeMethod(
            this, [this, result] { onBuildDone(result); }, Qt::QueuedConnection);
        return result;
    });
}

void GameData::onBuildDone(const GameDataBuildResult& result)
{
    if (m_status.state != GameDataStatus::Building)
        return;
    if (!result.ok) {
        setStatus({GameDataStatus::Failed, m_status.version, 0, 0, result.error});
        emit buildFinished(false, result.error);
        return;
    }
    // Callers hold copies of what they read, so emptying the stores leaves nothing stale;
    // a view opened next sees the new textures.
    AssetStore::instance()->reset();
    resetAtlasCaches();
    setStatus({GameDataStatus::Present, result.sourceVersion, 0, 0, QString()});
    emit buildFinished(true, result.sourceVersion);
}

void GameData::onVersionInstalled(bool ok)
{
    // A failed build is not retried here, and in the Unknown state no tool has asked for data yet.
    if (ok && m_status.state == GameDataStatus::NoVersion)
        ensure();
}

void GameData::stop()
{
    // The flag goes first, so the wait lasts only until the builder's next check. A
    // default-constructed future returns at once.
    m_stop = true;
    m_build.waitForFinished();
}

void GameData::openVersionsPage()
{
    if (m_opener)
        m_opener();
}
