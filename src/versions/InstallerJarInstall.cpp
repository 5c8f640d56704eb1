#include "versions/InstallerJarInstall.h"

#include "versions/DownloadBatch.h"
#include "versions/InstallerJava.h"
#include "versions/InstallerScratch.h"
#include "versions/PublishedChecksum.h"

#include <QDir>
#include <QFileInfo>

InstallerJarInstall::InstallerJarInstall(const Request& request, StageCallback stage)
    : m_request(request), m_stage(std::move(stage)), m_javaLocator(&javaForInstaller)
{
}

bool InstallerJarInstall::fetchJar(const QString& fileName, bool checksumRequired, QString* message)
{
    const QString& name = m_request.target.name;
    m_stage(QStringLiteral("正在下载 %1 安装器…").arg(name));
    const PublishedChecksum checksum = fetchPublishedChecksum(m_request.target.source);
    if (!checksum.isValid() && checksumRequired) {
        *message = name + QStringLiteral(" 安装器没有可核对的校验值，已拒绝运行");
        return false;
    }
    m_jarPath = freshInstallerPath(fileName);
    if (m_jarPath.isEmpty()) {
        *message = name + QStringLiteral(" 安装器下载失败");
        return false;
    }
    const DownloadJob job{m_request.target.source, m_jarPath, QString(), -1, name + QStringLiteral(" 安装器")};
    const BatchOutcome outcome = runDownloadBatch(QString(), {job}, m_request.threads, nullptr, BatchProgress());
    if (outcome.cancelled || !QFileInfo(m_jarPath).isFile()) {
        *message = name + QStringLiteral(" 安装器下载失败");
        return false;
    }
    if (checksum.isValid() && !checksum.matchesFile(m_jarPath)) {
        removeInstallerFile(m_jarPath);
        *message = name + QStringLiteral(" 安装器校验失败（与发布的校验值不符），已拒绝运行");
        return false;
    }
    return true;
}

bool InstallerJarInstall::openForPlayer(QString* message)
{
    const QString& name = m_request.target.name;
    // The OptiFine mirror publishes no checksum; a published one is still enforced.
    if (!fetchJar(playerInstallerFileName(name), false, message))
        return false;
    const QString java = m_javaLocator(m_request.gameDir, m_request.gameVersion);
    if (java.isEmpty()) {
        *message = QStringLiteral("未找到 Java，无法运行安装器（请先安装 JRE 或用 JAVA_HOME 指定）");
        return false;
    }
    m_stage(QStringLiteral("正在打开 %1 官方安装器…").arg(name));
    if (!openInstallerForPlayer(java, m_jarPath, m_request.gameDir)) {
        *message = QStringLiteral("无法启动 %1 安装器，请手动运行：%2").arg(name, QDir::toNativeSeparators(m_jarPath));
        return false;
    }
    *message =
        QStringLiteral(
            "%1 安装器已打开。请在弹出的窗口点「Install」完成安装，安装后回到这里点「刷新清单」即可看到新版本（%2）。")
            .arg(name, m_request.gameVersion);
    return true;
}

bool InstallerJarInstall::runHeadless(QString* message)
{
    const QString& name = m_request.target.name;
    if (!fetchJar(headlessInstallerFileName(name, m_request.loaderVersion), true, message))
        return false;
    const QString java = m_javaLocator(m_request.gameDir, m_request.gameVersion);
    if (java.isEmpty()) {
        *message = QStringLiteral("未找到 Java，无法运行安装器（请先装好 JRE，或在 JAVA_HOME 中指定）");
        return false;
    }
    m_stage(QStringLiteral("正在运行 %1 安装器…").arg(name));
    const InstallerRunResult result = m_headlessRun.run(java, m_jarPath, m_request.gameDir);
    switch (result.outcome) {
    case InstallerRunResult::NotStarted:
        *message = QStringLiteral("无法启动 Java 运行安装器");
        return false;
    case InstallerRunResult::TimedOut:
        *message = name + QStringLiteral(" 安装器运行超时");
        return false;
    case InstallerRunResult::Exited:
        break;
    }
    removeInstallerFile(m_jarPath);
    if (result.exitCode != 0) {
        *message = installerExitMessage(name, result.exitCode, result.output);
        return false;
    }
    *message = name + QStringLiteral(" 已安装（") + m_request.gameVersion + QStringLiteral("）");
    return true;
}
