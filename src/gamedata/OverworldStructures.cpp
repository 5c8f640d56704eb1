// The structures that stand on the overworld's ground or in its water.

#include "gamedata/CellHash.h"
#include "gamedata/StructureBuilders.h"
#include "gamedata/StructureModel.h"
#include "gamedata/VoxelScene.h"

namespace {

constexpr ModelStep kDesertPyramid[] = {
    box({11, 13}, {8, 14}, {11, 13}, "chiseled_sandstone"),
    box({11, 13}, {8, 14}, {27, 29}, "chiseled_sandstone"),
    box({27, 29}, {8, 14}, {11, 13}, "chiseled_sandstone"),
    box({27, 29}, {8, 14}, {27, 29}, "chiseled_sandstone"),
    box({12, 28, 16}, 15, {12, 28, 16}, "sandstone_slab"),
    ring({19, 21}, 14, {19, 21}, "orange_terracotta"),
    box(20, 14, 20, "blue_terracotta"),
    box(20, 15, 20, "torch"),
    box(19, {1, 7}, 24, "oak_fence"),
    // The hidden chamber: a sandstone box whose walls close the room.
    box({16, 24}, {0, 3}, {16, 24}, "sandstone"),
    box({17, 23}, {1, 2}, {17, 23}, "air"),
    // The checker is blue on the cells where x + z is even, the centre among them.
    box({16, 24, 2}, 0, {16, 24, 2}, "blue_terracotta"),
    box({17, 23, 2}, 0, {17, 23, 2}, "blue_terracotta"),
    box({19, 21, 2}, 0, 20, "tnt"),
    box(20, 0, {19, 21, 2}, "tnt"),
    box({18, 22, 4}, 1, {18, 22, 4}, "chest"),
    box({18, 22, 4}, 2, {18, 22, 4}, "torch"),
    box(20, {1, 2}, 20, "stone_pressure_plate"),
};

constexpr ModelStep kJungleTemple[] = {
    box({18, 22}, {8, 11}, {25, 26}, "cobblestone"),
    box(20, 12, 20, "chiseled_stone_bricks"),
    box(20, 9, 16, "piston"),
    box({18, 22, 4}, 9, 16, "redstone_wire"),
    box({18, 22, 2}, 9, 17, "lever"),
    // The room below: a cobblestone box, 7 × 7 so that its walls close it, under a mossy ceiling.
    box({17, 23}, {2, 5}, {17, 23}, "cobblestone"),
    box({17, 23}, 6, {17, 23}, "mossy_cobblestone"),
    box({18, 22}, {3, 5}, {18, 22}, "air"),
    box(19, 3, 21, "chest"),
    box(21, 3, 21, "trapped_chest"),
    box(20, 3, 19, "dispenser"),
    box({19, 21, 2}, 3, 19, "tripwire_hook"),
    box(20, 3, 20, "redstone_wire"),
    box(20, 4, 19, "cobweb"),
    box(20, 4, 20, "torch"),
};

constexpr ModelStep kSwampHut[] = {
    box({17, 23, 6}, {5, 9}, {17, 23, 6}, "oak_log"),
    box({17, 23}, 10, {17, 23}, "oak_planks"),
    box({16, 24}, 11, {16, 24}, "dark_oak_planks"),
    box({17, 23}, 12, {17, 23}, "dark_oak_stairs"),
    box(20, 8, 20, "cauldron"),
    box(21, 8, 20, "brewing_stand"),
    box(19, 8, 20, "flower_pot"),
    box(20, 8, 19, "crafting_table"),
    box({18, 22}, 9, 18, "oak_fence"),
    box(20, 9, 22, "torch"),
};

constexpr ModelStep kIgloo[] = {
    box({18, 22}, {8, 9}, {18, 22}, "air"),
    // The hatch to the basement covers the carpet's cell.
    box(20, 7, 20, "oak_trapdoor"),
    box(20, 8, 23, "air"),
    box(19, 8, 23, "oak_door"),
    box(22, 8, 20, "glass_pane"),
    box(20, 8, 19, "furnace"),
    box(21, 8, 19, "red_bed"),
    box(19, 8, 19, "crafting_table"),
    box(20, 8, 21, "torch"),
    box({18, 22}, {1, 5}, {18, 22}, "stone_bricks"),
    box({19, 21}, {2, 5}, {19, 21}, "air"),
    box({18, 22}, 6, {18, 22}, "snow_block"),
    box(19, {2, 6}, 19, "oak_fence"),
    box(20, 2, 20, "brewing_stand"),
    box(21, 2, 20, "chest"),
    box(20, 2, 21, "cauldron"),
    box(19, 4, 20, "torch"),
};

constexpr ModelStep kVillage[] = {
    box({3, 37}, 7, {20, 21}, "gravel"),
    box({20, 21}, 7, {3, 37}, "gravel"),
    box({19, 21}, 8, {19, 21}, "water"),
    box({19, 21, 2}, {8, 10}, 20, "oak_log"),
    ring({18, 22}, 11, {18, 22}, "cobblestone"),
    box(20, 12, 20, "bell"),
    box({4, 9}, 7, {23, 29}, "farmland"),
    box({4, 9}, 7, 26, "water"),
    // The crops alternate by row, parallel to the water channel.
    box({4, 9}, 8, {23, 29, 2}, "wheat"),
    box({4, 9}, 8, {24, 28, 4}, "carrots"),
    box({33, 34}, {8, 9}, {18, 19}, "hay_block"),
    box(32, 8, 20, "composter"),
    box(17, 8, 17, "furnace"),
};

constexpr ModelStep kOceanRuin[] = {
    box({16, 17}, {7, 11}, {19, 20}, "sandstone"),
    box({23, 24}, {7, 11}, {19, 20}, "sandstone"),
    box({16, 24}, 12, {19, 20}, "cut_sandstone"),
    box({18, 22}, {7, 9}, {23, 27}, "prismarine"),
    box({19, 21}, {8, 9}, {24, 26}, "air"),
    box(20, 8, 25, "chest"),
    box(20, 10, 24, "sea_lantern"),
    box({17, 23}, 7, 17, "sand"),
    box(21, 9, 19, "suspicious_sand"),
};

constexpr ModelStep kShipwreck[] = {
    box({10, 30}, {5, 6}, {17, 23}, "oak_planks"),
    box({11, 29}, 6, {18, 22}, "air"),
    box({10, 30}, 7, {17, 23, 6}, "dark_oak_planks"),
    // Stairs stand on the sides where abs(x − 20) > 7.
    box({10, 12}, 8, {17, 23, 6}, "dark_oak_stairs"),
    box({28, 30}, 8, {17, 23, 6}, "dark_oak_stairs"),
    box(19, {8, 14}, 20, "oak_log"),
    box(19, 15, {18, 22}, "dark_oak_planks"),
    box(19, {16, 17}, 20, "white_wool"),
    box(30, 8, 20, "oak_stairs"),
    box(15, 6, 20, "chest"),
    box(22, 6, 20, "chest"),
    box(27, 6, 20, "trapped_chest"),
    box({12, 28, 16}, 8, 20, "lantern"),
    box(20, 7, 17, "oak_trapdoor"),
};

constexpr ModelStep kOceanMonument[] = {
    box({9, 31}, {7, 8}, {9, 31}, "prismarine"),
    box({10, 12}, {9, 16}, {10, 12}, "prismarine_bricks"),
    box({10, 12}, {9, 16}, {28, 30}, "prismarine_bricks"),
    box({28, 30}, {9, 16}, {10, 12}, "prismarine_bricks"),
    box({28, 30}, {9, 16}, {28, 30}, "prismarine_bricks"),
    box({14, 26}, {9, 14}, {14, 26}, "prismarine_bricks"),
    box({15, 25}, {10, 13}, {15, 25}, "air"),
    box({14, 26}, 15, {14, 26}, "dark_prismarine"),
    box({18, 22}, 16, {18, 22}, "dark_prismarine"),
    box(20, 17, 20, "sea_lantern"),
    box({18, 22}, 10, 23, "wet_sponge"),
    box(20, 11, 20, "sea_lantern"),
    box(17, 10, 17, "sea_lantern"),
    box(23, 10, 23, "sea_lantern"),
    box({12, 28, 16}, 14, {12, 28, 16}, "sea_lantern"),
    box(20, 10, 20, "water"),
};

constexpr ModelStep kMansion[] = {
    box({10, 30}, 7, {12, 28}, "cobblestone"),
    box({10, 30}, {8, 22}, {12, 28}, "dark_oak_planks"),
    box({11, 29}, {9, 11}, {13, 27}, "air"),
    box({11, 29}, {14, 16}, {13, 27}, "air"),
    box({11, 29}, {19, 21}, {13, 27}, "air"),
    // The roof steps in by one cell a side per layer, as stairs climb.
    box({9, 31}, 23, {11, 29}, "dark_oak_stairs"),
    box({10, 30}, 24, {12, 28}, "dark_oak_stairs"),
    box({11, 29}, 25, {13, 27}, "dark_oak_stairs"),
    box({12, 28}, 26, {14, 26}, "dark_oak_stairs"),
    box({12, 14}, {8, 10}, {14, 16}, "bookshelf"),
    box(14, 8, 16, "enchanting_table"),
    box(27, 8, 25, "chest"),
    box(23, 18, 18, "chest"),
    box(26, 8, 25, "brown_bed"),
    box(13, 13, 24, "armor_stand"),
    box({20, 21}, 8, 27, "red_carpet"),
    box(16, 18, 22, "lectern"),
    box(20, {9, 19, 5}, 13, "torch"),
};

constexpr ModelStep kPillagerOutpost[] = {
    box({15, 25}, 7, {15, 25}, "cobblestone"),
    box({17, 23}, {8, 17}, {17, 23}, "dark_oak_planks"),
    box({18, 22}, {9, 16}, {18, 22}, "air"),
    box({16, 24}, 18, {16, 24}, "dark_oak_planks"),
    box({16, 24, 8}, 19, {16, 24, 8}, "oak_fence"),
    box(20, 19, 20, "chest"),
    box({16, 24}, 20, {16, 24}, "oak_slab"),
    box(20, 8, 23, "oak_door"),
    box({27, 29}, {8, 10}, {26, 28}, "oak_fence"),
    box(28, 9, 27, "white_wool"),
    box({11, 13}, {8, 9}, {25, 27}, "hay_block"),
    box(12, 10, 26, "campfire"),
    box({26, 30}, 8, {12, 16}, "white_wool"),
    box(28, 9, 14, "torch"),
    box(18, 8, 19, "lectern"),
    box(22, 8, 19, "crafting_table"),
};

constexpr ModelStep kRuinedPortal[] = {
    box({18, 21}, 7, 20, "obsidian"),
    box(18, {8, 10}, 20, "obsidian"),
    box(21, {8, 10, 2}, 20, "obsidian"),
    box({18, 19}, 11, 20, "crying_obsidian"),
    box(21, 11, 20, "crying_obsidian"),
    box({17, 23, 2}, 8, 18, "obsidian"),
    box(20, 7, 21, "chest"),
    box(22, 7, 22, "gold_block"),
    box(17, 7, 18, "lava"),
};

constexpr ModelStep kBuriedTreasure[] = {
    box({18, 22}, 7, {18, 22}, "sand"),
    // Sandstone where x + z is even.
    box({18, 22, 2}, 7, {18, 22, 2}, "sandstone"),
    box({19, 21, 2}, 7, {19, 21, 2}, "sandstone"),
    box(20, 7, 20, "chest"),
    box(21, 7, 20, "gravel"),
    box(19, 7, 21, "sand"),
};

constexpr ModelStep kDesertWell[] = {
    box({18, 22}, 7, {18, 22}, "sandstone"),
    box({19, 21}, 7, {19, 21}, "water"),
    // A rim of slabs, sandstone posts at the corners, a roof of slabs.
    ring({18, 22}, 8, {18, 22}, "sandstone_slab"),
    box({18, 22, 4}, {8, 9}, {18, 22, 4}, "sandstone"),
    box({18, 22}, 10, {18, 22}, "sandstone_slab"),
    box(20, 10, 20, "smooth_sandstone"),
};

constexpr ModelStep kTrailRuinsPillars[] = {
    // Pillar n stands at x = 11 + 4n, at z 20–21 or 24–25 in turn, rising
    // to layer 7 + (n mod 3) under one terracotta.
    box({11, 12}, {6, 7}, {20, 21}, "mud_bricks"), box(11, 8, 20, "terracotta"),
    box({15, 16}, {6, 8}, {24, 25}, "mud_bricks"), box(15, 9, 24, "terracotta"),
    box({19, 20}, {6, 9}, {20, 21}, "mud_bricks"), box(19, 10, 20, "terracotta"),
    box({23, 24}, {6, 7}, {24, 25}, "mud_bricks"), box(23, 8, 24, "terracotta"),
    box({27, 28}, {6, 8}, {20, 21}, "mud_bricks"), box(27, 9, 20, "terracotta"),
    box({31, 32}, {6, 9}, {24, 25}, "mud_bricks"), box(31, 10, 24, "terracotta"),
    box({16, 24}, 6, {17, 23}, "gravel"),
};

constexpr ModelStep kTrailRuinsMarkers[] = {
    box(20, 7, 20, "glazed_terracotta"),
    box(22, 7, 21, "terracotta"),
};

} // namespace

