/*
 * Filters the craftable ids by search text and workstation, and turns one recipe into the strings
 * and cell positions its card needs. The search goes from the item's name to the grid entries of
 * its recipes, and the type filter is then applied as a separate test on the same id. Recipe types
 * stay plain strings throughout, so class, title and input layout are each worked out from the
 * type's spelling. Nothing is remembered between calls apart from two constant tables; the store
 * is read and left unchanged.
 */
#include "gamedata/CraftView.h"

#include "gamedata/AssetStore.h"

#include <QSet>

namespace craft {

namespace {

bool isTag(const QString& entry)
{
    // The leading '#' is the whole test, so an empty slot counts as no tag.
    return entry.startsWith(QLatin1Char('#'));
}

// An ingredient matches by its display name; a tag also by its label, since tags built from
// the game's files carry no names of their own and would otherwise never match a Chinese word.
bool ingredientMatches(const AssetStore& store, const QString& entry, const QString& query)
{
    if (store.displayName(entry).contains(query, Qt::CaseInsensitive))
        return true;
    return isTag(entry) && store.tagLabel(entry).contains(query, Qt::CaseInsensitive);
}

// Expects a non-empty query, since every string contains the empty one; listedItems settles the
// empty case before calling.
bool producedFromMatch(const AssetStore& store, const QString& id, const QString& query)
{
    for (int index : store.recipesFor(id)) {
        for (const QString& entry : store.recipes.at(index).grid) {
            if (!entry.isEmpty() && ingredientMatches(store, entry, query))
                return true;
        }
    }
    return false;
}

bool hasRecipeOfClass(const AssetStore& store, const QString& id, int typeClass)
{
    for (int index : store.recipesFor(id)) {
        if (typeInClass(store.recipes.at(index).type, typeClass))
            return true;
    }
    return false;
}

} // namespace

const QStringList& typeClassNames()
{
    // The order must follow TypeClass, because the position in this list is the class number.
    static const QStringList names = {QStringLiteral("全部类型"), QStringLiteral("工作台"), QStringLiteral("熔炉"),
                                      QStringLiteral("切石机"), QStringLiteral("锻造台")};
    return names;
}

bool typeInClass(const QString& type, int typeClass)
{
    switch (typeClass) {
    case AllTypes:
        return true;
    case Workbench:
        // "special" is filtered as a workbench recipe even though cardTitle gives it a title of
        // its own.
        return type == QLatin1String("shaped") || type == QLatin1String("shapeless") ||
               type == QLatin1String("special");
    case Furnace:
        return isCooking(type);
    case Stonecutter:
        return type == QLatin1String("stonecutting");
    case SmithingTable:
        return type.startsWith(QLatin1String("smithing"));
    default:
        return false;
    }
}

QStringList listedItems(const AssetStore& store, const QString& query, int typeClass)
{
    const QString wanted = query.trimmed();
    QStringList listed;
    for (const QString& id : store.craftable) {
        const bool candidate = wanted.isEmpty() ||
                               store.displayName(id).contains(wanted, Qt::CaseInsensitive) ||
                               producedFromMatch(store, id, wanted);
        // Search and class are tested independently: an item whose furnace recipe holds the
        // searched ingredient is also listed under Workbench if another of its recipes is shaped.
        if (candidate && (typeClass == AllTypes || hasRecipeOfClass(store, id, typeClass)))
            listed.append(id);
    }
    return listed;
}

QString cardTitle(const QString& type)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("shaped"), QStringLiteral("工作台")},
        {QStringLiteral("shapeless"), QStringLiteral("工作台")},
        {QStringLiteral("smelting"), QStringLiteral("熔炉")},
        {QStringLiteral("blasting"), QStringLiteral("高炉")},
        {QStringLiteral("smoking"), QStringLiteral("烟熏炉")},
        {QStringLiteral("campfire_cooking"), QStringLiteral("营火")},
        {QStringLiteral("stonecutting"), QStringLiteral("切石机")},
        {QStringLiteral("smithing_transform"), QStringLiteral("锻造台")},
        {QStringLiteral("smithing_trim"), QStringLiteral("锻造台 · 盔甲纹饰")},
    };
    // "special" has no entry above, so it gets its title from this fallback, as does an unknown
    // type.
    return titles.value(type, QStringLiteral("特殊合成"));
}

