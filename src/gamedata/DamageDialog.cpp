/*
 * Builds the damage calculator's window and shows a new result whenever an input changes. The
 * constructor lets the column and table builders create the widgets, connects most of the inputs,
 * and then calls recompute once. From there each change takes one path: recompute gathers the
 * widgets' values with currentInput, passes them to damage::computeDamage and writes the two
 * result labels. The widgets themselves hold the input state, so there is no second copy to keep
 * in step. Choices travel as row indexes into the damage tables, which ties the order of radios
 * and combo entries to those tables.
 */
#include "gamedata/DamageDialog.h"

#include "gamedata/TableLook.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/VokComboBox.h"
#include "kit/VokRadio.h"
#include "kit/VokSlider.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString colourName(QRgb rgb)
{
    // Gives "#rrggbb", the form the style sheets need; any alpha in the value is dropped.
    return QColor(rgb).name();
}

// The label starts without a parent. It gets one when its layout becomes part of the body's
// layout, so the caller has to put it into such a layout.
QLabel* sheetLabel(const QString& text, const QString& style)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}

QLabel* rowLabel(const QString& text)
{
    QLabel* label =
        sheetLabel(text, QStringLiteral("color:%1;font-size:12px;").arg(colourName(theme::palette::textDim)));
    // A common minimum width lines up the controls of the rows under each other.
    label->setMinimumWidth(120);
    return label;
}

QTableWidgetItem* makeTableCell(const QString& text, const QColor& background, const QColor& foreground)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    // Enabled alone, without the selectable and editable flags, keeps the cell in its normal
    // colours but makes it plain display.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(background);
    item->setForeground(foreground);
    return item;
}

} // namespace

DamageDialog::DamageDialog(QWidget* parent) : ToolDialog(QStringLiteral("伤害减免计算器"), parent)
{
    resize(1120, 820);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addLayout(buildArmorColumn(), 3);
    top->addLayout(buildInputColumn(), 2);
    layout->addLayout(top, 3);
    layout->addWidget(buildReferenceTable(), 2);

    // These connections come after the builders, which fill the arrays and set the starting
    // values, so building the window does not trigger them. idClicked reports clicks, not
    // setChecked: code that switches a radio itself must call recompute afterwards.
    for (QButtonGroup* group : m_materialGroups)
        connect(group, &QButtonGroup::idClicked, this, &DamageDialog::recompute);
    for (VokComboBox* combo : m_protectionCombos)
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &DamageDialog::recompute);
    for (int slot = 0; slot < damage::SlotCount; ++slot)
        connectSlider(m_levelSliders.at(slot), m_levelLabels.at(slot));
    connect(m_rawDamage, qOverload<int>(&QSpinBox::valueChanged), this, &DamageDialog::recompute);
    connect(m_sourceCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &DamageDialog::recompute);

    // Replaces the placeholder result and fills the empty detail line, as no signal has arrived
    // yet.
    recompute();
}

QLayout* DamageDialog::buildArmorColumn()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    column->addWidget(styledLabel(QStringLiteral("玩家盔甲 · 每件单独附魔"), 13, QFont::Bold,
                                  colourName(theme::palette::text), body()));
    auto* slotRow = new QHBoxLayout;
    slotRow->setSpacing(10);
    for (int slot = 0; slot < damage::SlotCount; ++slot)
        slotRow->addLayout(buildSlotColumn(slot));
    column->addLayout(slotRow);
    // The columns keep their natural height at the top; the reference table takes what is left.
    column->addStretch(1);
    return column;
}

