#pragma once

#include <QStyledItemDelegate>

class QTableWidget;

// A tool dialog's body is transparent to the last descendant, and that rule outweighs a
// table's own "QHeaderView::section" declarations: the header view carries the table's
// style sheet as well.
void setTableStyleSheet(QTableWidget* table, const QString& styleSheet);

// Paints each cell's background role before the cell: under the application style sheet a
// table's items otherwise lose their own fill.
class CellFillDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(CellFillDelegate)

public:
    explicit CellFillDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
