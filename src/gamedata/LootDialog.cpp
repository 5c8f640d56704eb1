#include "gamedata/LootDialog.h"

#include "gamedata/LootTables.h"
#include "gamedata/TableLook.h"
#include "kit/Theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

LootDialog::LootDialog(const QString& structureTitle, QWidget* parent)
    : ToolDialog(QStringLiteral("%1 · 宝箱战利品期望").arg(structureTitle), parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(8);

    m_note = new QLabel(body());
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color:%1;font-size:11.5px;").arg(QColor(theme::palette::textMute).name()));
    layout->addWidget(m_note, 0);

    m_table = new QTableWidget(0, 5, body());
    m_table->setHorizontalHeaderLabels({QStringLiteral("物品"), QStringLiteral("出现概率"), QStringLiteral("数量"),
                                        QStringLiteral("单箱期望"), QStringLiteral("每结构期望")});
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[] = {190, 100, 90, 100};
    for (int column = 0; column < 4; ++column)
        m_table->setColumnWidth(column, widths[column]);
    setTableStyleSheet(
        m_table, QStringLiteral("QTableWidget{background:transparent;border:none;font-size:12px;color:%1;}"
                                "QTableWidget::item{padding:4px 6px;border-bottom:1px solid %2;}"
                                "QHeaderView::section{background:%3;color:%4;border:none;padding:6px;font-size:11.5px;"
                                "font-weight:600;}")
                     .arg(QColor(theme::palette::text).name(), QColor(theme::palette::border).name(),
                          QStringLiteral("#EAF0FB"), QColor(theme::palette::textDim).name()));
    layout->addWidget(m_table, 1);

    fillTable(structureTitle);
}

void LootDialog::fillTable(const QString& structureTitle)
{
    const LootReport report = lootReport(structureTitle);
    m_note->setText(report.note);
    m_table->setRowCount(report.lines.size());
    const QColor textColour(theme::palette::text);
    for (int row = 0; row < report.lines.size(); ++row) {
        const LootLine& line = report.lines.at(row);
        const QString cells[] = {line.item, line.probability, line.count, line.perChest, line.perStructure};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setForeground(column == 0 ? theme::accent() : textColour);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
        m_table->setRowHeight(row, 28);
    }
}