QLayout* DamageDialog::buildSlotColumn(int slot)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(sheetLabel(
        damage::slotTitle(slot),
        QStringLiteral("color:%1;font-size:11px;font-weight:600;").arg(colourName(theme::palette::textDim))));

    // A separate group for each slot lets the pieces be chosen independently, since a group allows
    // one checked button. It is not a widget, so no layout can own it; the dialog does, as its
    // parent.
    auto* group = new QButtonGroup(this);
    const QVector<damage::ArmorMaterial>& materials = damage::armorMaterials(slot);
    for (int row = 0; row < materials.size(); ++row) {
        auto* radio = new VokRadio(QString::fromUtf8(materials.at(row).name), body());
        radio->setCheckable(true);
        // Starting with row 0 checked means checkedId has a valid row from the beginning instead
        // of -1.
        radio->setChecked(row == 0);
        // The id is the material's row in this slot's table, and chosenMaterials reads it back as
        // such.
        group->addButton(radio, row);
        column->addWidget(radio);
    }
    m_materialGroups[slot] = group;

    column->addWidget(sheetLabel(
        QStringLiteral("附魔"),
        QStringLiteral("color:%1;font-size:10px;margin-top:3px;").arg(colourName(theme::palette::textMute))));
    auto* combo = new VokComboBox(body());
    const QVector<damage::ProtectionKind>& kinds = damage::protectionKinds();
    for (int i = 0; i < kinds.size(); ++i) {
        combo->addItem(QString::fromUtf8(kinds.at(i).text));
        // Relies on entry i being kind i, which holds because the combo is filled in table order.
        // The same index later goes into DamageInput::kinds.
        combo->setItemData(i, QString::fromUtf8(kinds.at(i).toolTip), Qt::ToolTipRole);
    }
    combo->setFixedHeight(25);
    combo->setToolTip(QStringLiteral("保护类附魔在同一件盔甲上互斥；选一件盔甲设一种"));
    column->addWidget(combo);
    m_protectionCombos[slot] = combo;

    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(5);
    auto* slider = new VokSlider(body());
    slider->setRange(0, 4);
    slider->setValue(0);
    slider->setFixedHeight(20);
    levelRow->addWidget(slider, 1);
    QLabel* value = sheetLabel(QStringLiteral("0"),
                               QStringLiteral("color:%1;font-size:11px;").arg(colourName(theme::palette::text)));
    value->setFixedWidth(14);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    levelRow->addWidget(value);
    column->addLayout(levelRow);
    column->addStretch(1);
    // Only stored here; the constructor connects slider and label once all slots exist.
    m_levelSliders[slot] = slider;
    m_levelLabels[slot] = value;
    return column;
}

QLayout* DamageDialog::buildInputColumn()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    // The slider and label members are passed by reference and are set inside addLevelRow, so they
    // must not be used before this call.
    addLevelRow(column, QStringLiteral("抗性提升等级"), 5, m_resistanceSlider, m_resistanceLabel,
                QStringLiteral("dmgResist"));
    addLevelRow(column, QStringLiteral("破甲魔咒等级"), 4, m_breachSlider, m_breachLabel, QStringLiteral("dmgPierce"));
    addLevelRow(column, QStringLiteral("摔落缓冲(轻盈)"), 4, m_featherSlider, m_featherLabel,
                QStringLiteral("dmgFeather"));

    QLabel* note = sheetLabel(QStringLiteral("摔落缓冲仅装在靴子、仅对摔落/末影珍珠伤害生效，单独计入 EPF"),
                              QStringLiteral("color:%1;font-size:10px;").arg(colourName(theme::palette::textMute)));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* damageRow = new QHBoxLayout;
    damageRow->addWidget(rowLabel(QStringLiteral("原始伤害")));
    // Created after the level rows, although recompute reads it. That works because nothing moves
    // a slider while the window is being built.
    m_rawDamage = new QSpinBox(body());
    m_rawDamage->setRange(0, 1000);
    m_rawDamage->setValue(20);
    m_rawDamage->setSuffix(QStringLiteral("  ❤"));
    damageRow->addWidget(m_rawDamage);
    damageRow->addStretch(1);
    column->addLayout(damageRow);

    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(rowLabel(QStringLiteral("伤害来源")));
    m_sourceCombo = new VokComboBox(body());
    // Added in table order, so the combo's current index is the source's index.
    for (const damage::DamageSource& source : damage::damageSources())
        m_sourceCombo->addItem(QString::fromUtf8(source.name));
    m_sourceCombo->setFixedHeight(30);
    sourceRow->addWidget(m_sourceCombo, 1);
    column->addLayout(sourceRow);

    auto* separator = new QFrame(body());
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(colourName(theme::palette::border)));
    column->addWidget(separator);

    // The text is a placeholder until the constructor's first recompute.
    m_resultLabel = new QLabel(QStringLiteral("20.0"), body());
    m_resultLabel->setFont(theme::font(36, QFont::Bold));
    m_resultLabel->setAlignment(Qt::AlignHCenter);
    // The accent colour is written into the style sheet as text, so a later change of accent needs
    // the sheet to be set again.
    m_resultLabel->setStyleSheet(fontStyle(36, QFont::Bold) + QStringLiteral("color:") + theme::accent().name() +
                                 QStringLiteral(";background:transparent;"));
    column->addWidget(m_resultLabel);

    m_detailLabel =
        sheetLabel(QString(), QStringLiteral("color:%1;font-size:11px;").arg(colourName(theme::palette::textMute)));
    // The detail text changes with the inputs; wrapping lets a long one grow downwards instead of
    // widening the column.
    m_detailLabel->setWordWrap(true);
    m_detailLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_detailLabel);
    column->addStretch(1);
    return column;
}

