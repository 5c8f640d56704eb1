/*
 * Drives a real DamageDialog through its widgets and reads back the labels and table it fills. The
 * dialog is never shown: changing a radio button, combo box, spin box or slider must update the
 * result at once. The first test is one long sequence in which later numbers depend on the inputs
 * set earlier, so its steps cannot be reordered. The second compares the reference table with the
 * damage sources it is built from.
 */
#include "gamedata/DamageDialog.h"
#include "kit/VokComboBox.h"
#include "kit/VokSlider.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

class DamageDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void inputsRecompute()
    {
        DamageDialog dialog(nullptr);
        QCOMPARE(dialog.size(), QSize(1120, 820));
        // The result is there before any input changes, so the dialog has to compute once while it
        // is being built.
        QCOMPARE(dialog.resultLabel()->text(), QStringLiteral("20.00"));
        QCOMPARE(dialog.detailLabel()->text().split(QLatin1Char('\n')).value(2), QStringLiteral("无生效附魔"));
        QCOMPARE(dialog.rawDamage()->suffix(), QStringLiteral("  ❤"));
        QCOMPARE(dialog.sourceCombo()->count(), 9);
        QCOMPARE(dialog.protectionCombo(0)->itemData(2, Qt::ToolTipRole).toString(),
                 QStringLiteral("火焰保护：仅对着火·熔岩·岩浆块·小火球生效，权重 2"));

        // A radio click chooses the material: the diamond chestplate is 8 points and 2 toughness.
        QCOMPARE(dialog.materialGroup(0)->buttons().size(), 9);
        // Helmets have one material more than the other slots. An index can therefore mean
        // different materials: diamond is 7 on the helmet and 6 on the chestplate clicked below.
        QCOMPARE(dialog.materialGroup(3)->buttons().size(), 8);
        QTest::mouseClick(dialog.materialGroup(1)->button(6), Qt::LeftButton);
        QCOMPARE(dialog.armorPoints(), 8);
        QCOMPARE(dialog.armorToughness(), 2);
        QVERIFY(dialog.detailLabel()->text().startsWith(QStringLiteral("护甲 8（韧性 2）")));

        // A slider's move shows its value and recomputes: Protection IV on the helmet is EPF 4.
        dialog.rawDamage()->setValue(10);
        // Index 1 is plain Protection. Kind and level both have to be set, since either alone adds
        // no EPF.
        dialog.protectionCombo(0)->setCurrentIndex(1);
        dialog.levelSlider(0)->setValue(4);
        QCOMPARE(dialog.levelLabel(0)->text(), QStringLiteral("4"));
        // The chestplate chosen above still counts, so both stages take their share: 10 × 0.84 ×
        // 0.84 = 7.056, shown as 7.06.
        QVERIFY2(dialog.detailLabel()->text().contains(QStringLiteral("盔保护·4=4")),
                 qPrintable(dialog.detailLabel()->text()));
        // x = max(8 − 10 / 2.5, 1.6) = 4: 16%, then EPF 4: 16% again.
        QCOMPARE(dialog.resultLabel()->text(), QStringLiteral("7.06"));

        // findChild() returns null when no slider has this object name, and the comparison then
        // ends the test before the pointer is used.
        auto* resistance = dialog.findChild<VokSlider*>(QStringLiteral("dmgResist"));
        QCOMPARE(resistance, dialog.resistanceSlider());
        QCOMPARE(resistance->maximum(), 5);
        // A level takes 20%, so the maximum of 5 takes all the damage.
        resistance->setValue(5);
        QCOMPARE(resistance->value(), 5);
        QCOMPARE(dialog.resultLabel()->text(), QStringLiteral("0.00"));
        // "饥饿 / 虚空 / kill" ignores every stage.
        dialog.sourceCombo()->setCurrentIndex(1);
        // Armour, Protection and resistance 5 are still set, yet the raw 10 comes through
        // unchanged.
        QCOMPARE(dialog.resultLabel()->text(), QStringLiteral("10.00"));
        QCOMPARE(dialog.findChild<VokSlider*>(QStringLiteral("dmgPierce")), dialog.breachSlider());
        QCOMPARE(dialog.findChild<VokSlider*>(QStringLiteral("dmgFeather")), dialog.featherSlider());
    }

    void referenceTableShowsTheFlags()
    {
        DamageDialog dialog(nullptr);
        QTableWidget* table = dialog.referenceTable();
        QCOMPARE(table->rowCount(), 9);
        QCOMPARE(table->columnCount(), 8);
        QCOMPARE(table->horizontalHeaderItem(7)->text(), QStringLiteral("抗性提升"));
        const QVector<damage::DamageSource>& sources = damage::damageSources();
        for (int row = 0; row < sources.size(); ++row) {
            QCOMPARE(table->item(row, 0)->text(), QString::fromUtf8(sources.at(row).name));
            QCOMPARE(table->item(row, 0)->toolTip(), QString::fromUtf8(sources.at(row).toolTip));
            QCOMPARE(table->rowHeight(row), 25);
            for (int flag = 0; flag < damage::FlagCount; ++flag) {
                // Column 0 holds the source's name, so flag 0 is in column 1.
                QTableWidgetItem* cell = table->item(row, flag + 1);
                const bool reduces = sources.at(row).has(damage::Flag(flag));
                QCOMPARE(cell->text(), reduces ? QStringLiteral("减免") : QStringLiteral("不影响"));
                QCOMPARE(cell->background().color(), QColor(reduces ? "#DCF2E3" : "#EAF0FB"));
                // Enabled and nothing else: the cells can be neither selected nor edited.
                QCOMPARE(cell->flags(), Qt::ItemIsEnabled);
            }
        }
        // Spot checks against the game's rules, independent of the table above.
        QCOMPARE(table->item(1, 7)->text(), QStringLiteral("不影响")); // starvation: no resistance
        QCOMPARE(table->item(4, 1)->text(), QStringLiteral("不影响")); // on fire: no armour
        QCOMPARE(table->item(8, 6)->text(), QStringLiteral("减免"));   // fall: feather falling
    }
};

// Widgets need a QApplication, which the GUI-less main used by the other tests would not create.
QTEST_MAIN(DamageDialogTest)
#include "tst_damagedialog.moc"
