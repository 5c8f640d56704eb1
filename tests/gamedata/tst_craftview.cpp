/*
 * Checks the craft functions that turn recipes into grid cells, titles, list entries and texts,
 * using a store built in memory instead of one loaded from disk. The helpers make recipes and
 * index them by result, and the search, tag and slot tests read that store. Qt Test runs a slot
 * once for each row of the slot with the same name plus "_data", so the expected values sit in the
 * tables and the test bodies stay short. The tests share no changing state: a store is built
 * afresh inside the slot that needs it, so they can run in any order.
 */
#include "gamedata/AssetStore.h"
#include "gamedata/CraftView.h"

#include <QTest>

#include <algorithm>

namespace {

using Cells = QStringList;

// Width and height are stored unchecked, so a test can hand sizes such as 0×7 to the code under
// test. The default result "r" serves tests that look only at the inputs.
Recipe recipe(const QString& type, int width, int height, const QStringList& grid, const QString& result = "r")
{
    Recipe r;
    r.type = type;
    r.width = width;
    r.height = height;
    // The grid has nine cells: a longer list is cut there, and a shorter one leaves the remaining
    // cells as Recipe creates them.
    for (int i = 0; i < grid.size() && i < 9; ++i)
        r.grid[size_t(i)] = grid.at(i);
    r.result = result;
    return r;
}

// Copies the array into a string list, the type of the expected column, because QCOMPARE needs the
// same type on both sides.
Cells cellsOf(const Recipe& r)
{
    const std::array<QString, 9> cells = craft::gridCells(r);
    return Cells(cells.begin(), cells.end());
}

// A store as load() leaves it, from recipes and names (craftable sorted by name, then id).
AssetStore storeOf(const QVector<Recipe>& recipes, const QHash<QString, QString>& names,
                   const QHash<QString, QStringList>& tags = {}, const QHash<QString, QString>& tagNames = {})
{
    AssetStore store;
    store.recipes = recipes;
    store.names = names;
    store.tagMembers = tags;
    store.tagNames = tagNames;
    // Recipes are referred to by their position in the list, so one result can own several. In
    // browserStore() dried kelp gets positions 2 and 3.
    for (int i = 0; i < recipes.size(); ++i)
        store.recipesByResult[recipes[i].result].append(i);
    // Taking the keys gives one entry per result however many recipes make it. Their order is not
    // the wanted one yet, hence the sort below.
    store.craftable = store.recipesByResult.keys();
    // An id without a name sorts by the id itself.
    auto key = [&](const QString& id) { return names.value(id, id); };
    std::sort(store.craftable.begin(), store.craftable.end(),
              [&](const QString& a, const QString& b) { return key(a) < key(b); });
    store.ready = true;
    return store;
}

// Ten recipes for nine results, chosen so that the type classes of the filter have something to
// find and something to leave out. Dried kelp has a crafting and a smoking recipe, and "Shaped"
// with a capital tests case. The planks tag has two members, while the logs and armour tags have
// none. The tag names are a parameter so that a test can give the planks tag a name of its own.
AssetStore browserStore(const QHash<QString, QString>& tagNames = {})
{
    return storeOf(
        {
            recipe("shaped", 2, 2, {"#minecraft:planks", "#minecraft:planks", "", "#minecraft:planks",
                                    "#minecraft:planks"},
                   "minecraft:crafting_table"),
            recipe("shapeless", 3, 3, {"#minecraft:logs"}, "minecraft:oak_planks"),
            recipe("shapeless", 3, 3, {"minecraft:dried_kelp_block"}, "minecraft:dried_kelp"),
            recipe("smoking", 3, 3, {"minecraft:kelp"}, "minecraft:dried_kelp"),
            recipe("stonecutting", 3, 3, {"minecraft:stone"}, "minecraft:stone_slab"),
            recipe("smithing_transform", 3, 3, {"t", "minecraft:diamond_sword", "n"}, "minecraft:netherite_sword"),
            recipe("smithing_trim", 3, 3, {"t", "#minecraft:trimmable_armor", "m"}, "minecraft:diamond_chestplate"),
            recipe("special", 3, 3, {}, "minecraft:firework_rocket"),
            recipe("crafting_decorated_pot", 3, 3, {"minecraft:brick"}, "minecraft:decorated_pot"),
            recipe("Shaped", 3, 3, {"minecraft:stick"}, "minecraft:odd_case"),
        },
        {{"minecraft:crafting_table", "工作台"},
         {"minecraft:oak_planks", "橡木木板"},
         {"minecraft:dried_kelp", "干海带"},
         {"minecraft:dried_kelp_block", "干海带块"},
         {"minecraft:kelp", "海带"},
         {"minecraft:stone", "石头"},
         {"minecraft:stone_slab", "石台阶"},
         {"minecraft:netherite_sword", "下界合金剑"},
         {"minecraft:diamond_sword", "钻石剑"},
         {"minecraft:diamond_chestplate", "钻石胸甲"},
         {"minecraft:firework_rocket", "烟花火箭"},
         {"minecraft:decorated_pot", "饰纹陶罐"},
         {"minecraft:brick", "Red Brick"},
         {"minecraft:odd_case", "怪配方"}},
        {{"minecraft:planks", {"minecraft:oak_planks", "minecraft:birch_planks"}}}, tagNames);
}

// Keeps the order of the ids, so comparing the names also checks the sorting.
QStringList namesOf(const AssetStore& store, const QStringList& ids)
{
    QStringList names;
    for (const QString& id : ids)
        names << store.displayName(id);
    return names;
}

} // namespace

