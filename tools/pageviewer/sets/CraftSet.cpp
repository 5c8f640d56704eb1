// The recipe browser over a test "recipes.json" with painted icons: the piston (as
// DOSK_CRAFT_ITEM opens it), the furnace filter on dried kelp (a crafting and a smoking
// card), the smithing filter on the trim recipe; and the browser before any game data exists.

#include "PageView.h"

#include "GameDataFixtures.h"
#include "app/Config.h"
#include "gamedata/AssetStore.h"
#include "gamedata/CraftDialog.h"
#include "gamedata/GameData.h"
#include "kit/VokComboBox.h"

#include <QDir>
#include <QListWidget>

#include <memory>

namespace {

enum { FurnaceFilter = 2, SmithingFilter = 4 };

// Shows the row of the list with text, when there is one.
void choose(CraftDialog* dialog, const QString& text)
{
    const QList<QListWidgetItem*> found = dialog->itemList()->findItems(text, Qt::MatchExactly);
    if (!found.isEmpty())
        dialog->itemList()->setCurrentItem(found.first());
}

bool renderCraftSet(const QDir& out)
{
    bool ok = writeGameDataFolder(gameDataDir(), recipeBrowserIcons(), recipeBrowserJson());
    AssetStore::instance()->reset();
    {
        qputenv("DOSK_CRAFT_ITEM", "活塞");
        auto dialog = std::make_unique<CraftDialog>(nullptr);
        qunsetenv("DOSK_CRAFT_ITEM");
        ok = pageview::shoot(dialog.get(), dialog->size(), out, QStringLiteral("craft_piston.png")) && ok;
    }
    {
        auto dialog = std::make_unique<CraftDialog>(nullptr);
        dialog->typeFilter()->setCurrentIndex(FurnaceFilter);
        choose(dialog.get(), QStringLiteral("干海带"));
        ok = pageview::shoot(dialog.get(), dialog->size(), out, QStringLiteral("craft_furnace_filter.png")) && ok;
        dialog->typeFilter()->setCurrentIndex(SmithingFilter);
        choose(dialog.get(), QStringLiteral("钻石胸甲"));
        ok = pageview::shoot(dialog.get(), dialog->size(), out, QStringLiteral("craft_smithing.png")) && ok;
    }
    QDir(gameDataDir()).removeRecursively();
    AssetStore::instance()->reset();
    GameData::instance()->setVersionsPageOpener([] {});
    {
        auto dialog = std::make_unique<CraftDialog>(nullptr);
        ok = pageview::shoot(dialog.get(), dialog->size(), out, QStringLiteral("craft_nodata.png")) && ok;
    }
    GameData::instance()->setVersionsPageOpener(nullptr);
    return ok;
}

QWidget* showCraft()
{
    return new CraftDialog(nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("craft"), renderCraftSet, showCraft});

} // namespace
