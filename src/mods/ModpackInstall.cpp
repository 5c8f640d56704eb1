// The modpack side of ModManager: a downloaded ".mrpack" is unpacked and
// checked on the pool, its files are downloaded as one batch into the pack's
// private folder, and only then is everything placed in the game directory.
#include "mods/ModManager.h"

#include "app/Config.h"
#include "download/DownloadQueue.h"

void ModManager::installModpack(const QString& mrpackPath, const QString& title)
{
    if (!beginInstall(title))
        return;
    startModpack(mrpackPath, title);
}

void ModManager::startModpack(const QString& mrpackPath, const QString& title)
{
    emit installStage(QStringLiteral("正在解包整合包…"));
    const QString gameDir = m_installGameDir;
    runTask([mrpackPath, gameDir] { return planModpack(mrpackPath, gameDir); },
            [title](ModManager& manager, const ModpackPlan& plan) { manager.onModpackPlanned(plan, title); });
}

void ModManager::onModpackPlanned(const ModpackPlan& plan, const QString& title)
{
    if (!plan.ok) {
        finishModpack(false, plan.error);
        return;
    }
    m_modpack = std::make_shared<ModpackPlan>(plan);
    if (plan.jobs.isEmpty()) {
        placeModpackFiles();
        return;
    }
    m_afterBatch = [this](int failed) {
        if (failed > 0)
            finishModpack(false, QStringLiteral("整合包有 %1 个文件下载失败").arg(failed));
        else
            placeModpackFiles();
    };
    m_queue->clear();
    m_queue->title = QStringLiteral("安装整合包 ") + (title.isEmpty() ? QStringLiteral("整合包") : title);
    m_queue->addAll(plan.jobs);
    emit installStage(QStringLiteral("正在安装整合包：%1 个文件").arg(plan.jobs.size()));
    m_batchTitle = title;
    m_batchCount = plan.jobs.size();
    m_queue->start(modpackThreads(Config::instance().threads));
}

void ModManager::placeModpackFiles()
{
    const std::shared_ptr<ModpackPlan> plan = m_modpack;
    const QString gameDir = m_installGameDir;
    struct Placed
    {
        bool ok = false;
        QString error;
    };
    runTask(
        [plan, gameDir] {
            Placed placed;
            placed.ok = placeModpack(*plan, gameDir, &placed.error);
            return placed;
        },
        [plan](ModManager& manager, const Placed& placed) {
            manager.finishModpack(placed.ok, placed.ok ? plan->successMessage() : placed.error);
        });
}

void ModManager::finishModpack(bool ok, const QString& message)
{
    if (m_modpack && m_modpack->workDir)
        m_modpack->workDir->remove();
    m_modpack.reset();
    m_installing = false;
    emit modpackInstalled(ok, message);
    if (ok)
        emit localModsChanged();
}