void buildDesertPyramid(SceneGrid& grid)
{
    drawModel(grid, {box({10, 30}, 7, {10, 30}, "sandstone")});
    drawSteppedBody(grid, 8, {15, 13, 11, 9, 7, 5}, "sandstone");
    drawModel(grid, kDesertPyramid);
}

void buildJungleTemple(SceneGrid& grid)
{
    drawModel(grid, {box({14, 26}, 7, {14, 26}, "mossy_cobblestone")});
    drawSteppedBody(grid, 8, {11, 9, 7, 5}, "mossy_cobblestone");
    drawModel(grid, kJungleTemple);
}

void buildSwampHut(SceneGrid& grid)
{
    drawModel(grid, kSwampHut);
}

void buildIgloo(SceneGrid& grid)
{
    drawSteppedBody(grid, 7, {9, 7, 5, 3}, "snow_block");
    drawModel(grid, kIgloo);
}

void buildVillage(SceneGrid& grid)
{
    const int planks = modelBlock("oak_planks");
    buildHouse(grid, 10, 12, 7, 7, 4, planks, modelBlock("oak_stairs"), false);
    buildHouse(grid, 29, 13, 9, 7, 4, planks, modelBlock("dark_oak_stairs"), true);
    buildHouse(grid, 14, 29, 7, 9, 4, planks, modelBlock("oak_stairs"), false);
    buildHouse(grid, 28, 29, 5, 5, 3, modelBlock("spruce_planks"), modelBlock("spruce_stairs"), false);
    drawModel(grid, kVillage);
}

