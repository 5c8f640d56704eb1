// The damage reduction calculator as it opens, and in full diamond with Protection IV on
// every piece.

#include "PageView.h"

#include "gamedata/DamageDialog.h"
#include "kit/VokComboBox.h"
#include "kit/VokSlider.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>

#include <memory>

namespace {

bool renderDamageSet(const QDir& out)
{
    auto dialog = std::make_unique<DamageDialog>(nullptr);
    const QSize size = dialog->size();
    bool ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("damage_default.png"));
    for (int slot = 0; slot < damage::SlotCount; ++slot) {
        QButtonGroup* group = dialog->materialGroup(slot);
        // Diamond is the row before netherite, the last one.
        group->button(group->buttons().size() - 2)->click();
        dialog->protectionCombo(slot)->setCurrentIndex(1);
        dialog->levelSlider(slot)->setValue(4);
    }
    ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("damage_diamond.png")) && ok;
    return ok;
}

QWidget* showDamage()
{
    return new DamageDialog(nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("damage"), renderDamageSet, showDamage});

} // namespace
