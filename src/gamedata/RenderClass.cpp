#include "gamedata/RenderClass.h"

#include <initializer_list>

namespace {

struct ClassRow
{
    std::initializer_list<const char*> fragments;
    int renderClass;
};

// Tried in order: fragments overlap ("stone_pressure_plate", "bedrock",
// "spore_blossom"), so the first matching row decides.
const ClassRow kClassRows[] = {
    {{"glass"}, RenderClass::Glass},
    {{"fence", "_wall"}, RenderClass::FenceWall},
    {{"slab"}, RenderClass::Slab},
    {{"stairs"}, RenderClass::Stairs},
    {{"carpet", "pressure_plate", "snow"}, RenderClass::Flat},
    {{"sea_lantern"}, RenderClass::Metal},
    {{"torch", "lantern", "end_rod", "campfire"}, RenderClass::Torch},
    {{"end_portal_frame"}, RenderClass::Workstation},
    {{"wheat", "carrot", "chorus", "wart", "flower", "sapling", "plant", "pot", "armor_stand", "lever", "tripwire",
      "bed", "portal", "item_frame"},
     RenderClass::Plant},
    {{"door"}, RenderClass::Door},
    {{"chest", "minecraft:barrel"}, RenderClass::Chest},
    {{"bookshelf"}, RenderClass::Bookshelf},
    {{"rail"}, RenderClass::Rail},
    {{"ore"}, RenderClass::Mineral},
    {{"gold_block", "iron_block", "diamond_block", "emerald_block", "copper_block", "cut_copper", "raw_iron",
      "raw_copper", "shroomlight", "gilded_blackstone", "block_of", "metal"},
     RenderClass::Metal},
    {{"water", "lava"}, RenderClass::Fluid},
    {{"web"}, RenderClass::Cobweb},
    {{"wool", "terracotta", "concrete"}, RenderClass::Cloth},
    {{"grass", "mycelium"}, RenderClass::Grass},
    {{"planks", "_wood", "hyphae"}, RenderClass::Planks},
    {{"log", "stem"}, RenderClass::Log},
    {{"grindstone"}, RenderClass::Workstation},
    {{"brick", "stone", "deepslate", "basalt", "purpur", "prismarine", "tuff", "andesite", "diorite", "granite",
      "calcite", "amethyst"},
     RenderClass::Stone},
    {{"crafting_table", "furnace",     "enchant",   "cauldron", "bell",    "lectern", "composter", "smithing_table",
      "loom",           "cartography", "fletching", "spawner",  "vault",   "tnt",     "hay_block", "dispenser",
      "piston",         "observer",    "dropper",   "anvil",    "brewing", "hopper",  "barrel"},
     RenderClass::Workstation},
};

constexpr int kFlatRow = 4;

bool containsAny(const QString& text, std::initializer_list<const char*> fragments)
{
    for (const char* fragment : fragments) {
        if (text.contains(QLatin1String(fragment)))
            return true;
    }
    return false;
}

struct SpotColour
{
    const char* fragment;
    QRgb colour;
};

const SpotColour kSpotColours[] = {
    {"coal", 0x26262A},  {"iron", 0xD8AF80},    {"copper", 0xE28444},  {"gold", 0xFAE24A},   {"redstone", 0xE23A34},
    {"lapis", 0x304ED2}, {"emerald", 0x30DE74}, {"diamond", 0x4CE2E2}, {"quartz", 0xEEE8DA},
};

constexpr QRgb kOtherSpots = 0xBA78D6;

} // namespace

int renderClassFor(const QString& id)
{
    const QString lower = id.toLower();
    const bool flatRedstone = lower.contains(QLatin1String("redstone")) && !lower.contains(QLatin1String("ore"));
    for (const ClassRow& row : kClassRows) {
        if (containsAny(lower, row.fragments) || (flatRedstone && &row == &kClassRows[kFlatRow]))
            return row.renderClass;
    }
    return RenderClass::Solid;
}

bool isSeeThroughClass(int renderClass)
{
    return (renderClass >= RenderClass::Glass && renderClass <= RenderClass::Door) ||
           renderClass == RenderClass::Rail || renderClass == RenderClass::Cobweb;
}

QColor oreSpotColor(const QString& id)
{
    const QString lower = id.toLower();
    for (const SpotColour& spot : kSpotColours) {
        if (lower.contains(QLatin1String(spot.fragment)))
            return QColor(spot.colour);
    }
    return QColor(kOtherSpots);
}
