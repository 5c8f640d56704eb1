// The loader installs of VersionManager: requests are checked and admitted on
// the caller's thread, then run as one task each on the global thread pool.
#include "versions/VersionManager.h"

#include "app/Config.h"
#include "versions/InstallerJarInstall.h"
#include "versions/InstallerJava.h"
#include "versions/LoaderTargets.h"
#include "versions/ProfileInstaller.h"

#include <QtConcurrent>

// The target is worked out first because even a rejected request reports its version id and name.
// The values are checked before beginInstall, so a bad one never claims an install. Once
// beginInstall has returned true, the task has to finish with endInstall.
void VersionManager::installLoader(const QString& kind, const QString& gameVersion, const QString& loaderVersion)
{
    const LoaderTarget target = fabricFamilyTarget(kind, gameVersion, loaderVersion);
    if (!isSafeLoaderValue(target.versionId) || !isSafeLoaderValue(loaderVersion)) {
        emit installFinished(false, target.versionId, invalidLoaderValueMessage(target.name));
        return;
    }
    if (!beginInstall(gameVersion))
        return;
    // The game directory and the thread count are read here, on the caller's thread, and travel
    // inside the request.
    const ProfileInstaller::Request request{kind, gameVersion, target, gameDir(), Config::instance().threads};
    // The request is captured by value because this function returns before the task has finished.
    // The manager itself is captured as a bare pointer and has to outlive the task.
    QtConcurrent::run(QThreadPool::globalInstance(), [this, request] {
        ProfileInstaller installer(
            request, [this](const QString& text) { emit stageChanged(text); }, this,
            [this](int finished, int total, qlonglong bytes, qlonglong totalBytes) {
                emit installProgress(finished, total, bytes, totalBytes);
            });
        QString message;
        const bool ok = installer.run(&message);
        endInstall(ok, request.target.versionId, message);
    });
}

void VersionManager::installFabric(const QString& gameVersion, const QString& loaderVersion)
{
    installLoader(QStringLiteral("fabric"), gameVersion, loaderVersion);
}

// The key holds two values split by a slash: "HD_U/I6" gives "HD_U" and "I6", and further segments
// are not read. Both are checked before they go into the target, so a rejected key has no version
// id yet and is reported under the game version.
void VersionManager::installOptiFine(const QString& gameVersion, const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('/'));
    if (parts.size() < 2 || !isSafeLoaderValue(parts.at(0)) || !isSafeLoaderValue(parts.at(1))) {
        emit installFinished(false, gameVersion, QStringLiteral("OptiFine 版本参数无效"));
        return;
    }
    const LoaderTarget target = optifineTarget(gameVersion, parts.at(0), parts.at(1));
    installViaGuiInstaller(target.name, gameVersion, target.source.toString(), target.versionId);
}

// The installer URL comes from the caller and is passed on unchanged, where the other loaders use
// the source of their target. The version id is checked in installViaGuiInstaller.
void VersionManager::installLiteLoader(const QString& gameVersion, const QString& installerUrl)
{
    const LoaderTarget target = liteloaderTarget(gameVersion, installerUrl);
    installViaGuiInstaller(target.name, gameVersion, installerUrl, target.versionId);
}

// Forge and NeoForge differ just in how their target is built; checking, admission and the run are
// shared in installViaInstaller.
void VersionManager::installForge(const QString& gameVersion, const QString& forgeVersion)
{
    const LoaderTarget target = forgeTarget(gameVersion, forgeVersion);
    installViaInstaller(target.name, gameVersion, forgeVersion, target.source.toString(), target.versionId);
}

void VersionManager::installNeoForge(const QString& gameVersion, const QString& neoforgeVersion)
{
    const LoaderTarget target = neoforgeTarget(gameVersion, neoforgeVersion);
    installViaInstaller(target.name, gameVersion, neoforgeVersion, target.source.toString(), target.versionId);
}

// Runs an installer jar through openForPlayer instead of runHeadless. There is no separate loader
// version on this path, so the request carries an empty one and the version id is the value
// checked.
void VersionManager::installViaGuiInstaller(const QString& name, const QString& gameVersion, const QString& url,
                                            const QString& versionId)
{
    if (!isSafeLoaderValue(versionId)) {
        emit installFinished(false, versionId, invalidLoaderValueMessage(name));
        return;
    }
    if (!beginInstall(versionId))
        return;
    const InstallerJarInstall::Request request{
        {name, versionId, QUrl(url)}, gameVersion, QString(), gameDir(), Config::instance().threads};
    QtConcurrent::run(QThreadPool::globalInstance(), [this, request] {
        InstallerJarInstall install(request, [this](const QString& text) { emit stageChanged(text); });
        QString message;
        const bool ok = install.openForPlayer(&message);
        endInstall(ok, request.target.versionId, message);
    });
}

// Same order as installViaGuiInstaller, but the loader version is checked as well, since it goes
// into the request.
void VersionManager::installViaInstaller(const QString& name, const QString& gameVersion, const QString& loaderVersion,
                                         const QString& url, const QString& versionId)
{
    if (!isSafeLoaderValue(versionId) || !isSafeLoaderValue(loaderVersion)) {
        emit installFinished(false, versionId, invalidLoaderValueMessage(name));
        return;
    }
    if (!beginInstall(versionId))
        return;
    const InstallerJarInstall::Request request{
        {name, versionId, QUrl(url)}, gameVersion, loaderVersion, gameDir(), Config::instance().threads};
    // Copied on the caller's thread, so the task does not read the member while it runs in the
    // pool.
    const HeadlessInstallerRun run = m_installerRun;
    QtConcurrent::run(QThreadPool::globalInstance(), [this, request, run] {
        InstallerJarInstall install(request, [this](const QString& text) { emit stageChanged(text); });
        install.setHeadlessRun(run);
        QString message;
        const bool ok = install.runHeadless(&message);
        endInstall(ok, request.target.versionId, message);
    });
}

QString VersionManager::findJavaForInstaller() const
{
    // The leading :: selects the free function; without it the name would find this member, which
    // takes no argument.
    return ::findJavaForInstaller(gameDir());
}
