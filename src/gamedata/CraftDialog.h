#pragma once

#include "kit/ToolDialog.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QVBoxLayout;
class VokComboBox;
struct Recipe;

// "合成表": the game's craftable items searched by name or ingredient and narrowed to one
// workstation, and every recipe of the chosen item as a card (grid or inputs, output,
// time and experience, the tags a slot accepts). Everything comes from the asset store,
// which game data built on this machine fills.
class CraftDialog : public ToolDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(CraftDialog)

public:
    explicit CraftDialog(QWidget* parent);

    // Refills the item list for a search text and the current type filter.
    void rebuildList(const QString& query);
    // Shows one item's header and recipe cards; an empty id shows the no-match notice.
    void showItem(const QString& id);
    // One recipe's card, a child of the card column.
    QFrame* makeRecipeCard(int recipeIndex);

    QLineEdit* searchEdit() const { return m_search; }
    VokComboBox* typeFilter() const { return m_typeFilter; }
    QListWidget* itemList() const { return m_list; }
    QLabel* statusLabel() const { return m_status; }
    // The widget holding the item header and the cards.
    QWidget* cardColumn() const { return m_content; }
    const QString& currentItemId() const { return m_currentId; }

private:
    void buildUi();
    QWidget* makeItemHeader(const QString& id);
    QWidget* makeInputs(const Recipe& recipe, QWidget* parent);
    QWidget* makeOutput(const Recipe& recipe, QWidget* parent);
    void clearCards();
    void showMissingData();
    void onGameDataBuilt(bool ok);
    void selectStartRow(const QString& wanted);

    QLineEdit* m_search = nullptr;
    VokComboBox* m_typeFilter = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QString m_currentId;
};
