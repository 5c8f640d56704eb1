#include "mods/FabricOffer.h"

#include "app/Config.h"
#include "app/GameVersion.h"
#include "mods/ModManager.h"
#include "kit/MessageBox.h"
#include "versions/LoaderTargets.h"
#include "versions/VersionManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPointer>
#include <QProgressDialog>
#include <QtConcurrent>

namespace {

// The busy dialog of the offer: no cancel button, and nothing the player presses
// closes it, so the install cannot be left behind half-watched; the offer closes it.
class BusyDialog : public QProgressDialog
{
public:
    explicit BusyDialog(QWidget* parent)
        : QProgressDialog(parent)
    {
        setWindowTitle(QStringLiteral("安装 Fabric"));
        setCancelButton(nullptr);
        setRange(0, 0);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        setWindowModality(Qt::ApplicationModal);
        // The launcher's card look, with room around the stage line and the bar.
        setMinimumSize(420, 112);
        setStyleSheet(QStringLiteral("QProgressDialog{background:#FFFFFF;}"
                                     "QLabel{color:#16202E;font-size:13px;padding:10px 8px 4px 8px;}"
                                     "QProgressBar{margin:0 12px 12px 12px;}"));
    }

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// The loader list comes from a pool thread: the request may take up to 40 s with
// its retry, and the busy dialog keeps painting meanwhile.
QStringList fetchFabricLoaders(const QString& gameVersion)
{
    QFutureWatcher<QStringList> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<QStringList>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                        [gameVersion] { return VersionManager::fabricVersions(gameVersion); }));
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

struct InstallOutcome
{
    bool ok = false;
    QString versionId;
    QString message;
};

// Runs the Fabric install and waits for its end, the busy dialog showing its stages.
// A busy version manager refuses at once, during the call, with its reason.
InstallOutcome installFabric(QProgressDialog* busy, const QString& gameVersion, const QString& loader)
{
    VersionManager& versions = VersionManager::instance();
    const QString expectedId = fabricFamilyTarget(QStringLiteral("fabric"), gameVersion, loader).versionId;
    InstallOutcome outcome;
    bool ended = false;
    QEventLoop loop;
    auto end = [&](bool ok, const QString& versionId, const QString& message) {
        if (ended)
            return;
        ended = true;
        outcome = {ok, versionId, message};
        loop.quit();
    };
    const QMetaObject::Connection stages =
        QObject::connect(&versions, &VersionManager::stageChanged, busy, &QProgressDialog::setLabelText);
    // Only the install asked for here: one that fails at once may name another id.
    const QMetaObject::Connection finished = QObject::connect(
        &versions, &VersionManager::installFinished, &loop,
        [&](bool ok, const QString& versionId, const QString& message) {
            if (versionId == expectedId)
                end(ok, versionId, message);
        });
    const QMetaObject::Connection refused = QObject::connect(
        &versions, &VersionManager::installRefused, &loop,
        [&](const QString&, const QString& message) { end(false, QString(), message); });
    versions.installFabric(gameVersion, loader);
    // Later refusals answer other requests made while this install runs.
    QObject::disconnect(refused);
    if (!ended)
        loop.exec();
    QObject::disconnect(stages);
    QObject::disconnect(finished);
    return outcome;
}

// The box after a failed step: true when the player launches vanilla after all.
bool launchVanillaInstead(QWidget* parent, const QString& text, const QString& detail, int icon)
{
    return msg::ask(parent, QStringLiteral("安装 Fabric 失败"), text, detail,
                    {QStringLiteral("仍然启动原版"), QStringLiteral("取消")}, 0, 1, icon) == 0;
}

} // namespace

bool offerFabricForVanilla(QWidget* parent, const QString& versionId, QString* launchVersionId)
{
    if (launchVersionId)
        *launchVersionId = versionId;
    if (hasLoaderMarker(versionId))
        return true;
    const int modCount = ModManager::instance()->localMods().size();
    if (modCount == 0)
        return true;

    const QString gameVersion = baseGameVersion(versionId);
    const int choice = msg::ask(
        parent, QStringLiteral("这些模组不会加载"),
        QStringLiteral("当前启动的是原版 %1，mods 目录里 %2 个模组一个都不会生效。").arg(versionId).arg(modCount),
        QStringLiteral("原版客户端没有模组加载器，读不到 mods 目录。\n给 %1 装一个 Fabric 后这些模组才会被加载；"
                       "Fabric API 这类前置模组也要一起装，否则依赖它的模组会报错。\n"
                       "还没装的话，去「模组」页点一次「安装 Fabric 并切换」也行。")
            .arg(gameVersion),
        {QStringLiteral("安装 Fabric 并启动"), QStringLiteral("仍然启动原版"), QStringLiteral("取消")}, 0, 2,
        msg::Warning);
    if (choice == 1)
        return true;
    if (choice != 0)
        return false;

    QPointer<BusyDialog> busy = new BusyDialog(parent);
    busy->setLabelText(QStringLiteral("正在获取 %1 的 Fabric 版本…").arg(gameVersion));
    busy->show();
    QCoreApplication::processEvents();
    auto closeBusy = [&busy] { delete busy.data(); };

    const QStringList loaders = fetchFabricLoaders(gameVersion);
    if (loaders.isEmpty()) {
        closeBusy();
        return launchVanillaInstead(
            parent, QStringLiteral("Fabric 还没有发布 %1 的加载器。").arg(gameVersion),
            QStringLiteral("这类快照 / 预览版经常没有对应加载器。\n可以先换一个正式版再装模组，或者照常启动原版。"),
            msg::Warning);
    }
    const QString loader = loaders.first();

    const InstallOutcome outcome = installFabric(busy, gameVersion, loader);
    closeBusy();
    if (!outcome.ok || outcome.versionId.isEmpty()) {
        const QString text = outcome.message.isEmpty()
                                 ? QStringLiteral("下载 Fabric 运行库失败，请检查网络后重试。")
                                 : outcome.message;
        return launchVanillaInstead(parent, text, QString(), msg::Danger);
    }

    Config& config = Config::instance();
    config.lastVersion = outcome.versionId;
    config.lastLoader = QStringLiteral("fabric");
    config.fabricLoader = loader;
    QString reason;
    if (!config.save(configPath(), &reason))
        qWarning().noquote() << QStringLiteral("[警告] 没能保存 Fabric 版本 %1 的设置：%2").arg(outcome.versionId, reason);
    if (launchVersionId)
        *launchVersionId = outcome.versionId;
    return true;
}
