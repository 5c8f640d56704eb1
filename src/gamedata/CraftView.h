#pragma once

#include <QString>
#include <QStringList>

#include <array>

struct AssetStore;
struct Recipe;

// What the recipe browser shows, decided without widgets: which items a search and a type
// filter list, and how one recipe's card is laid out and titled.
namespace craft {

// The type filter's entries, by index: all types, workbench, furnace, stonecutter, smithing table.
enum TypeClass { AllTypes, Workbench, Furnace, Stonecutter, SmithingTable };
const QStringList& typeClassNames();
// Whether a recipe type belongs to a class (type names are case-sensitive; an unknown type
// only to AllTypes).
bool typeInClass(const QString& type, int typeClass);

// The craftable ids of the store, in its order, whose display name contains the trimmed query
// (case-insensitively) or that a recipe with such an ingredient produces, tags included (by
// their display name or their label); with a class, only those one of whose recipes is of it.
QStringList listedItems(const AssetStore& store, const QString& query, int typeClass);

// The card's title for a recipe type ("工作台", "熔炉" … "特殊合成").
QString cardTitle(const QString& type);
// The four furnace-like types that take time and give experience.
bool isCooking(const QString& type);

// How a card shows a recipe's inputs.
enum class InputLayout {
    Single,   // cooking and stonecutting: grid entry 0
    Smithing, // grid entries 0, 1, 2 in a row
    Special,  // no slots, a text
    Grid,     // the 3 × 3 grid
};
InputLayout inputLayout(const QString& type);
// The grid entry each of the 3 × 3 cells shows, row-major: a shaped pattern centred in the
// grid, every other recipe row by row; empty for an empty cell.
std::array<QString, 9> gridCells(const Recipe& recipe);

// "　10.0 秒　·　0.1 经验" for a cooking recipe, else empty.
QString cookingText(const Recipe& recipe);
// "任意木板：2 种可选" for each distinct tag among the grid entries, joined by "　·　"; empty
// without tags.
QString tagLine(const Recipe& recipe, const AssetStore& store);
// A slot's tool tip: the item's name, "任意%1（%2 种）" for a tag, empty for an empty slot.
QString slotToolTip(const QString& id, const AssetStore& store);

// The status line: "%1 个物品　·　%2 条配方".
QString statusText(int items, int recipes);
// A list row's tool tip: "%1　·　%2 个配方".
QString itemToolTip(const QString& id, int recipes);
// The item header's second line: "%1 条配方　·　%2".
QString headerLine(const QString& id, int recipes);

} // namespace craft
