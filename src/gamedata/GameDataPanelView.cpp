#include "gamedata/GameDataPanelView.h"

#include "app/TransferError.h"

GameDataPanelView gameDataPanelView(const GameDataStatus& status, bool canOpenVersionsPage)
{
    GameDataPanelView view;
    switch (status.state) {
    case GameDataStatus::Unknown:
    case GameDataStatus::Present:
        break;
    case GameDataStatus::Building:
        view.visible = true;
        view.busy = true;
        view.text = QStringLiteral("正在从 %1 提取游戏数据…").arg(status.version);
        break;
    case GameDataStatus::NoVersion:
        view.visible = true;
        view.text = QStringLiteral("工具里的图标、配方和皮肤来自你安装的游戏版本，启动器本身不附带这些文件。"
                                   "先在「版本」页安装 1.13 或更新的版本，装好后这里会自动生成。");
        if (canOpenVersionsPage) {
            view.buttonText = QStringLiteral("去安装版本");
            view.action = GameDataPanelView::OpenVersions;
        }
        break;
    case GameDataStatus::Failed:
        view.visible = true;
        view.text = QStringLiteral("生成游戏数据失败：%1").arg(transferErrorText(status.error));
        view.buttonText = QStringLiteral("重试");
        view.action = GameDataPanelView::Retry;
        break;
    }
    return view;
}
