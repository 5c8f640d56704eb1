#include "app/Config.h"
#include "gamedata/AssetStore.h"
#include "gamedata/DyeDialog.h"
#include "gamedata/DyeMixing.h"
#include "gamedata/GameData.h"
#include "gamedata/GameDataPanel.h"

#include "GameDataFixtures.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

enum { White = 0, Black = 3, Red = 5, Yellow = 7 };

QColor pixelOf(QWidget* widget, const QPoint& at)
{
    return widget->grab().toImage().pixelColor(at);
}

// A point inside the swatch's helmet (a filled texel of the fixture's silhouette).
const QPoint kHelmetInside(40, 35);
const QColor kSwatchFill(0xF8, 0xFB, 0xFF);

} // namespace

class DyeDialogTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_game;

    static QStringList rowTexts(DyeDialog& dialog)
    {
        QStringList texts;
        for (QFrame* row : dialog.results()->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (QLabel* label = row->findChild<QLabel*>())
                texts << label->text();
        }
        return texts;
    }
    static QPushButton* applyButton(DyeDialog& dialog, int row)
    {
        const auto rows = dialog.results()->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
        return rows.value(row) ? rows.value(row)->findChild<QPushButton*>() : nullptr;
    }
    static QStringList buttonTexts(DyeDialog& dialog)
    {
        QStringList texts;
        for (int i = 0; i < dyeTable().size(); ++i)
            texts << dialog.dyeButton(i)->text();
        return texts;
    }

