#include "accounts/SkinLibraryDialog.h"

#include "accounts/SkinPage.h"

#include <QVBoxLayout>

SkinLibraryDialog::SkinLibraryDialog(QWidget* parent, skin::PresetSource* presets)
    : ToolDialog(QStringLiteral("皮肤库"), parent)
{
    resize(1120, 740);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new SkinPage(body(), presets);
    layout->addWidget(m_page);
}

void SkinLibraryDialog::reject()
{
    if (m_page->settleUnsavedEdits())
        ToolDialog::reject();
}

