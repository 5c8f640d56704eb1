#pragma once

#include <QByteArray>
#include <QString>

// Runs a loader installer jar with Java: headless ("--installClient" into the
// game directory, waited for within limits) or opened for the player.

struct InstallerRunResult
{
    enum Outcome { NotStarted, TimedOut, Exited };
    Outcome outcome = NotStarted;
    int exitCode = -1; // the installer's exit code; -1 when it crashed
    QByteArray output; // standard output and error, merged; read only after a failed exit
};

class HeadlessInstallerRun
{
public:
    // "java -jar <jar> --installClient <gameDir>", blocking the calling thread
    // until the installer exits, fails to start within the start limit, or is
    // killed at the run limit.
    InstallerRunResult run(const QString& java, const QString& jarPath, const QString& gameDir) const;

    void setStartLimitMs(int ms) { m_startLimitMs = ms; }
    void setRunLimitMs(int ms) { m_runLimitMs = ms; }

private:
    int m_startLimitMs = 20000;
    int m_runLimitMs = 300000;
};

// The failure text of a headless installer's exit: "<name> 安装器退出码 <code>",
// followed by "：" and the first 200 characters of its output when it printed any.
QString installerExitMessage(const QString& name, int exitCode, const QByteArray& output);

// Starts "java -jar <jar>" detached, in the game directory, for the player to
// finish the install in the installer's own window; false when it did not start.
bool openInstallerForPlayer(const QString& java, const QString& jarPath, const QString& gameDir);
