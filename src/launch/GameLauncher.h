#pragma once

#include "app/HostPlatform.h"
#include "launch/CrashAnalysis.h"
#include "versions/JavaRuntime.h"
#include "versions/LibraryEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>

class GameProcess;

// What a launch asks of the version and Java managers. The launcher starts
// with the real managers; tests put in their own.
struct LaunchServices
{
    std::function<QJsonObject(const QString& versionId)> resolvedJson;
    std::function<QList<LibraryEntry>(const QJsonObject& json)> libraries;
    std::function<JavaRuntime(const QString& path)> probeJava;
    std::function<JavaRuntime(int requiredMajor)> findJava;
    // Downloads a runtime of that major, waiting in a nested event loop; empty on failure.
    std::function<QString(int requiredMajor)> downloadJava;
    // Folder of the runtimes the launcher manages; a configured Java inside it is chosen anew.
    std::function<QString()> managedRuntimeDir;

    static LaunchServices standard();
};

// The process-wide owner of the game process: starts it, turns its output
// into log lines, notices its window, stops it and explains how it ended.
// At most one game runs at a time.
class GameLauncher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(GameLauncher)

public:
    static GameLauncher& instance();
    ~GameLauncher() override;

    // Prepares the installed version (class path, Java, libraries, natives,
    // options) and starts it. False with the reason in error when nothing was started.
    bool launch(const QString& versionId, QString* error);
    // Makes a launch that is still preparing give up before it starts the game.
    void cancelPreparation();
    void setServices(const LaunchServices& services) { m_services = services; }

    // Starts `program` of `versionId` in `gameDir` without
    // preparing a version: a new run, supervised exactly like a launched game.
    bool startProgram(const QString& versionId, const QString& program, const QStringList& arguments,
                      const QString& gameDir, QString* error);
    // True while the game process is starting or running.
    bool isRunning() const;
    // Asks a running game to close and kills it when it has not ended after killDelayMs().
    void stop();

    int killDelayMs() const { return m_killDelayMs; }
    void setKillDelayMs(int ms) { m_killDelayMs = ms; }

    // Complete output lines of the current (or last) run, at most 400.
    QStringList logTail() const { return m_logTail; }

signals:
    void logLine(const QString& line);
    void prepared(const QString& javaPath, int javaMajor, const QString& version);
    void started();
    void windowReady();
    void exited(int code);
    void crashed(const CrashAnalysis& analysis);

private:
    GameLauncher();

    bool prepareAndStart(const QString& versionId, QString* error);
    bool chooseJava(const QJsonObject& json, const QString& versionId, JavaRuntime* java, QString* error);
    void logModsAndRenderer(const QString& gameDir, const QString& versionId);
    void beginRun(const QString& versionId, const QString& jarId);
    bool startProcess(const QString& program, const QStringList& arguments, const QString& gameDir, QString* error);
    void onReadyRead();
    void onProcessFinished(int exitCode);
    void onProcessError(int error);
    void takeLine(QByteArray line);
    void log(const QString& line);

    GameProcess* m_process = nullptr;
    QByteArray m_pendingOutput;
    QString m_jarId;
    QString m_versionId;
    QString m_javaPath;
    QString m_gameDir;
    QDateTime m_launchTime;
    QStringList m_logTail;
    bool m_stopRequested = false;
    bool m_windowReadySent = false;
    bool m_preparing = false;
    bool m_cancelRequested = false;
    QString m_secret; // the access token of the current run, masked in every line
    quint64 m_runSerial = 0;
    int m_killDelayMs = 3000;
    HostPlatform m_host = HostPlatform::current();
    LaunchServices m_services = LaunchServices::standard();
};
