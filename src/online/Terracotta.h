#pragma once

#include "online/TerracottaInstaller.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class TerracottaControl;
class TerracottaTransfer;

// The launcher's side of the Terracotta helper program: downloads and
// installs its pinned release on demand, runs the installed copy and follows
// and commands it. One process-wide object of the GUI thread; tests build
// their own over an installer of their choosing.
class Terracotta : public QObject
{
    Q_OBJECT
public:
    // Orders download sources fastest first; may return fewer than it was given. Runs on a pool thread.
    using Ranker = std::function<QList<QUrl>(const QList<QUrl>& candidates)>;

    static Terracotta& instance();
    explicit Terracotta(const TerracottaInstaller& installer, QObject* parent = nullptr);
    ~Terracotta() override;
    Q_DISABLE_COPY(Terracotta)

    static QString version();

    // Downloads, checks (against the pinned digest, else the one on the release's page)
    // and installs the release; results arrive as signals, and one
    // downloadDone ends every run. Ignored while a run is under way.
    void downloadBinary();
    bool isDownloading() const { return m_downloading; }

    bool isInstalled() const { return m_installer.isInstalled(); }
    QString exePath() const { return m_installer.exePath(); }
    QString findExe(const QString& root) const { return m_installer.findExe(root); }
    QString findExeIn(const QString& folder) const { return m_installer.findExeIn(folder); }
    QString toolsDir() const { return m_installer.toolsDir(); }
    QString assetName() const { return m_installer.assetName(); }

    // Starts the installed program, after checking it is still the copy that was installed.
    void start();
    // Asks the program to end, then ends it (1400 ms later politely, 1200 ms after that by force).
    void stop();
    bool isRunning() const;
    // Commands; not sent while the control port is unknown (the log lines come all the same).
    void host(const QString& playerName);
    void join(const QString& roomCode, const QString& playerName);
    void reset();
    // The program's control port on 127.0.0.1; 0 while unknown.
    int controlPort() const;
    // The program's last accepted state answer.
    const QJsonObject& state() const;
    QString difficulty() const;

    void setRanker(Ranker ranker) { m_ranker = std::move(ranker); }
    void setWatchdogInterval(int ms);
    void setTransferTimeout(int ms);
    // The control half: polls, time-outs and the shut-down delays.
    TerracottaControl& control() { return *m_control; }

signals:
    // Something views show has changed (an installation, the program's state).
    void changed();
    void logLine(const QString& line);
    void progress(qlonglong got, qlonglong total);
    void downloadDone(bool ok, const QString& message);

private:
    // The download once the archive's digest is known: a manual archive, else the ranked sources.
    void fetchArchive();
    void startTransfer(const QStringList& sources);
    void installArchive(const QString& archivePath, bool removeArchive);
    void endRun(bool ok, const QString& message);

    TerracottaInstaller m_installer;
    QNetworkAccessManager* m_network;
    TerracottaTransfer* m_transfer;
    TerracottaControl* m_control;
    Ranker m_ranker;
    bool m_downloading = false;
};
