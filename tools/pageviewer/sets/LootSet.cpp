// The chest loot calculator: the village the tool opener shows, the nether fortress (whose
// title also holds the stronghold's name) and a structure without chest loot.

#include "PageView.h"

#include "gamedata/LootDialog.h"

#include <QDir>

#include <memory>

namespace {

bool renderLootSet(const QDir& out)
{
    struct State
    {
        const char* title;
        const char* file;
    };
    const State states[] = {
        {"村庄", "loot_village.png"},
        {"下界要塞", "loot_fortress.png"},
        {"紫晶洞", "loot_none.png"},
    };
    bool ok = true;
    for (const State& state : states) {
        auto dialog = std::make_unique<LootDialog>(QString::fromUtf8(state.title), nullptr);
        ok = pageview::shoot(dialog.get(), dialog->size(), out, QLatin1String(state.file)) && ok;
    }
    return ok;
}

QWidget* showLoot()
{
    return new LootDialog(QStringLiteral("村庄"), nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("loot"), renderLootSet, showLoot});

} // namespace