void buildOceanRuin(SceneGrid& grid)
{
    drawModel(grid, kOceanRuin);
}

void buildShipwreck(SceneGrid& grid)
{
    drawModel(grid, kShipwreck);
}

void buildOceanMonument(SceneGrid& grid)
{
    drawModel(grid, kOceanMonument);
}

void buildMansion(SceneGrid& grid)
{
    drawModel(grid, kMansion);
}

void buildPillagerOutpost(SceneGrid& grid)
{
    drawModel(grid, kPillagerOutpost);
}

void buildRuinedPortal(SceneGrid& grid, bool nether)
{
    drawModel(grid, {box({16, 24}, 6, {17, 23}, nether ? "netherrack" : "cobblestone")});
    drawModel(grid, kRuinedPortal);
    drawModel(grid, {box(23, 7, 19, nether ? "magma_block" : "gravel")});
}

void buildBuriedTreasure(SceneGrid& grid)
{
    drawModel(grid, kBuriedTreasure);
}

void buildDesertWell(SceneGrid& grid)
{
    drawModel(grid, kDesertWell);
}

void buildTrailRuins(SceneGrid& grid)
{
    drawModel(grid, kTrailRuinsPillars);
    // The finds lie where the seed-free builder hash says, so every seed digs up the same ones.
    const int gravel = modelBlock("suspicious_gravel"), sand = modelBlock("suspicious_sand");
    for (int z = 18; z <= 22; ++z) {
        for (int x = 17; x <= 23; ++x) {
            if (cellRandom(0, x - kModelCentre, z - kModelCentre, 3, 7) > 0.72)
                setGridCell(grid, x, 7, z, (x + z) % 2 == 0 ? gravel : sand);
        }
    }
    drawModel(grid, kTrailRuinsMarkers);
}
