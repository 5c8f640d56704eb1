// The local side of ModManager: the mods and shader folders, switching and
// deleting mods, and the update check of the installed mods.
#include "mods/ModManager.h"

#include "app/Config.h"
#include "app/GameVersion.h"
#include "mods/LocalContent.h"
#include "mods/UpdateCheck.h"

#include <QFile>

QString ModManager::modsDir() const
{
    return Config::instance().gameDir + QStringLiteral("/mods");
}

QString ModManager::shaderpacksDir() const
{
    return Config::instance().gameDir + QStringLiteral("/shaderpacks");
}

QList<LocalMod> ModManager::localMods() const
{
    return localEntries(modsDir(), LocalKind::Mods);
}

QList<LocalMod> ModManager::localPacks() const
{
    return localEntries(shaderpacksDir(), LocalKind::Shaders);
}

bool ModManager::setModEnabled(const QString& fileName, bool enabled)
{
    const SwitchResult result = switchEntry(modsDir(), fileName, enabled);
    if (result == SwitchResult::Renamed)
        emit localModsChanged();
    return result != SwitchResult::Failed;
}

void ModManager::setAllModsEnabled(bool enabled)
{
    const QString folder = modsDir();
    for (const LocalMod& mod : localMods())
        switchEntry(folder, mod.fileName, enabled);
    emit localModsChanged();
}

bool ModManager::deleteMod(const QString& fileName, QString* error)
{
    if (isPlainLocalName(fileName) && QFile::remove(modsDir() + QLatin1Char('/') + fileName)) {
        emit localModsChanged();
        return true;
    }
    if (error)
        *error = QStringLiteral("无法删除 ") + fileName;
    return false;
}

void ModManager::checkUpdates()
{
    const QString folder = modsDir();
    const QString gameVersion = baseGameVersion(Config::instance().lastVersion);
    runTask([folder, gameVersion] { return checkModUpdates(folder, gameVersion); },
            [](ModManager& manager, const UpdateCheckResult& result) {
                for (const auto& update : result.found)
                    emit manager.updateFound(update.first, update.second);
                emit manager.updateCheckFinished(result.updatable < 0 ? 0 : result.checked, result.updatable);
            });
}