// Creates one labelled slider running from 0 to maximum and hands the slider and its number label
// back through the two reference parameters. Both start at 0, so they agree before any signal is
// sent.
void DamageDialog::addLevelRow(QVBoxLayout* column, const QString& text, int maximum, VokSlider*& slider,
                               QLabel*& valueLabel, const QString& objectName)
{
    auto* row = new QHBoxLayout;
    row->addWidget(rowLabel(text));
    slider = new VokSlider(body());
    slider->setRange(0, maximum);
    slider->setValue(0);
    slider->setFixedHeight(22);
    slider->setObjectName(objectName);
    row->addWidget(slider, 1);
    valueLabel = new QLabel(QStringLiteral("0"), body());
    valueLabel->setFixedWidth(26);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(valueLabel);
    column->addLayout(row);
    // Has to stay last: connected earlier, a change of value during setup would run recompute
    // while inputs such as m_rawDamage are still null.
    connectSlider(slider, valueLabel);
}

void DamageDialog::connectSlider(VokSlider* slider, QLabel* valueLabel)
{
    // The label pointer is captured by value, because the reference parameter it came from may be
    // gone when the slider moves. With the dialog as context object, the connection ends when the
    // dialog does.
    connect(slider, &VokSlider::valueChanged, this, [this, valueLabel](int value) {
        valueLabel->setText(QString::number(value));
        recompute();
    });
}

