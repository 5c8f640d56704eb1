#include "gamedata/LootDialog.h"
#include "kit/Theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

class LootDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void fillsTheTableOfTheTitle()
    {
        const QColor previous = theme::accent();
        theme::accentRef() = QColor(QStringLiteral("#8A4FD8"));
        LootDialog village(QStringLiteral("村庄"), nullptr);
        theme::accentRef() = previous;

        bool titled = false;
        for (const QLabel* label : village.findChildren<QLabel*>())
            titled = titled || label->text() == QStringLiteral("村庄 · 宝箱战利品期望");
        QVERIFY(titled);
        QVERIFY(village.note()->text().contains(QStringLiteral("平均 3 个箱子")));

        QTableWidget* table = village.table();
        QCOMPARE(table->columnCount(), 5);
        QStringList headers;
        for (int column = 0; column < table->columnCount(); ++column)
            headers << table->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, QStringList({"物品", "出现概率", "数量", "单箱期望", "每结构期望"}));
        QCOMPARE(table->rowCount(), 13);
        QStringList bread;
        for (int column = 0; column < 5; ++column)
            bread << table->item(0, column)->text();
        QCOMPARE(bread, QStringList({"面包", "66.0%", "1 – 3", "1.32", "3.96"}));
        QCOMPARE(table->item(12, 0)->text(), QStringLiteral("铁头盔"));
        QCOMPARE(table->item(12, 2)->text(), QStringLiteral("1"));
        // The name takes the accent of the moment the dialog was built; the rest the text colour.
        QCOMPARE(table->item(0, 0)->foreground().color(), QColor(QStringLiteral("#8A4FD8")));
        QCOMPARE(table->item(0, 3)->foreground().color(), QColor(QStringLiteral("#16202E")));
        QCOMPARE(table->item(5, 4)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(table->rowHeight(7), 28);
        QVERIFY(table->editTriggers() == QAbstractItemView::NoEditTriggers);

        LootDialog geode(QStringLiteral("紫晶洞"), nullptr);
        QCOMPARE(geode.table()->rowCount(), 0);
        QVERIFY(geode.note()->text().startsWith(QStringLiteral("这个结构没有公开的箱子战利品表")));
    }
};

QTEST_MAIN(LootDialogTest)
#include "tst_lootdialog.moc"
