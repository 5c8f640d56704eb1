#include "versions/InstallerProcess.h"

#include <QDir>
#include <QProcess>

namespace {

const int kShownOutputChars = 200;

} // namespace

InstallerRunResult HeadlessInstallerRun::run(const QString& java, const QString& jarPath, const QString& gameDir) const
{
    InstallerRunResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(java, {QStringLiteral("-jar"), jarPath, QStringLiteral("--installClient"), gameDir});
    if (!process.waitForStarted(m_startLimitMs)) {
        process.kill();
        process.waitForFinished(-1);
        return result;
    }
    if (!process.waitForFinished(m_runLimitMs)) {
        process.kill();
        process.waitForFinished(-1);
        result.outcome = InstallerRunResult::TimedOut;
        return result;
    }
    result.outcome = InstallerRunResult::Exited;
    // A crashed JVM has no exit code of its own; it must never pass for success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (result.exitCode != 0)
        result.output = process.readAll();
    return result;
}

QString installerExitMessage(const QString& name, int exitCode, const QByteArray& output)
{
    QString message = QStringLiteral("%1 安装器退出码 %2").arg(name).arg(exitCode);
    const QString text = QString::fromUtf8(output).left(kShownOutputChars);
    if (!text.isEmpty())
        message += QStringLiteral("：") + text;
    return message;
}

bool openInstallerForPlayer(const QString& java, const QString& jarPath, const QString& gameDir)
{
    QProcess process;
    process.setProgram(java);
    process.setArguments({QStringLiteral("-jar"), QDir::toNativeSeparators(jarPath)});
    process.setWorkingDirectory(gameDir);
    return process.startDetached();
}