// Fills the table once, one row for each damage source and one column for each flag. It shows
// fixed facts about the sources, so recompute leaves it alone.
QTableWidget* DamageDialog::buildReferenceTable()
{
    const QVector<damage::DamageSource>& sources = damage::damageSources();
    // Eight columns are the name and seven flags. A new flag needs a larger count here and a
    // heading below.
    m_referenceTable = new QTableWidget(sources.size(), 8, body());
    // After the name, the headings must follow the order of damage::Flag, because flag n is shown
    // in column n + 1.
    m_referenceTable->setHorizontalHeaderLabels({QStringLiteral("伤害类型"), QStringLiteral("护甲值 / 韧性"),
                                                 QStringLiteral("保护"), QStringLiteral("火焰保护"),
                                                 QStringLiteral("爆炸保护"), QStringLiteral("弹射物保护"),
                                                 QStringLiteral("摔落缓冲"), QStringLiteral("抗性提升")});
    m_referenceTable->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_referenceTable->verticalHeader()->hide();
    m_referenceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_referenceTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_referenceTable->setShowGrid(false);
    m_referenceTable->setMinimumHeight(190);
    m_referenceTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_referenceTable->horizontalHeader()->setStretchLastSection(true);
    m_referenceTable->setColumnWidth(0, 168);
    // setItemDelegate does not take ownership; the table as parent is what deletes the delegate.
    m_referenceTable->setItemDelegate(new CellFillDelegate(m_referenceTable));
    setTableStyleSheet(
        m_referenceTable,
        QStringLiteral("QTableWidget{background:transparent;border:none;font-size:11px;color:%1;}"
                       "QHeaderView::section{background:%2;color:%3;border:none;padding:4px;font-size:10.5px;"
                       "font-weight:600;}")
            .arg(colourName(theme::palette::text), QStringLiteral("#EAF0FB"), colourName(theme::palette::textDim)));

    const QColor reducesFill(QStringLiteral("#DCF2E3"));
    const QColor reducesText(QStringLiteral("#1E6B3A"));
    const QColor unaffectedFill(QStringLiteral("#EAF0FB"));
    const QColor dimText(theme::palette::textDim);
    for (int row = 0; row < sources.size(); ++row) {
        const damage::DamageSource& source = sources.at(row);
        QTableWidgetItem* name = makeTableCell(QString::fromUtf8(source.name), Qt::transparent, dimText);
        name->setToolTip(QString::fromUtf8(source.toolTip));
        m_referenceTable->setItem(row, 0, name);
        for (int flag = 0; flag < damage::FlagCount; ++flag) {
            const bool reduces = source.has(damage::Flag(flag));
            // The table takes ownership of each cell, so every position needs a new item and none
            // can be shared. Flag 0 goes to column 1, as column 0 holds the name.
            m_referenceTable->setItem(row, flag + 1,
                                      reduces ? makeTableCell(QStringLiteral("减免"), reducesFill, reducesText)
                                              : makeTableCell(QStringLiteral("不影响"), unaffectedFill, dimText));
        }
        m_referenceTable->setRowHeight(row, 25);
    }
    return m_referenceTable;
}

// Reads the checked row of each slot afresh on every call. Each value belongs to its own slot's
// material table, so the same number in two slots need not mean the same material.
std::array<int, damage::SlotCount> DamageDialog::chosenMaterials() const
{
    std::array<int, damage::SlotCount> materials{};
    for (int slot = 0; slot < damage::SlotCount; ++slot)
        materials[slot] = m_materialGroups.at(slot)->checkedId();
    return materials;
}

// Depends on the material radios alone; enchantments and the level sliders are not passed on.
int DamageDialog::armorPoints() const
{
    return damage::armorPoints(chosenMaterials());
}

int DamageDialog::armorToughness() const
{
    return damage::armorToughness(chosenMaterials());
}

// Takes a snapshot of all the inputs, which needs every builder to have run, as the widget
// pointers are used unchecked. Kinds and levels are paired by slot: entry n of both describes the
// same piece of armour.
damage::DamageInput DamageDialog::currentInput() const
{
    damage::DamageInput input;
    input.damage = m_rawDamage->value();
    input.source = m_sourceCombo->currentIndex();
    input.materials = chosenMaterials();
    for (int slot = 0; slot < damage::SlotCount; ++slot) {
        input.kinds[slot] = m_protectionCombos.at(slot)->currentIndex();
        input.levels[slot] = m_levelSliders.at(slot)->value();
    }
    input.breach = m_breachSlider->value();
    input.resistance = m_resistanceSlider->value();
    input.featherFalling = m_featherSlider->value();
    return input;
}

// Starts from the widgets each time, so repeated calls or a different order of signals give the
// same result. It writes to labels and to no input, and therefore cannot set itself off again.
void DamageDialog::recompute()
{
    const damage::DamageInput input = currentInput();
    const damage::DamageResult result = damage::computeDamage(input);
    m_resultLabel->setText(damage::resultText(result));
    m_detailLabel->setText(damage::detailText(input, result));
}
