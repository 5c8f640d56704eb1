#include "versions/ProfileInstaller.h"

#include "app/Http.h"
#include "versions/GameDirLayout.h"
#include "versions/PublishedChecksum.h"
#include "versions/VersionJson.h"
#include "versions/VersionLibraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// What of a version's folder was there before the install wrote the version,
// so that a failed install takes back only what it made itself and the
// version lists stay as they were: the folder when the install created it,
// else the JSON when there was none. A JSON that was there before (a
// reinstall) stays, as the version was listed before too.
class NewVersionFiles
{
public:
    NewVersionFiles(const GameDirLayout& layout, const QString& id)
        : m_folder(layout.versionDir(id)),
          m_json(layout.versionJsonPath(id)),
          m_folderIsNew(!QFileInfo::exists(m_folder)),
          m_jsonIsNew(!QFileInfo::exists(m_json))
    {
    }

    void remove() const
    {
        if (m_folderIsNew)
            QDir(m_folder).removeRecursively();
        else if (m_jsonIsNew)
            QFile::remove(m_json);
    }

private:
    QString m_folder;
    QString m_json;
    bool m_folderIsNew;
    bool m_jsonIsNew;
};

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
    const HttpResult reply = httpGet(target.source, kProfileTimeoutMs, kProfileRetries, replylimit::kApi);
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
    const NewVersionFiles created(layout, target.versionId);
    QString writeError;
    if (!writeJson(layout.versionJsonPath(target.versionId), profile, &writeError)) {
        created.remove();
        *message = writeError;
        return false;
    }
    if (!downloadLibraries(libraries, layout, message)) {
        created.remove();
        return false;
    }
    *message = target.name + QStringLiteral(" 加载器安装完成");
    return true;
}

bool ProfileInstaller::downloadLibraries(QList<LibraryEntry> libraries, const GameDirLayout& layout, QString* message)
{
    const LoaderTarget& target = m_request.target;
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
    return true;
}
