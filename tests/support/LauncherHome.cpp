#include "LauncherHome.h"

#include "app/Endpoints.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

const int kRunTimeoutMs = 120000;

} // namespace

LauncherHome::LauncherHome()
{
    QDir().mkpath(configFolder());
}

QString LauncherHome::configFolder() const
{
    return m_dir.path() + QStringLiteral("/.config/VarnLauncher/VarnLauncher");
}

QString LauncherHome::configFile() const
{
    return configFolder() + QStringLiteral("/config.json");
}

QString LauncherHome::defaultGameDir() const
{
    return m_dir.path() + QStringLiteral("/.minecraft");
}

QString LauncherHome::endpointsFile() const
{
    return m_dir.path() + QStringLiteral("/endpoints.json");
}

void LauncherHome::writeClosedEndpoints() const
{
    QJsonObject table;
    for (const QString& key : Endpoints::keys())
        table.insert(key, QStringLiteral("http://127.0.0.1:1"));
    QFile file(endpointsFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(table).toJson());
}

void LauncherHome::writeConfig(const QJsonObject& settings) const
{
    QFile file(configFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(settings).toJson());
}

QProcessEnvironment LauncherHome::environment(const QHash<QString, QString>& extraEnv) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VOKLAUNCHER_DEBUG"));
    env.remove(QStringLiteral("DOSK_SHOW_DEBUG"));
    env.insert(QStringLiteral("HOME"), path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path()); // private (0700), as Qt expects
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

void LauncherHome::start(QProcess& process, const QStringList& arguments,
                         const QHash<QString, QString>& extraEnv) const
{
    process.setProcessEnvironment(environment(extraEnv));
    process.start(QStringLiteral(VARN_LAUNCHER_PATH), arguments);
}

QStringList LauncherHome::commandLine(const QStringList& arguments, const QHash<QString, QString>& extraEnv) const
{
    return QStringList{QStringLiteral("env"), QStringLiteral("-i")} + environment(extraEnv).toStringList() +
           QStringList{QStringLiteral(VARN_LAUNCHER_PATH)} + arguments;
}

RunResult LauncherHome::run(const QStringList& arguments, const QHash<QString, QString>& extraEnv) const
{
    const QProcessEnvironment env = environment(extraEnv);
    QProcess process;
    process.setProcessEnvironment(env);
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start(QStringLiteral(VARN_LAUNCHER_PATH), arguments);
    RunResult result;
    if (!finished.wait(kRunTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

RunResult LauncherHome::runUntil(const QStringList& arguments, const QHash<QString, QString>& extraEnv,
                                 const QString& marker) const
{
    QProcess process;
    process.setProcessEnvironment(environment(extraEnv));
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(VARN_LAUNCHER_PATH), arguments);
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains(marker.toUtf8()) && process.state() != QProcess::NotRunning &&
           clock.elapsed() < kRunTimeoutMs) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
    }
    const bool seen = err.contains(marker.toUtf8());
    process.kill();
    process.waitForFinished();
    err += process.readAllStandardError();
    RunResult result;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    if (seen)
        result.err = QString::fromUtf8(err);
    return result;
}
