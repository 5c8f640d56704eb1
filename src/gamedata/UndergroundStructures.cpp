// The structures that lie in or under the ground.

#include "gamedata/CellHash.h"
#include "gamedata/StructureBuilders.h"
#include "gamedata/StructureModel.h"
#include "gamedata/VoxelScene.h"
namespace {

constexpr ModelStep kAncientCity[] = {
    box({9, 31}, 3, {9, 31}, "deepslate"),
    ring({9, 31}, 4, {9, 31}, "deepslate"),
    // The sculk border fills the floor's layer out to the deepslate rim.
    box({10, 30}, 4, {10, 30}, "sculk"),
    box({12, 28}, 4, {12, 28}, "reinforced_deepslate"),
    // The frame is open at its top, above the sculk.
    box({17, 23}, {5, 12}, 18, "reinforced_deepslate"),
    box({18, 22}, {6, 11}, 18, "air"),
    box({18, 22}, {6, 10}, 18, "sculk"),
    box({11, 13}, {5, 10}, {11, 13}, "deepslate"),
    box({11, 13}, {5, 10}, {27, 29}, "deepslate"),
    box({27, 29}, {5, 10}, {11, 13}, "deepslate"),
    box({27, 29}, {5, 10}, {27, 29}, "deepslate"),
    box({12, 28, 16}, 6, {12, 28, 16}, "soul_lantern"),
    box({12, 28, 16}, 11, {12, 28, 16}, "sculk_shrieker"),
    box(14, 5, 20, "sculk_sensor"),
    box(26, 5, 20, "sculk_catalyst"),
    box(20, 5, 26, "chest"),
    box(19, 5, 26, "sculk_shrieker"),
    box({15, 25, 10}, 5, 15, "soul_lantern"),
};

constexpr ModelStep kMineshaft[] = {
    box({11, 29}, 6, {11, 29}, "air"),
    box({12, 28, 4}, {7, 10}, {12, 28, 4}, "oak_log"),
    box({12, 31}, 11, {12, 28, 4}, "oak_planks"),
    box(20, 7, {11, 29}, "rail"),
    box({11, 29}, 7, 20, "rail"),
    box(23, 7, 20, "chest_minecart"),
    box(20, 7, 24, "chest_minecart"),
    box({15, 25, 10}, 10, {15, 25, 10}, "cobweb"),
    box(20, 8, 15, "torch"),
    box(25, 8, 20, "torch"),
    box(14, 7, 14, "spawner"),
};

constexpr ModelStep kGeodeCore[] = {
    box(20, 2, 20, "budding_amethyst"),
    box(21, 3, 20, "amethyst_cluster"),
    box(19, 4, 21, "amethyst_cluster"),
};

constexpr ModelStep kTrialChambers[] = {
    box({11, 29}, {7, 13}, {11, 29}, "tuff_bricks"),
    box({12, 28}, {8, 12}, {12, 28}, "air"),
    box({11, 29}, 14, {11, 29}, "cut_copper"),
    // The bands run round the walls: copper at the height of the vaults' lids, waxed copper two layers up.
    ring({11, 29}, 9, {11, 29}, "copper_block"),
    ring({11, 29}, 11, {11, 29}, "waxed_cut_copper"),
    // The pillars stand midway between the centre and the corners, clear of the vaults and the doorway.
    box({14, 16}, {8, 11}, {14, 16}, "tuff_bricks"),
    box({14, 16}, {8, 11}, {24, 26}, "tuff_bricks"),
    box({24, 26}, {8, 11}, {14, 16}, "tuff_bricks"),
    box({24, 26}, {8, 11}, {24, 26}, "tuff_bricks"),
    box(20, 9, 20, "tuff_bricks"),
    box(20, 10, 20, "trial_spawner"),
    box({15, 25, 10}, 8, 20, "vault"),
    box({15, 25, 10}, 9, 20, "copper_block"),
    box(17, 8, 25, "chest"),
    box(23, 8, 15, "dispenser"),
    // The lanterns hang on the middle line, x = 20.
    box(20, 11, {16, 24, 8}, "lantern"),
    // The doorway's cells at z 12 lie inside the hall, so it is carried through the wall at z 11.
    box({19, 21}, {8, 10}, {11, 12}, "air"),
};

constexpr ModelStep kStronghold[] = {
    box({10, 30}, {3, 9}, {10, 30}, "stone_bricks"),
    box({11, 29}, {4, 8}, {11, 29}, "air"),
    box({10, 30}, 10, {10, 30}, "mossy_stone_bricks"),
    // Every third cell from corner to corner, so both ends carry one.
    box({11, 29, 3}, 4, {11, 29, 18}, "chiseled_stone_bricks"),
    box({17, 23}, 3, {23, 29}, "lava"),
    ring({17, 23}, 4, {23, 29}, "end_portal_frame"),
    box(20, 4, 23, "end_portal"),
    box({12, 15}, {4, 6}, {12, 15, 3}, "bookshelf"),
    box(14, 4, 14, "enchanting_table"),
    box(13, 4, 14, "chest"),
    box(15, 6, 13, "cobweb"),
    box(27, 4, 13, "spawner"),
    box(26, 4, 26, "chest"),
    box({13, 27, 14}, 5, {13, 27, 14}, "torch"),
};

} // namespace

void buildAncientCity(SceneGrid& grid)
{
    drawModel(grid, kAncientCity);
}

void buildMineshaft(SceneGrid& grid)
{
    drawModel(grid, kMineshaft);
}

void buildGeode(SceneGrid& grid)
{
    const int tuff = modelBlock("tuff"), calcite = modelBlock("calcite"), amethyst = modelBlock("amethyst_block");
    // Layer y lies i = y − 7 from the ground layer; its radius shrinks by one every two layers away from
    // there, and the height counts twice in the distance, so the shell is flattened.
    for (int y = 1; y <= 10; ++y) {
        const int i = y - kSurfaceGroundLayer;
        const int e = i < 0 ? (-i - 1) / 2 : (i + 1) / 2;
        const int r = 7 - e;
        for (int dz = -r; dz <= r; ++dz) {
            for (int dx = -r; dx <= r; ++dx) {
                const int f = dx * dx + dz * dz + 2 * i * i;
                if (f > r * r)
                    continue;
                const int block = f > (r - 1) * (r - 1)   ? tuff
                                  : f > (r - 3) * (r - 3) ? calcite
                                  : f > (r - 5) * (r - 5) ? amethyst
                                                          : 0;
                setGridCell(grid, kModelCentre + dx, y, kModelCentre + dz, block);
            }
        }
    }
    // Clusters on the cave's floor, placed by the seed-free builder hash.
    const int cluster = modelBlock("amethyst_cluster");
    for (int z = 17; z <= 23; ++z) {
        for (int x = 17; x <= 23; ++x) {
            if (cellRandom(0, x - kModelCentre, z - kModelCentre, 1, 11) > 0.6)
                setGridCell(grid, x, 6, z, cluster);
        }
    }
    drawModel(grid, kGeodeCore);
}

void buildTrialChambers(SceneGrid& grid)
{
    drawModel(grid, kTrialChambers);
}

void buildStronghold(SceneGrid& grid)
{
    drawModel(grid, kStronghold);
}
