/*
 * Checks the glossary in two ways: the data rows of translatesWordByWord pin how glossaryTranslate
 * splits a text and what it leaves alone, while the other tests read the table from modGlossary
 * directly. The split tests depend on the table, since an expected text mixes translated words
 * with words that have no entry. Changing a key or value can therefore break tests in both groups.
 */
#include "mods/ModGlossary.h"

#include <QTest>

class ModGlossaryTest : public QObject
{
    Q_OBJECT

private slots:
    void translatesWordByWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one key") << "Diamond"
                                 << "钻石";
        // The table holds lower-case keys, so the word has to be lowered for the lookup; a word
        // without an entry keeps its own case, as "Bricks" does below.
        QTest::newRow("one key, upper case") << "DIAMOND"
                                             << "钻石";
        QTest::newRow("two words keep the space") << "Diamond Sword"
                                                  << "钻石 剑";
        // A plural is not reduced to its singular. "Bricks" stays English here, while "Blocks" is
        // translated below because "blocks" is a key of its own.
        QTest::newRow("plural not listed") << "Stone Bricks"
                                           << "石头 Bricks";
        QTest::newRow("plural listed") << "Blocks and Items"
                                       << "方块 and 物品";
        // The low line ends a word but stays in the output, so identifiers such as iron_sword keep
        // their shape.
        QTest::newRow("low line separates") << "iron_sword"
                                            << "铁_剑";
        // A joined word is looked up as a whole. "Iron-Sword" has no entry and stays unchanged,
        // although iron and sword are both translated in the row above.
        QTest::newRow("hyphen joins") << "Iron-Sword"
                                      << "Iron-Sword";
        QTest::newRow("apostrophe joins") << "Player's Sword"
                                          << "Player's 剑";
        QTest::newRow("colour code joins") << "§cFire"
                                           << "§cFire";
        QTest::newRow("end is the dimension") << "End Portal"
                                              << "末地 传送门";
        QTest::newRow("game name in parts") << "Crafting Table"
                                            << "合成 台";
        QTest::newRow("enchantment in parts") << "Silk Touch"
                                              << "精准 采集";
        QTest::newRow("placeholders") << "%s of %d"
                                      << "%s of %d";
        // The letters inside a placeholder must survive untouched, or the later formatting of the
        // translated text would fail. Only "Damage" changes here.
        QTest::newRow("placeholders around keys") << "%1$s Damage {0}"
                                                  << "%1$s 伤害 {0}";
        QTest::newRow("digits stay") << "Level 3 Armor"
                                     << "等级 3 盔甲";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no ASCII letters") << "钻石 123 !"
                                          << "钻石 123 !";
        // Each word is looked up alone: "Blast" gives 高炉 and "Furnace" gives 熔炉, and the two are
        // put side by side even where the result reads oddly.
        QTest::newRow("whole text with space is no key") << "Blast Furnace"
                                                         << "高炉 熔炉";
    }

    void translatesWordByWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(glossaryTranslate(text), expected);
    }

    void tableHoldsTheListedKeys()
    {
        const QHash<QString, QString>& glossary = modGlossary();
        // The exact count catches an entry lost or added by accident; update it together with the
        // table.
        QCOMPARE(glossary.size(), 232);
        for (auto it = glossary.begin(); it != glossary.end(); ++it) {
            // The test for an empty key is needed because the letter loop below would pass on one
            // without checking anything.
            QVERIFY2(!it.key().isEmpty() && it.key() == it.key().toLower(), qPrintable(it.key()));
            for (const QChar c : it.key())
                QVERIFY2(c >= QLatin1Char('a') && c <= QLatin1Char('z'), qPrintable(it.key()));
            // The size counts UTF-16 units, so 经验修补 is at the upper bound of 4.
            QVERIFY2(it.value().size() >= 1 && it.value().size() <= 4, qPrintable(it.key()));
        }
    }

    void fixedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QList<QPair<const char*, const char*>> rows = {
            {"block", "方块"},
            {"blocks", "方块"},
            {"item", "物品"},
            {"items", "物品"},
            {"gate", "门"},
            {"door", "门"},
            {"durability", "耐久"},
            {"unbreaking", "耐久"},
            {"gui", "界面"},
            {"screen", "界面"},
            {"tooltip", "提示"},
            {"hint", "提示"},
            {"pressure", "压力"},
            {"plate", "板"},
            {"brewing", "酿造"},
            {"stand", "架"},
            {"blast", "高炉"},
            {"smoker", "烟熏炉"},
            {"nether", "下界"},
            {"netherite", "下界合金"},
            {"overworld", "主世界"},
            {"log", "原木"},
            {"string", "线"},
            {"rod", "棒"},
            {"stick", "木棍"},
            {"ore", "矿石"},
            {"ingot", "锭"},
            {"nugget", "粒"},
            {"dust", "粉"},
            {"gem", "宝石"},
            {"mending", "经验修补"},
            {"smite", "亡灵杀手"},
            {"fortune", "时运"},
            {"efficiency", "效率"},
            {"creeper", "苦力怕"},
            {"enderman", "末影人"},
            {"wither", "凋灵"},
            {"on", "开"},
            {"off", "关"},
            {"yes", "是"},
            {"no", "否"},
            {"true", "真"},
            {"false", "假"},
            {"all", "全部"},
            {"none", "无"},
            {"max", "最大"},
            {"min", "最小"},
            {"level", "等级"},
            {"day", "白天"},
            {"night", "夜晚"},
            {"time", "时间"},
            {"power", "功率"},
            {"energy", "能量"},
            {"mana", "魔力"},
            {"tab", "页签"},
            {"mob", "生物"},
            {"tank", "储罐"},
            {"solar", "太阳能"},
            {"wind", "风"},
            {"nuclear", "核"},
            {"loading", "加载中"},
            {"done", "完成"},
            {"failed", "失败"},
            {"success", "成功"},
        };
        // The key doubles as the row name, so a failure names the entry at fault.
        for (const auto& row : rows)
            QTest::newRow(row.first) << QString::fromUtf8(row.first) << QString::fromUtf8(row.second);
    }

    void fixedValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // A missing key gives an empty string, which differs from each expected value, so the
        // comparison also proves that the key exists.
        QCOMPARE(modGlossary().value(key), value);
    }
};

QTEST_GUILESS_MAIN(ModGlossaryTest)
#include "tst_modglossary.moc"
