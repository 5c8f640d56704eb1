#include "versions/ProfileInstaller.h"

#include "app/Http.h"
#include "versions/GameDirLayout.h"
#include "versions/PublishedChecksum.h"
#include "versions/VersionJson.h"
#include "versions/VersionLibraries.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

namespace {

const int kProfileTimeoutMs = 25000;
const int kProfileRetries = 2;

// Maven-style profile libraries carry no hash; their mavens publish one beside each jar.
void fillPublishedSha1(QList<LibraryEntry>& libraries)
{
    QtConcurrent::blockingMap(libraries, [](LibraryEntry& entry) {
        if (entry.sha1.isEmpty() && !entry.url.isEmpty())
            entry.sha1 = fetchCompanionDigest(entry.url, QCryptographicHash::Sha1);
    });
}

} // namespace

ProfileInstaller::ProfileInstaller(const Request& request, StageCallback stage, QObject* progressContext,
                                   BatchProgress progress)
    : m_request(request), m_stage(std::move(stage)), m_progressContext(progressContext), m_progress(std::move(progress))
{
}

bool ProfileInstaller::run(QString* message)
{
    const LoaderTarget& target = m_request.target;
    m_stage(QStringLiteral("正在获取 %1 配置…").arg(target.name));
    const HttpResult reply = httpGet(target.source, kProfileTimeoutMs, kProfileRetries);
    if (!reply.ok) {
        *message = QStringLiteral("无法获取 %1 加载器信息").arg(target.name);
        return false;
    }
    QJsonObject profile = QJsonDocument::fromJson(reply.body).object();
    if (profile.isEmpty()) {
        *message = target.name + QStringLiteral(" 配置解析失败");
        return false;
    }
    // Every library path is checked before anything of the profile is written.
    QStringList unsafe;
    QList<LibraryEntry> libraries = versionLibraries(profile, HostPlatform::current(), &unsafe);
    if (!unsafe.isEmpty()) {
        *message = QStringLiteral("%1 的版本文件里有不安全的路径：%2").arg(target.versionId, unsafe.first());
        return false;
    }
    profile.insert(QStringLiteral("id"), target.versionId);
    profile.insert(QStringLiteral("inheritsFrom"), m_request.gameVersion);
    profile.insert(QStringLiteral("type"), m_request.kind);
    const GameDirLayout layout(m_request.gameDir);
    QString writeError;
    if (!writeJson(layout.versionJsonPath(target.versionId), profile, &writeError)) {
        *message = writeError;
        return false;
    }

    m_stage(QStringLiteral("正在下载 %1 运行库…").arg(target.name));
    fillPublishedSha1(libraries);
    QList<DownloadJob> jobs;
    for (const LibraryEntry& library : qAsConst(libraries))
        jobs << DownloadJob{library.url, layout.libraryPath(library.path), library.sha1, library.size, library.name};
    const BatchOutcome outcome = runDownloadBatch(QString(), jobs, m_request.threads, m_progressContext, m_progress);
    if (outcome.cancelled) {
        *message = QStringLiteral("已取消安装");
        return false;
    }
    if (outcome.failed > 0) {
        *message = outcome.failureText(QStringLiteral("%1 个文件下载失败"));
        return false;
    }
    *message = target.name + QStringLiteral(" 加载器安装完成");
    return true;
}
