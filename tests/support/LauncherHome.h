#pragma once

#include <QHash>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

// What one run of the VarnLauncher program left behind.
struct RunResult
{
    int exitCode = -1; // -1: crashed or timed out
    QString out;
    QString err;
};

// One clean user for end-to-end runs of the real VarnLauncher program: a home
// folder with its own configuration folder, so each run starts from the
// settings the test writes and nothing else.
class LauncherHome
{
public:
    LauncherHome();

    QString path() const { return m_dir.path(); }
    QString configFolder() const;
    QString configFile() const;
    QString defaultGameDir() const;
    QString endpointsFile() const;

    void writeConfig(const QJsonObject& settings) const;
    // Writes endpointsFile() with every outside address at a closed local port, for runs
    // (like the main window's) that would otherwise reach the internet at start.
    void writeClosedEndpoints() const;

    // Runs the launcher with extra environment variables (debug mode and the
    // trace switches are off unless given here); the test's event loop keeps
    // running meanwhile, so servers inside the test answer it.
    RunResult run(const QStringList& arguments, const QHash<QString, QString>& extraEnv = {}) const;
    // Starts the launcher the same way without waiting for it, for tests
    // that run several at once or stop one half way.
    void start(QProcess& process, const QStringList& arguments, const QHash<QString, QString>& extraEnv = {}) const;

    // The command that runs the launcher with this home's environment through env(1),
    // for starting it where the test cannot hand over an environment (a network namespace).
    QStringList commandLine(const QStringList& arguments, const QHash<QString, QString>& extraEnv = {}) const;

    // Runs the launcher until its standard error holds marker, then ends it (SIGKILL) and
    // returns what it printed; for the window path, which otherwise runs until closed.
    // exitCode stays -1; err is empty when the marker never came.
    RunResult runUntil(const QStringList& arguments, const QHash<QString, QString>& extraEnv,
                       const QString& marker) const;

private:
    QProcessEnvironment environment(const QHash<QString, QString>& extraEnv) const;

    QTemporaryDir m_dir;
};
