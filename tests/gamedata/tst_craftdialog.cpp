#include "app/Config.h"
#include "gamedata/AssetStore.h"
#include "gamedata/CraftDialog.h"
#include "gamedata/GameData.h"
#include "gamedata/GameDataPanel.h"
#include "kit/VokComboBox.h"

#include "GameDataFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Runs the deletions showItem scheduled, so that only the shown cards remain.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList rowTexts(CraftDialog& dialog)
{
    QStringList texts;
    for (int i = 0; i < dialog.itemList()->count(); ++i)
        texts << dialog.itemList()->item(i)->text();
    return texts;
}

QList<QFrame*> cards(CraftDialog& dialog)
{
    flushDeletes();
    return dialog.cardColumn()->findChildren<QFrame*>(QStringLiteral("craftCard"));
}

QStringList labelTexts(QWidget* widget)
{
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// The card's title, the first label of its header row.
QString titleOf(QFrame* card)
{
    return labelTexts(card).value(0);
}

// The 3 × 3 grid's slots in cell order (row by row).
QList<QFrame*> gridSlots(QFrame* card)
{
    QList<QFrame*> gridFrames;
    for (QGridLayout* grid : card->findChildren<QGridLayout*>()) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int column = 0; column < grid->columnCount(); ++column) {
                QLayoutItem* item = grid->itemAtPosition(row, column);
                if (auto* slot = item ? qobject_cast<QFrame*>(item->widget()) : nullptr)
                    gridFrames << slot;
            }
        }
    }
    return gridFrames;
}

bool isDashed(QFrame* slot)
{
    return slot->styleSheet().contains(QStringLiteral("dashed"));
}

} // namespace

class CraftDialogTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_game;

    static void useData(const QByteArray& recipes)
    {
        QVERIFY(writeGameDataFolder(gameDataDir(), recipeBrowserIcons(), recipes));
        AssetStore::instance()->reset();
    }

    static QFrame* cardTitled(CraftDialog& dialog, const QString& title)
    {
        for (QFrame* card : cards(dialog)) {
            if (titleOf(card) == title)
                return card;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        m_game.reset(new QTemporaryDir);
        Config::instance().gameDir = m_game->path();
        QDir(gameDataDir()).removeRecursively();
        AssetStore::instance()->reset();
        qunsetenv("DOSK_CRAFT_ITEM");
    }

    void opensOnTheFirstItem()
    {
        useData(recipeBrowserJson());
        CraftDialog dialog(nullptr);
        QCOMPARE(dialog.size(), QSize(1040, 700));
        QCOMPARE(dialog.minimumSize(), QSize(860, 580));
        QCOMPARE(dialog.searchEdit()->objectName(), QStringLiteral("craftSearch"));
        QCOMPARE(dialog.typeFilter()->count(), 5);
        const int items = AssetStore::instance()->craftable.size();
        QCOMPARE(dialog.itemList()->count(), items);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("%1 个物品　·　16 条配方").arg(items));
        QCOMPARE(dialog.itemList()->currentRow(), 0);
        const QString first = AssetStore::instance()->craftable.first();
        QCOMPARE(dialog.currentItemId(), first);
        QCOMPARE(dialog.itemList()->item(0)->data(Qt::UserRole).toString(), first);
        QCOMPARE(dialog.itemList()->iconSize(), QSize(26, 26));
    }

    void pistonCard()
    {
        qputenv("DOSK_CRAFT_ITEM", "活塞");
        useData(recipeBrowserJson());
        CraftDialog dialog(nullptr);
        QCOMPARE(dialog.searchEdit()->text(), QStringLiteral("活塞"));
        // The sticky piston uses a piston, so it is listed too.
        QCOMPARE(rowTexts(dialog), (QStringList{"活塞", "粘性活塞"}));
        QCOMPARE(dialog.itemList()->currentItem()->text(), QStringLiteral("活塞"));
        QCOMPARE(dialog.itemList()->currentItem()->toolTip(), QStringLiteral("minecraft:piston　·　1 个配方"));
        QCOMPARE(dialog.currentItemId(), QStringLiteral("minecraft:piston"));
        QVERIFY(labelTexts(dialog.cardColumn()).contains(QStringLiteral("1 条配方　·　minecraft:piston")));

        const QList<QFrame*> shown = cards(dialog);
        QCOMPARE(shown.size(), 1);
        QFrame* card = shown.first();
        QCOMPARE(titleOf(card), QStringLiteral("工作台"));
        const QStringList texts = labelTexts(card);
        QVERIFY(texts.contains(QStringLiteral("产出 ×1")));
        QVERIFY(texts.contains(QStringLiteral("→")));
        // Three planks gridFrames, one tag entry.
        QVERIFY(texts.contains(QStringLiteral("任意木板：2 种可选")));
        const QList<QFrame*> gridFrames = gridSlots(card);
        QCOMPARE(gridFrames.size(), 9);
        QCOMPARE(gridFrames.at(0)->toolTip(), QStringLiteral("任意木板（2 种）"));
        QCOMPARE(gridFrames.at(4)->toolTip(), QStringLiteral("铁锭"));
        QCOMPARE(gridFrames.at(7)->toolTip(), QStringLiteral("红石粉"));
        for (QFrame* slot : gridFrames) {
            QCOMPARE(slot->objectName(), QStringLiteral("craftSlot"));
            QCOMPARE(slot->size(), QSize(48, 48));
            QVERIFY(!isDashed(slot));
        }
    }

    void startItemMatchesExactlyOrFallsBackToTheFirstRow_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("selected");
        // The piston sorts before the iron ingot and uses one, so it is row 0.
        QTest::newRow("exact, not the first row") << "铁锭"
                                                  << "铁锭";
        QTest::newRow("no row exactly") << "活"
                                        << "活塞";
    }

    void startItemMatchesExactlyOrFallsBackToTheFirstRow()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, selected);
        qputenv("DOSK_CRAFT_ITEM", wanted.toUtf8());
        useData(recipeBrowserJson());
        CraftDialog dialog(nullptr);
        QVERIFY(dialog.itemList()->count() > 1);
        QCOMPARE(dialog.itemList()->currentItem()->text(), selected);
    }

    void searchGoesThroughIngredientsAndTags()
    {
        useData(recipeBrowserJson());
        CraftDialog dialog(nullptr);
        dialog.searchEdit()->setText(QStringLiteral("木板"));
        // By name, and by the planks tag's label (the data names no tags).
        QCOMPARE(rowTexts(dialog), (QStringList{"工作台", "橡木木板", "活塞"}));
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("3 个物品　·　16 条配方"));
        QCOMPARE(dialog.currentItemId(), QStringLiteral("minecraft:crafting_table"));

        dialog.searchEdit()->setText(QStringLiteral("   "));
        QCOMPARE(dialog.itemList()->count(), AssetStore::instance()->craftable.size());

        dialog.searchEdit()->setText(QStringLiteral("钻石镐"));
        QCOMPARE(dialog.itemList()->count(), 0);
        QVERIFY(dialog.currentItemId().isEmpty());
        QVERIFY(cards(dialog).isEmpty());
        QCOMPARE(labelTexts(dialog.cardColumn()), QStringList{"没有匹配的物品"});
    }

    void furnaceFilterKeepsEveryCard()
    {
        useData(recipeBrowserJson());
        CraftDialog dialog(nullptr);
        dialog.typeFilter()->setCurrentIndex(2);
        QCOMPARE(rowTexts(dialog), (QStringList{"干海带", "石头", "铁锭"}));
        dialog.itemList()->setCurrentRow(0);
        QCOMPARE(dialog.currentItemId(), QStringLiteral("minecraft:dried_kelp"));
        const QList<QFrame*> shown = cards(dialog);
        QCOMPARE(shown.size(), 2);
        QVERIFY(cardTitled(dialog, QStringLiteral("工作台")));
        QFrame* smoking = cardTitled(dialog, QStringLiteral("烟熏炉"));
        QVERIFY(smoking);
        QVERIFY(labelTexts(smoking).contains(QStringLiteral("　5.0 秒　·　0.1 经验")));

        dialog.itemList()->setCurrentRow(1);
        QFrame* stone = cardTitled(dialog, QStringLiteral("熔炉"));
        QVERIFY(stone);
        QVERIFY(labelTexts(stone).contains(QStringLiteral("　10.0 秒　·　0.1 经验")));
        // One input slot for a furnace.
        QCOMPARE(stone->findChildren<QFrame*>(QStringLiteral("craftSlot")).size(), 1);
        QCOMPARE(stone->findChild<QFrame*>(QStringLiteral("craftSlot"))->toolTip(), QStringLiteral("圆石"));
    }

    void layoutsByType()
    {
        useData(recipeBrowserJson());
        CraftDialog dialog(nullptr);

        // A shapeless recipe of four: the first four cells, five dashed.
        dialog.showItem(QStringLiteral("minecraft:book"));
        QList<QFrame*> gridFrames = gridSlots(cards(dialog).first());
        QCOMPARE(gridFrames.size(), 9);
        QStringList tips;
        int dashed = 0;
        for (QFrame* slot : gridFrames) {
            tips << slot->toolTip();
            dashed += isDashed(slot) ? 1 : 0;
        }
        QCOMPARE(tips, (QStringList{"纸", "纸", "纸", "皮革", "", "", "", "", ""}));
        QCOMPARE(dashed, 5);

        // An unknown type: "特殊合成", row by row, and only under "全部类型".
        dialog.showItem(QStringLiteral("minecraft:decorated_pot"));
        QFrame* pot = cards(dialog).first();
        QCOMPARE(titleOf(pot), QStringLiteral("特殊合成"));
        QCOMPARE(gridSlots(pot).at(3)->toolTip(), QStringLiteral("红砖"));
        for (int typeClass = 1; typeClass < 5; ++typeClass) {
            dialog.typeFilter()->setCurrentIndex(typeClass);
            QVERIFY(!rowTexts(dialog).contains(QStringLiteral("饰纹陶罐")));
        }
        dialog.typeFilter()->setCurrentIndex(0);
        QVERIFY(rowTexts(dialog).contains(QStringLiteral("饰纹陶罐")));

        // Smithing: three gridFrames in a row; the trim explains itself.
        dialog.showItem(QStringLiteral("minecraft:diamond_chestplate"));
        QFrame* trim = cards(dialog).first();
        QCOMPARE(titleOf(trim), QStringLiteral("锻造台 · 盔甲纹饰"));
        QCOMPARE(trim->findChildren<QFrame*>(QStringLiteral("craftSlot")).size(), 3);
        QVERIFY(labelTexts(trim).contains(
            QStringLiteral("把纹饰锻造模板 + 盔甲 + 材料放进锻造台，保留原盔甲并加上纹饰")));
        QVERIFY(labelTexts(trim).contains(QStringLiteral("任意可纹饰盔甲：2 种可选　·　任意trim materials：3 种可选")));

        // Special: no gridFrames, its text and its note.
        dialog.showItem(QStringLiteral("minecraft:firework_rocket"));
        QFrame* special = cards(dialog).first();
        QVERIFY(special->findChildren<QFrame*>(QStringLiteral("craftSlot")).isEmpty());
        QVERIFY(labelTexts(special).contains(QStringLiteral("这类配方没有固定摆法，\n按游戏内规则合成")));
        QVERIFY(labelTexts(special).contains(QStringLiteral("特殊配方：纸 + 1～3 个火药，可加烟火之星")));
    }

    void notesAndNamesAreText()
    {
        useData(R"({"names": {"minecraft:x": "<b>粗</b>"},
                    "recipes": [{"t": "special", "r": "minecraft:x", "note": "<img src=x>"}]})");
        CraftDialog dialog(nullptr);
        QCOMPARE(dialog.itemList()->item(0)->text(), QStringLiteral("<b>粗</b>"));
        for (QLabel* label : dialog.cardColumn()->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QVERIFY(labelTexts(dialog.cardColumn()).contains(QStringLiteral("特殊配方：<img src=x>")));
        QVERIFY(labelTexts(dialog.cardColumn()).contains(QStringLiteral("<b>粗</b>")));
    }

    void missingDataThenABuild()
    {
        GameData* service = GameData::instance();
        CraftDialog dialog(nullptr);
        dialog.show();
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("数据缺失：缺少 data/recipes.json"));
        QCOMPARE(dialog.itemList()->count(), 0);
        QCOMPARE(labelTexts(dialog.cardColumn()), QStringList{"没有匹配的物品"});
        QCOMPARE(service->state(), GameDataStatus::NoVersion);
        GameDataPanel* panel = dialog.findChild<GameDataPanel*>();
        QVERIFY(panel && panel->isVisible());
        // A rebuild while the data is missing keeps the reason.
        dialog.typeFilter()->setCurrentIndex(1);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("数据缺失：缺少 data/recipes.json"));

        QVERIFY(installAndBuildGameData(m_game->path()));
        QVERIFY(!panel->isVisible());
        dialog.typeFilter()->setCurrentIndex(0);
        QVERIFY(rowTexts(dialog).contains(QStringLiteral("活塞")));
        QCOMPARE(dialog.statusLabel()->text(),
                 QStringLiteral("%1 个物品　·　7 条配方").arg(AssetStore::instance()->craftable.size()));
    }
};

QTEST_MAIN(CraftDialogTest)
#include "tst_craftdialog.moc"
