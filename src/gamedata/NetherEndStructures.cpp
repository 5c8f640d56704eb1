// The structures of the nether and the end.

#include "gamedata/StructureBuilders.h"
#include "gamedata/StructureModel.h"

namespace {

constexpr ModelStep kNetherFortress[] = {
    box({8, 32}, {7, 8}, {19, 21}, "nether_bricks"),
    // Railings line both edges of the deck.
    box({8, 32}, 9, {19, 21, 2}, "nether_brick_fence"),
    // Piers under both ends and the middle carry the deck down to the bottom of the grid.
    box({10, 30, 10}, {0, 6}, {19, 21}, "nether_bricks"),
    box({17, 23}, {9, 11}, {12, 14}, "nether_bricks"),
    box({17, 23}, 9, 13, "soul_sand"),
    box({17, 23}, 10, 13, "nether_wart"),
    box({10, 30, 20}, 10, 20, "spawner"),
    box({11, 29, 18}, 9, 20, "chest"),
    box({14, 26, 12}, 10, 20, "lava"),
    // Stairs lead onto the deck at both of its ends.
    box({8, 32, 24}, 9, 20, "nether_brick_stairs"),
};

constexpr ModelStep kBastion[] = {
    box({11, 29}, {7, 8}, {11, 29}, "polished_blackstone"),
    box({12, 14}, {9, 17}, {12, 14}, "blackstone"),
    box({12, 14}, {9, 17}, {26, 28}, "blackstone"),
    box({26, 28}, {9, 17}, {12, 14}, "blackstone"),
    box({26, 28}, {9, 17}, {26, 28}, "blackstone"),
    box({13, 27, 14}, 17, {13, 27, 14}, "gilded_blackstone"),
    box({13, 27, 14}, 18, {13, 27, 14}, "gold_block"),
    box({16, 24}, {9, 13}, {16, 24}, "blackstone"),
    box({17, 23}, {10, 13}, {17, 23}, "air"),
    box({16, 24}, 14, {16, 24}, "chiseled_polished_blackstone"),
    box({18, 22}, 9, {18, 22}, "lava"),
    box(20, 10, 20, "gold_block"),
    box({19, 21, 2}, 10, 20, "chest"),
    box({15, 25, 10}, 13, {15, 25, 10}, "shroomlight"),
    box(20, 15, 20, "magma_block"),
};

constexpr ModelStep kEndCity[] = {
    box({16, 24}, {7, 21}, {16, 24}, "purpur_block"),
    box({17, 23}, {8, 20}, {17, 23}, "air"),
    box({14, 26}, 22, {14, 26}, "purpur_block"),
    box({15, 25, 10}, 23, {15, 25, 10}, "end_rod"),
    box({15, 25, 10}, 24, {15, 25, 10}, "purpur_stairs"),
    box({19, 21}, {23, 26}, {19, 21}, "purpur_pillar"),
    box(20, 27, 20, "end_rod"),
    box({25, 30}, 21, 20, "purpur_block"),
    box({29, 33}, {17, 21}, {18, 22}, "purpur_block"),
    box({30, 32}, {18, 20}, {19, 21}, "air"),
    box(31, 18, 20, "chest"),
    box(31, 19, 20, "item_frame"),
    box(31, 20, 20, "end_rod"),
    box(20, 9, 22, "end_rod"),
    box(18, 13, 18, "end_stone_bricks"),
    box(22, 16, 22, "chorus_flower"),
    box(20, 21, 20, "purpur_stairs"),
};

constexpr ModelStep kEndGateway[] = {
    box({17, 23}, 6, {17, 23}, "obsidian"),
    box({19, 21, 2}, {7, 9}, 20, "obsidian"),
    box(20, 8, 20, "end_portal"),
    box(20, 10, 20, "end_rod"),
    box({18, 22, 4}, 7, {18, 22, 4}, "purpur_block"),
};

constexpr ModelStep kEndIsland[] = {
    box(24, {8, 13}, 24, "chorus_plant"),
    box(24, 14, 24, "chorus_flower"),
    box({17, 23, 6}, 8, 20, "end_rod"),
};

} // namespace

void buildNetherFortress(SceneGrid& grid)
{
    drawModel(grid, kNetherFortress);
}

void buildBastion(SceneGrid& grid)
{
    drawModel(grid, kBastion);
}

void buildEndCity(SceneGrid& grid)
{
    drawModel(grid, kEndCity);
}

void buildEndGateway(SceneGrid& grid)
{
    drawModel(grid, kEndGateway);
}

void buildEndIsland(SceneGrid& grid)
{
    drawModel(grid, {box({13, 27}, 2, {13, 27}, "end_stone")});
    drawSteppedBody(grid, 3, {17, 15, 13, 11, 9}, "end_stone");
    drawModel(grid, kEndIsland);
}