class CraftViewTest : public QObject
{
    Q_OBJECT

private slots:
    // The input grid is three cells wide whatever the recipe's size, with the pattern in its
    // top-left corner. The expected cells are the nine slots as displayed, row by row.
    void gridLayout_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<Cells>("grid");
        QTest::addColumn<Cells>("cells");
        // Two columns or rows leave one spare, which cannot be split evenly, so the pattern stays
        // at the top left.
        QTest::newRow("shaped 2×2: the top-left four")
            << "shaped" << 2 << 2 << Cells{"a", "b", "", "c", "d"} << Cells{"a", "b", "", "c", "d", "", "", "", ""};
        // One column leaves two spare, so the pattern moves one to the right: cells 0, 3 and 6
        // become 1, 4 and 7.
        QTest::newRow("shaped 1×3: the middle column")
            << "shaped" << 1 << 3 << Cells{"a", "", "", "b", "", "", "c"}
            << Cells{"", "a", "", "", "b", "", "", "c", ""};
        // Both directions shift by one here, which takes cell 0 to cell 4.
        QTest::newRow("shaped 1×1: the centre") << "shaped" << 1 << 1 << Cells{"a"}
                                                << Cells{"", "", "", "", "a", "", "", "", ""};
        // The same shift applied to rows: cells 0 to 2 become 3 to 5.
        QTest::newRow("shaped 3×1: the middle row") << "shaped" << 3 << 1 << Cells{"a", "b", "c"}
                                                    << Cells{"", "", "", "a", "b", "c", "", "", ""};
        // The width is centred but a height of two is not, so cells 0 and 3 become 1 and 4.
        QTest::newRow("shaped 1×2: rows 0 and 1 of the middle column")
            << "shaped" << 1 << 2 << Cells{"a", "", "", "b"} << Cells{"", "a", "", "", "b", "", "", "", ""};
        // Width 0 counts as 1 and height 7 as 3, which gives the same cells as the 1×3 row above.
        QTest::newRow("shaped size out of range is clamped")
            << "shaped" << 0 << 7 << Cells{"a", "", "", "b", "", "", "c"}
            << Cells{"", "a", "", "", "b", "", "", "c", ""};
        QTest::newRow("shapeless with four: row by row")
            << "shapeless" << 3 << 3 << Cells{"a", "b", "c", "d"} << Cells{"a", "b", "c", "d", "", "", "", "", ""};
        // The declared 2×2 size has no effect here: the third ingredient stays in the first row.
        QTest::newRow("unknown type: row by row") << "crafting_decorated_pot" << 2 << 2 << Cells{"a", "b", "c", "d"}
                                                  << Cells{"a", "b", "c", "d", "", "", "", "", ""};
    }

    void gridLayout()
    {
        // QFETCH looks a column up by the variable's name and checks its type, so both must agree
        // with addColumn.
        QFETCH(QString, type);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Cells, grid);
        QFETCH(Cells, cells);
        QCOMPARE(cellsOf(recipe(type, width, height, grid)), cells);
    }

    // The classes column lists the filter positions that must accept the type. Position 0 is "all
    // types" and therefore appears in all rows. The layout travels as an int and is cast back for
    // the comparison.
    void typesAndTitles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QVector<int>>("classes");
        using L = craft::InputLayout;
        QTest::newRow("shaped") << "shaped"
                                << "工作台" << int(L::Grid) << QVector<int>{0, 1};
        QTest::newRow("shapeless") << "shapeless"
                                   << "工作台" << int(L::Grid) << QVector<int>{0, 1};
        QTest::newRow("smelting") << "smelting"
                                  << "熔炉" << int(L::Single) << QVector<int>{0, 2};
        QTest::newRow("blasting") << "blasting"
                                  << "高炉" << int(L::Single) << QVector<int>{0, 2};
        QTest::newRow("smoking") << "smoking"
                                 << "烟熏炉" << int(L::Single) << QVector<int>{0, 2};
        QTest::newRow("campfire") << "campfire_cooking"
                                  << "营火" << int(L::Single) << QVector<int>{0, 2};
        QTest::newRow("stonecutting") << "stonecutting"
                                      << "切石机" << int(L::Single) << QVector<int>{0, 3};
        QTest::newRow("smithing transform") << "smithing_transform"
                                            << "锻造台" << int(L::Smithing) << QVector<int>{0, 4};
        QTest::newRow("smithing trim") << "smithing_trim"
                                       << "锻造台 · 盔甲纹饰" << int(L::Smithing) << QVector<int>{0, 4};
        // The prefix is enough for the smithing layout and class, but a title needs the exact
        // type, so this one gets the general title.
        QTest::newRow("another smithing kind") << "smithing_legacy"
                                               << "特殊合成" << int(L::Smithing) << QVector<int>{0, 4};
        // Shares the general title with unknown types, yet has a layout of its own and counts as a
        // workbench recipe.
        QTest::newRow("special") << "special"
                                 << "特殊合成" << int(L::Special) << QVector<int>{0, 1};
        // An unknown type still shows a grid, but no filter except "all types" finds it.
        QTest::newRow("unknown") << "crafting_decorated_pot"
                                 << "特殊合成" << int(L::Grid) << QVector<int>{0};
        QTest::newRow("names are case-sensitive") << "Smelting"
                                                  << "特殊合成" << int(L::Grid) << QVector<int>{0};
    }

    void typesAndTitles()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(int, layout);
        QFETCH(QVector<int>, classes);
        QCOMPARE(craft::cardTitle(type), title);
        QCOMPARE(int(craft::inputLayout(type)), layout);
        // Walks through all classes, so wrong matches fail as well as missing ones: "smelting"
        // must be in 0 and 2 and must not be in 1, 3 or 4.
        for (int typeClass = 0; typeClass < craft::typeClassNames().size(); ++typeClass)
            QCOMPARE(craft::typeInClass(type, typeClass), classes.contains(typeClass));
    }

    // The order matters as much as the words, since the class numbers in the other tables are
    // positions in this list.
    void filterEntries()
    {
        QCOMPARE(craft::typeClassNames(), (QStringList{"全部类型", "工作台", "熔炉", "切石机", "锻造台"}));
    }

    // The expected lists hold display names in the store's order. An item is listed when its own
    // name or one of its ingredients matches the query and one of its recipes belongs to the
    // class.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("typeClass");
        QTest::addColumn<QStringList>("listed");
        // Sorted by name in UTF-16 code units, as the store keeps them.
        const QStringList all = {"下界合金剑", "工作台", "干海带", "怪配方", "橡木木板",
                                 "烟花火箭",   "石台阶", "钻石胸甲", "饰纹陶罐"};
        QTest::newRow("empty: everything in the store's order") << "" << 0 << all;
        QTest::newRow("blanks only: everything") << "   " << 0 << all;
        // The crafting table's planks tag has no name of its own: its label "木板" matches.
        QTest::newRow("an ingredient's tag label") << "木板" << 0 << QStringList{"工作台", "橡木木板"};
        // The text occurs in the item's own name and in the ingredients of both its recipes, yet
        // the item is listed once.
        QTest::newRow("an ingredient's name") << "海带" << 0 << QStringList{"干海带"};
        // The pot's own name does not contain the query, so this match comes from the brick named
        // "Red Brick".
        QTest::newRow("an ingredient's name, case-insensitive") << "red brick" << 0 << QStringList{"饰纹陶罐"};
        // With the blanks kept, the query would match no name at all.
        QTest::newRow("trimmed") << " 剑 " << 0 << QStringList{"下界合金剑"};
        // One recipe in the class is enough: dried kelp qualifies through smoking although its
        // other recipe is shapeless.
        QTest::newRow("furnace: crafting and smoking both count") << "" << 2 << QStringList{"干海带"};
        // Dried kelp appears here too, this time through its shapeless recipe. The decorated pot
        // and the "Shaped" recipe belong to class 0 alone.
        QTest::newRow("workbench: special included, unknown and wrong case not")
            << "" << 1 << QStringList{"工作台", "干海带", "橡木木板", "烟花火箭"};
        QTest::newRow("stonecutter") << "" << 3 << QStringList{"石台阶"};
        QTest::newRow("smithing by prefix") << "" << 4 << QStringList{"下界合金剑", "钻石胸甲"};
        QTest::newRow("query and class together") << "木板" << 1 << QStringList{"工作台", "橡木木板"};
        // Two names begin with the same two characters, but the whole query has to occur.
        QTest::newRow("no match") << "钻石镐" << 0 << QStringList{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(int, typeClass);
        QFETCH(QStringList, listed);
        const AssetStore store = browserStore();
        QCOMPARE(namesOf(store, craft::listedItems(store, query, typeClass)), listed);
    }

    // No item name contains the tag's name, so the crafting table can be found only through its
    // ingredient.
    void searchFindsANamedTag()
    {
        const AssetStore store = browserStore({{"minecraft:planks", "板材"}});
        QCOMPARE(namesOf(store, craft::listedItems(store, "板材", 0)), QStringList{"工作台"});
        // So does the tag's display name.
        QCOMPARE(namesOf(store, craft::listedItems(store, "任意板材", 0)), QStringList{"工作台"});
    }

    // The wide blanks and middle dots are part of the expected texts, including the wide blank
    // that starts the cooking text.
    void texts()
    {
        Recipe stone = recipe("smelting", 3, 3, {"minecraft:cobblestone"});
        stone.time = 200;
        stone.xp = 0.1;
        // Time is given in game ticks, 20 to the second, so 200 ticks are 10.0 seconds. Both
        // numbers keep one decimal, even the whole ones below.
        QCOMPARE(craft::cookingText(stone), QStringLiteral("　10.0 秒　·　0.1 经验"));
        stone.type = QStringLiteral("campfire_cooking");
        stone.time = 600;
        stone.xp = 1;
        QCOMPARE(craft::cookingText(stone), QStringLiteral("　30.0 秒　·　1.0 经验"));
        stone.type = QStringLiteral("stonecutting");
        // Time and experience are still 600 and 1 here, so it is the type that makes the text
        // empty.
        QVERIFY(craft::cookingText(stone).isEmpty());

        QCOMPARE(craft::statusText(12, 340), QStringLiteral("12 个物品　·　340 条配方"));
        QCOMPARE(craft::itemToolTip("minecraft:piston", 1), QStringLiteral("minecraft:piston　·　1 个配方"));
        // The id contains a place marker of QString::arg(). If the id were filled in first and the
        // count by a second arg(), the result would read "mod:3x".
        QCOMPARE(craft::itemToolTip("mod:%2x", 3), QStringLiteral("mod:%2x　·　3 个配方"));
        QCOMPARE(craft::headerLine("minecraft:iron_ingot", 3), QStringLiteral("3 条配方　·　minecraft:iron_ingot"));
    }

    void tagsAndSlots()
    {
        const AssetStore store = browserStore();
        // Four planks slots, one entry; tags without members count 0.
        const Recipe table = store.recipes.at(store.recipesFor("minecraft:crafting_table").first());
        QCOMPARE(craft::tagLine(table, store), QStringLiteral("任意木板：2 种可选"));
        // Planks come twice but are reported once, at their first position. The stick is a plain
        // item and adds nothing to the line.
        const Recipe mixed = recipe("shapeless", 3, 3, {"#minecraft:planks", "minecraft:stick", "#minecraft:wool",
                                                        "#minecraft:planks", "#minecraft:oak_logs"});
        // The labels for planks and wool do not come from the store, which has no tag names here.
        // The logs tag falls back to its id without the namespace, with a blank for the
        // underscore.
        QCOMPARE(craft::tagLine(mixed, store),
                 QStringLiteral("任意木板：2 种可选　·　任意羊毛：0 种可选　·　任意oak logs：0 种可选"));
        QVERIFY(craft::tagLine(recipe("shaped", 1, 1, {"minecraft:stick"}), store).isEmpty());

        QCOMPARE(craft::slotToolTip("minecraft:kelp", store), QStringLiteral("海带"));
        // An item without a name gets the same fallback as a tag: the namespace goes and the
        // underscore becomes a blank.
        QCOMPARE(craft::slotToolTip("minecraft:sea_pickle", store), QStringLiteral("sea pickle"));
        QCOMPARE(craft::slotToolTip("#minecraft:planks", store), QStringLiteral("任意木板（2 种）"));
        // An empty slot must not show a tooltip.
        QVERIFY(craft::slotToolTip(QString(), store).isEmpty());
    }
};

// Runs without a GUI application, so no widget may be created in these tests. The .moc file
// included below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(CraftViewTest)
#include "tst_craftview.moc"
