// The leather dye calculator: undyed as it opens, red then yellow, a combination of the
// search applied, all with the armour pictures of a test data folder; and the calculator
// before any game data exists, with the game-data line above its swatch.

#include "PageView.h"

#include "GameDataFixtures.h"
#include "app/Config.h"
#include "gamedata/AssetStore.h"
#include "gamedata/DyeDialog.h"
#include "gamedata/GameData.h"

#include <QDir>
#include <QPushButton>

#include <memory>

namespace {

enum { Red = 5, Yellow = 7 };

bool writeLeatherData()
{
    AssetPackEntries entries;
    for (const auto& texture : leatherArmourTextures())
        entries.append({QStringLiteral("item/") + texture.first, texture.second});
    const bool ok = writeGameDataFolder(gameDataDir(), entries);
    AssetStore::instance()->reset();
    return ok;
}

void removeData()
{
    QDir(gameDataDir()).removeRecursively();
    AssetStore::instance()->reset();
}

bool renderDyeSet(const QDir& out)
{
    bool ok = writeLeatherData();
    {
        auto dialog = std::make_unique<DyeDialog>(nullptr);
        const QSize size = dialog->size();
        ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("dye_empty.png")) && ok;
        dialog->dyeButton(Red)->click();
        dialog->dyeButton(Yellow)->click();
        ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("dye_mixed.png")) && ok;
    }
    {
        auto dialog = std::make_unique<DyeDialog>(nullptr);
        // The opening search is for "#F9FFFE"; its second row shows a mix in the swatch.
        const auto rows = dialog->findChild<QWidget*>(QStringLiteral("dyeResults"))->findChildren<QPushButton*>();
        if (rows.size() > 1)
            rows.at(1)->click();
        ok = pageview::shoot(dialog.get(), dialog->size(), out, QStringLiteral("dye_search.png")) && ok;
    }
    removeData();
    GameData::instance()->setVersionsPageOpener([] {});
    {
        auto dialog = std::make_unique<DyeDialog>(nullptr);
        ok = pageview::shoot(dialog.get(), dialog->size(), out, QStringLiteral("dye_nodata.png")) && ok;
    }
    GameData::instance()->setVersionsPageOpener(nullptr);
    return ok;
}

QWidget* showDye()
{
    return new DyeDialog(nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("dye"), renderDyeSet, showDye});

} // namespace