bool isCooking(const QString& type)
{
    return type == QLatin1String("smelting") || type == QLatin1String("blasting") ||
           type == QLatin1String("smoking") || type == QLatin1String("campfire_cooking");
}

InputLayout inputLayout(const QString& type)
{
    if (isCooking(type) || type == QLatin1String("stonecutting"))
        return InputLayout::Single;
    if (type.startsWith(QLatin1String("smithing")))
        return InputLayout::Smithing;
    if (type == QLatin1String("special"))
        return InputLayout::Special;
    // Shaped, shapeless and unknown types end here, so an unknown type still shows its entries.
    return InputLayout::Grid;
}

std::array<QString, 9> gridCells(const Recipe& recipe)
{
    if (recipe.type != QLatin1String("shaped"))
        return recipe.grid;
    std::array<QString, 9> cells;
    // Clamping to 1..3 keeps both indexes below within the nine cells, whatever size the recipe
    // states.
    const int width = qBound(1, recipe.width, 3);
    const int height = qBound(1, recipe.height, 3);
    // Integer division leaves a size of 2 at offset 0 and moves a size of 1 to the middle. A
    // pattern 1 wide and 2 high has its entries at 0 and 3, which land in cells 1 and 4.
    const int rowOffset = (3 - height) / 2;
    const int columnOffset = (3 - width) / 2;
    for (int row = 0; row < height; ++row) {
        // The source row also steps by 3, not by width: patterns are stored from the top left
        // corner of a full grid.
        for (int column = 0; column < width; ++column)
            cells[size_t((row + rowOffset) * 3 + column + columnOffset)] = recipe.grid[size_t(row * 3 + column)];
    }
    return cells;
}

QString cookingText(const Recipe& recipe)
{
    if (!isCooking(recipe.type))
        return QString();
    // Time counts game ticks, 20 to a second. Dividing by 20.0 keeps the fraction: 50 ticks give
    // 2.5.
    return QStringLiteral("　%1 秒　·　%2 经验").arg(recipe.time / 20.0, 0, 'f', 1).arg(recipe.xp, 0, 'f', 1);
}

QString tagLine(const Recipe& recipe, const AssetStore& store)
{
    QStringList parts;
    QSet<QString> seen;
    for (const QString& entry : recipe.grid) {
        // Duplicates are judged by the tag itself, not by its label, and the first occurrence sets
        // the order.
        if (!isTag(entry) || seen.contains(entry))
            continue;
        seen.insert(entry);
        int members = 0;
        const QString label = store.tagLabel(entry, &members);
        parts.append(QStringLiteral("任意%1：%2 种可选").arg(label, QString::number(members)));
    }
    return parts.join(QStringLiteral("　·　"));
}

QString slotToolTip(const QString& id, const AssetStore& store)
{
    if (id.isEmpty())
        return QString();
    if (!isTag(id))
        return store.displayName(id);
    int members = 0;
    const QString label = store.tagLabel(id, &members);
    return QStringLiteral("任意%1（%2 种）").arg(label, QString::number(members));
}

QString statusText(int items, int recipes)
{
    // Chained arg calls are fine here, as a number cannot bring in a new place marker.
    return QStringLiteral("%1 个物品　·　%2 条配方").arg(items).arg(recipes);
}

QString itemToolTip(const QString& id, int recipes)
{
    // One pass, so that an id holding "%2" stays as it is.
    return QStringLiteral("%1　·　%2 个配方").arg(id, QString::number(recipes));
}

QString headerLine(const QString& id, int recipes)
{
    return QStringLiteral("%1 条配方　·　%2").arg(QString::number(recipes), id);
}

} // namespace craft