private slots:
    void init()
    {
        m_game.reset(new QTemporaryDir);
        Config::instance().gameDir = m_game->path();
        QDir(gameDataDir()).removeRecursively();
        AssetStore::instance()->reset();
    }

    void opensUndyedWithSixRows()
    {
        DyeDialog dialog(nullptr);
        QCOMPARE(dialog.size(), QSize(1100, 680));
        QCOMPARE(dialog.resultLabel()->text(), QStringLiteral("尚未选择染料"));
        QCOMPARE(dialog.swatchText(), QStringLiteral("#A06540"));
        QCOMPARE(dialog.swatch()->size(), QSize(300, 116));
        QCOMPARE(dialog.targetEdit()->text(), QStringLiteral("#F9FFFE"));
        const QStringList rows = rowTexts(dialog);
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.first(), QStringLiteral("白色\nΔE≈0.00"));
        for (int i = 0; i < dyeTable().size(); ++i) {
            QPushButton* button = dialog.dyeButton(i);
            QCOMPARE(button->objectName(), QStringLiteral("dye%1").arg(i));
            QCOMPARE(button->property("dyeIndex").toInt(), i);
            QCOMPARE(button->size(), QSize(42, 42));
            QCOMPARE(button->toolTip(), dyeTable().at(i).name);
            QVERIFY(button->text().isEmpty());
        }
    }

    void buttonsNumberTheSequence()
    {
        DyeDialog dialog(nullptr);
        dialog.show();
        for (int dye : {White, Red, Yellow})
            dialog.dyeButton(dye)->click();
        QCOMPARE(dialog.sequence(), (QStringList{"白色", "红色", "黄色"}));
        QCOMPARE(dialog.dyeButton(White)->text(), QString("1"));
        QCOMPARE(dialog.dyeButton(Red)->text(), QString("2"));
        QCOMPARE(dialog.dyeButton(Yellow)->text(), QString("3"));

        dialog.dyeButton(White)->click();
        QCOMPARE(dialog.dyeButton(White)->text(), QString());
        QCOMPARE(dialog.dyeButton(Red)->text(), QString("1"));
        QCOMPARE(dialog.dyeButton(Yellow)->text(), QString("2"));
        QCOMPARE(dialog.resultLabel()->text(), QStringLiteral("序列：红色 → 黄色\n结果：RGB(215, 131, 50)"));
        QCOMPARE(dialog.swatchText(), QStringLiteral("#D78332"));

        dialog.dyeButton(White)->click();
        QCOMPARE(dialog.dyeButton(White)->text(), QString("3"));
        // Renumbering and re-applying the sheet keep every button in its own colour.
        for (int dye : {White, Red, Yellow, Black})
            QCOMPARE(pixelOf(dialog.dyeButton(dye), QPoint(21, 6)), dyeTable().at(dye).color);
    }

    void clearingTheLastDyeShowsUndyed()
    {
        DyeDialog dialog(nullptr);
        dialog.dyeButton(Red)->click();
        QCOMPARE(dialog.swatchText(), QStringLiteral("#B02E26"));
        dialog.dyeButton(Red)->click();
        QVERIFY(dialog.sequence().isEmpty());
        QCOMPARE(dialog.resultLabel()->text(), QStringLiteral("尚未选择染料"));
        QCOMPARE(dialog.swatchText(), QStringLiteral("#A06540"));
        QCOMPARE(dialog.swatchColor(), QColor("#A06540"));
    }

    void applyingRunsNoToggleHandler()
    {
        DyeDialog dialog(nullptr);
        dialog.dyeButton(Red)->click();
        dialog.dyeButton(Yellow)->click();
        QVector<QSignalSpy*> spies;
        for (int i = 0; i < dyeTable().size(); ++i)
            spies << new QSignalSpy(dialog.dyeButton(i), &QPushButton::toggled);
        // The first row for the opening target "#F9FFFE" is white alone.
        applyButton(dialog, 0)->click();
        for (QSignalSpy* spy : spies)
            QCOMPARE(spy->count(), 0);
        qDeleteAll(spies);

        QCOMPARE(dialog.sequence(), QStringList{"白色"});
        for (int i = 0; i < dyeTable().size(); ++i)
            QCOMPARE(dialog.dyeButton(i)->isChecked(), i == White);
        QStringList expectedTexts;
        for (int i = 0; i < dyeTable().size(); ++i)
            expectedTexts << (i == White ? QStringLiteral("1") : QString());
        QCOMPARE(buttonTexts(dialog), expectedTexts);
        QCOMPARE(dialog.resultLabel()->text(), QStringLiteral("序列：白色\n结果：RGB(249, 255, 254)"));

        // A three-dye row numbers its buttons in the row's order.
        dialog.applyCombination({Black, Red, Yellow});
        QCOMPARE(dialog.sequence(), (QStringList{"黑色", "红色", "黄色"}));
        QCOMPARE(dialog.dyeButton(Black)->text(), QString("1"));
        QCOMPARE(dialog.dyeButton(Yellow)->text(), QString("3"));
        QVERIFY(!dialog.dyeButton(White)->isChecked());
        QVERIFY(dialog.dyeButton(White)->text().isEmpty());
    }

    void malformedTargetSearchesWhite()
    {
        DyeDialog dialog(nullptr);
        dialog.targetEdit()->setText(QStringLiteral("red"));
        dialog.findCombinations();
        QTRY_COMPARE(rowTexts(dialog).size(), 6);
        QVERIFY(rowTexts(dialog).first() != QStringLiteral("白色\nΔE≈0.00"));

        dialog.targetEdit()->setText(QStringLiteral("#12"));
        dialog.findChild<QPushButton*>(QStringLiteral("dyeSearch"))->click();
        QTRY_COMPARE(rowTexts(dialog).size(), 6);
        QCOMPARE(rowTexts(dialog).first(), QStringLiteral("白色\nΔE≈0.00"));
        QCOMPARE(dialog.targetEdit()->text(), QStringLiteral("#12"));
    }

    void swatchDrawsThePiecesOnceGameDataIsBuilt()
    {
        GameData* service = GameData::instance();
        DyeDialog dialog(nullptr);
        dialog.show();
        QCOMPARE(service->state(), GameDataStatus::NoVersion);
        GameDataPanel* panel = dialog.findChild<GameDataPanel*>();
        QVERIFY(panel && panel->isVisible());
        // Without data the captions alone: the helmet's place shows the swatch's fill.
        QCOMPARE(pixelOf(dialog.swatch(), kHelmetInside), kSwatchFill);

        QVERIFY(installAndBuildGameData(m_game->path()));
        QVERIFY(!panel->isVisible());

        // The helmet is drawn in the undyed leather's hue; red dye turns it red.
        const QColor undyed = pixelOf(dialog.swatch(), kHelmetInside);
        QVERIFY2(undyed != kSwatchFill, qPrintable(undyed.name()));
        QVERIFY2(qAbs(undyed.hsvHue() - QColor("#A06540").hsvHue()) <= 3, qPrintable(undyed.name()));
        dialog.dyeButton(Red)->click();
        const QColor red = pixelOf(dialog.swatch(), kHelmetInside);
        QVERIFY2(qAbs(red.hsvHue() - QColor("#B02E26").hsvHue()) <= 3, qPrintable(red.name()));
    }
};

QTEST_MAIN(DyeDialogTest)
#include "tst_dyedialog.moc"
