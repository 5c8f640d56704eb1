#pragma once

#include "kit/ToolDialog.h"

class QLabel;
class QTableWidget;

// "%1 · 宝箱战利品期望": what the chests of one structure kind are expected to hold, from the
// built-in loot table. Filled once, when it is built.
class LootDialog : public ToolDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(LootDialog)

public:
    LootDialog(const QString& structureTitle, QWidget* parent);

    QTableWidget* table() const { return m_table; }
    QLabel* note() const { return m_note; }

private:
    void fillTable(const QString& structureTitle);

    QTableWidget* m_table = nullptr;
    QLabel* m_note = nullptr;
};
