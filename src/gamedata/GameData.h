#pragma once

#include "gamedata/GameDataBuilder.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

// What the tools show about the game data.
struct GameDataStatus
{
    enum State { Unknown, Present, NoVersion, Building, Failed };
    State state = Unknown;
    QString version; // the version being built from
    int done = 0;
    int total = 0;
    QString error; // the reason of a failed build
};

// The GUI-thread service that keeps the game data present: a tool that needs
// it calls ensure(); the build runs on the global pool, and a finished build
// empties the asset store and the block pictures so that the tools read the new files.
class GameData : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(GameData)

public:
    // Created on first use, on the GUI thread.
    static GameData* instance();
    ~GameData() override;

    GameDataStatus status() const { return m_status; }
    GameDataStatus::State state() const { return m_status.state; }

    // Present data: nothing. A suitable installed version: its build starts.
    // None: waits, and the next finished version install tries again.
    void ensure();
    // Stops a running build and waits for it (at exit).
    void stop();

    // How the panel's "去安装版本" shows the versions page; the main window sets it.
    void setVersionsPageOpener(std::function<void()> opener) { m_opener = std::move(opener); }
    bool canOpenVersionsPage() const { return bool(m_opener); }
    void openVersionsPage();

    // Where the data is built and which game directory is read (tests); by
    // default gameDataDir() and the setting gameDir at each call.
    void setOutputDir(const QString& dir) { m_outputDir = dir; }
    void setGameDirSource(std::function<QString()> source) { m_gameDir = std::move(source); }

signals:
    void statusChanged(const GameDataStatus& status);
    void buildStarted(const QString& version);
    void buildProgress(int done, int total);
    void buildFinished(bool ok, const QString& message);

private:
    GameData();
    void setStatus(const GameDataStatus& status);
    void startBuild(const QString& gameDir, const QString& versionId);
    void onBuildDone(const GameDataBuildResult& result);
    void onVersionInstalled(bool ok);
    QString outputDir() const;

    GameDataStatus m_status;
    QFuture<GameDataBuildResult> m_build;
    std::atomic_bool m_stop{false};
    std::function<void()> m_opener;
    std::function<QString()> m_gameDir;
    QString m_outputDir;
};

Q_DECLARE_METATYPE(GameDataStatus)
