#include "gamedata/TableLook.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

void setTableStyleSheet(QTableWidget* table, const QString& styleSheet)
{
    table->setStyleSheet(styleSheet);
    table->horizontalHeader()->setStyleSheet(styleSheet);
}

CellFillDelegate::CellFillDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CellFillDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant fill = index.data(Qt::BackgroundRole);
    if (fill.canConvert<QBrush>())
        painter->fillRect(option.rect, fill.value<QBrush>());
    QStyledItemDelegate::paint(painter, option, index);
}
