#include "Gallery.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>

namespace {

QWidget* input(const QString& kind, gallery::State state)
{
    QWidget* widget = nullptr;
    if (kind == "QLineEdit") {
        auto* edit = new QLineEdit("玩家名称");
        edit->setFocusPolicy(Qt::NoFocus); // only the gallery's events move the ring
        widget = edit;
    } else if (kind == "QSpinBox") {
        auto* spin = new QSpinBox;
        spin->setRange(512, 16384);
        spin->setValue(4096);
        spin->setFocusPolicy(Qt::NoFocus);
        widget = spin;
    } else {
        auto* combo = new QComboBox;
        combo->addItems({"1.21.4", "1.20.1"});
        combo->setFocusPolicy(Qt::NoFocus);
        widget = combo;
    }
    widget->setFixedWidth(150);
    gallery::markState(widget, state);
    return widget;
}

} // namespace

QWidget* buildMotionSet()
{
    QGridLayout* grid = nullptr;
    QWidget* frame = gallery::card(&grid);
    const QVector<gallery::State> states = {gallery::State::Rest, gallery::State::Hover, gallery::State::Focused};
    for (int c = 0; c < states.size(); ++c)
        grid->addWidget(gallery::caption(gallery::stateName(states[c])), 0, c + 1, Qt::AlignCenter);
    const QStringList kinds = {"QLineEdit", "QSpinBox", "QComboBox"};
    for (int r = 0; r < kinds.size(); ++r) {
        grid->addWidget(gallery::caption(kinds[r]), r + 1, 0);
        for (int c = 0; c < states.size(); ++c)
            grid->addWidget(input(kinds[r], states[c]), r + 1, c + 1);
    }

    auto* list = new QListWidget;
    for (int i = 1; i <= 12; ++i)
        list->addItem(QString("整合包 %1").arg(i));
    list->setCurrentRow(1);
    list->setFixedSize(200, 150);
    grid->addWidget(gallery::caption("row fade / scroll"), kinds.size() + 1, 0);
    grid->addWidget(list, kinds.size() + 1, 1);

    auto* table = new QTableWidget(4, 3);
    table->setHorizontalHeaderLabels({"名称", "版本", "大小"});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    for (int r = 0; r < 4; ++r) {
        table->setItem(r, 0, new QTableWidgetItem(QString("mod-%1.jar").arg(r + 1)));
        table->setItem(r, 1, new QTableWidgetItem("1.0." + QString::number(r)));
        table->setItem(r, 2, new QTableWidgetItem(QString("%1 KB").arg(120 * (r + 1))));
    }
    table->setCurrentCell(2, 0);
    table->selectRow(2);
    table->setFixedSize(330, 150);
    grid->addWidget(table, kinds.size() + 1, 2, 1, 2);
    return gallery::page("Focus rings, row fades and scroll fades", frame);
}
