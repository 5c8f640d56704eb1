#pragma once

#include "gamedata/DamageModel.h"
#include "kit/ToolDialog.h"

#include <array>

class QButtonGroup;
class QLabel;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class VokComboBox;
class VokSlider;

// "伤害减免计算器": the four worn pieces with their protection enchantments, breach,
// resistance, feather falling, the raw damage and its source give the damage taken, with
// a breakdown of the three stages and a reference table of what reduces which source.
class DamageDialog : public ToolDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(DamageDialog)

public:
    explicit DamageDialog(QWidget* parent);

    // Sums over the four slots of the chosen materials.
    int armorPoints() const;
    int armorToughness() const;
    // Reads every input and rewrites the result and the breakdown.
    void recompute();

    QButtonGroup* materialGroup(int slot) const { return m_materialGroups.at(slot); }
    VokComboBox* protectionCombo(int slot) const { return m_protectionCombos.at(slot); }
    VokSlider* levelSlider(int slot) const { return m_levelSliders.at(slot); }
    QLabel* levelLabel(int slot) const { return m_levelLabels.at(slot); }
    VokSlider* resistanceSlider() const { return m_resistanceSlider; }
    VokSlider* breachSlider() const { return m_breachSlider; }
    VokSlider* featherSlider() const { return m_featherSlider; }
    QSpinBox* rawDamage() const { return m_rawDamage; }
    VokComboBox* sourceCombo() const { return m_sourceCombo; }
    QLabel* resultLabel() const { return m_resultLabel; }
    QLabel* detailLabel() const { return m_detailLabel; }
    QTableWidget* referenceTable() const { return m_referenceTable; }

private:
    QLayout* buildArmorColumn();
    QLayout* buildSlotColumn(int slot);
    QLayout* buildInputColumn();
    QTableWidget* buildReferenceTable();
    // One labelled slider 0..maximum with its value label, wired to recompute.
    void addLevelRow(QVBoxLayout* column, const QString& text, int maximum, VokSlider*& slider, QLabel*& valueLabel,
                     const QString& objectName);
    void connectSlider(VokSlider* slider, QLabel* valueLabel);
    std::array<int, damage::SlotCount> chosenMaterials() const;
    damage::DamageInput currentInput() const;

    std::array<QButtonGroup*, damage::SlotCount> m_materialGroups{};
    std::array<VokComboBox*, damage::SlotCount> m_protectionCombos{};
    std::array<VokSlider*, damage::SlotCount> m_levelSliders{};
    std::array<QLabel*, damage::SlotCount> m_levelLabels{};
    VokSlider* m_featherSlider = nullptr;
    QLabel* m_featherLabel = nullptr;
    VokSlider* m_resistanceSlider = nullptr;
    QLabel* m_resistanceLabel = nullptr;
    VokSlider* m_breachSlider = nullptr;
    QLabel* m_breachLabel = nullptr;
    QSpinBox* m_rawDamage = nullptr;
    VokComboBox* m_sourceCombo = nullptr;
    QLabel* m_resultLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QTableWidget* m_referenceTable = nullptr;
};
