#include "gamedata/StructureBuilders.h"

#include "gamedata/CellHash.h"
#include "gamedata/StructureModel.h"
#include "gamedata/VoxelScene.h"

#include <cmath>

namespace {

constexpr int kNether = -1;
constexpr int kEnd = 1;

struct TerrainBlocks
{
    int top;
    int under;
    int deep;
};

TerrainBlocks terrainBlocks(int dimension)
{
    if (dimension == 0)
        return {modelBlock("grass_block"), modelBlock("dirt"), modelBlock("stone")};
    const int all = modelBlock(dimension == kNether ? "netherrack" : "end_stone");
    return {all, all, all};
}

// The top layer of a column at distance d from the centre: flat inside
// radius 13, then the column group's jitter (5, 6 or 7) rising by one layer
// every three cells beyond 15.
int columnTop(quint64 seed, int x, int z, double d)
{
    if (d < 13)
        return kSurfaceGroundLayer;
    const int jitter = 5 + int(3 * cellRandom(seed, x / 3, 0, z / 3, 3));
    if (d <= 15)
        return jitter;
    return qBound(3, int((d - 15) / 3) + jitter, 11);
}

} // namespace

void buildTerrainPatch(SceneGrid& grid, quint64 seed, int dimension)
{
    const TerrainBlocks blocks = terrainBlocks(dimension);
    const int water = modelBlock("water");
    for (int z = 0; z < grid.sizeZ; ++z) {
        for (int x = 0; x < grid.sizeX; ++x) {
            const int dx = x - kModelCentre, dz = z - kModelCentre;
            const double d = std::sqrt(double(dx * dx + dz * dz));
            const int top = columnTop(seed, x, z, d);
            fillGridBox(grid, x, 0, z, 1, top - 2, 1, blocks.deep);
            fillGridBox(grid, x, top - 2, z, 1, 2, 1, blocks.under);
            setGridCell(grid, x, top, z, blocks.top);
            if (dimension == 0 && d > 16 && cellRandom(seed, x, 0, z, 19) > 0.88)
                setGridCell(grid, x, top + 1, z, water);
        }
    }
}

void buildHouse(SceneGrid& grid, int centreX, int centreZ, int width, int depth, int height, int wallBlock,
                int roofBlock, bool workshop)
{
    const int x0 = centreX - width / 2, z0 = centreZ - depth / 2;
    const int x1 = x0 + width - 1, z1 = z0 + depth - 1;
    const int firstWall = kSurfaceGroundLayer + 1, lastWall = firstWall + height - 1;
    // A room of three layers gets its ceiling one layer lower.
    const int ceiling = firstWall + (height == 3 ? 2 : 3);

    fillGridBox(grid, x0, kSurfaceGroundLayer, z0, width, 1, depth, modelBlock("cobblestone"));
    for (int y = firstWall; y <= lastWall; ++y) {
        const bool solid = y == firstWall || y >= ceiling;
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                if (solid || x == x0 || x == x1 || z == z0 || z == z1)
                    setGridCell(grid, x, y, z, wallBlock);
            }
        }
    }

    setGridCell(grid, centreX, firstWall, z1, 0);
    setGridCell(grid, centreX, firstWall + 1, z1, 0);
    setGridCell(grid, centreX - 1, firstWall, z1, modelBlock("oak_door"));

    // The two middle cells of each z wall stay wall: the door's column and the one beside it.
    const int pane = modelBlock("glass_pane");
    for (int k = 1; k <= width - 2; ++k) {
        if (k == width / 2 - 1 || k == width / 2)
            continue;
        setGridCell(grid, x0 + k, firstWall + 1, z0, pane);
        setGridCell(grid, x0 + k, firstWall + 1, z1, pane);
    }

    const int peak = height + qMax(width, depth) / 2 + kSurfaceGroundLayer;
    for (int j = 0; j < depth; ++j) {
        for (int i = 0; i < width; ++i) {
            const int ring = qMax(qAbs(width / 2 - i), qAbs(depth / 2 - j));
            setGridCell(grid, x0 + i, peak - ring, z0 + j, roofBlock);
        }
    }

    setGridCell(grid, x0 + 1, firstWall, z0 + 1, modelBlock("chest"));
    setGridCell(grid, x1 - 1, firstWall, z0 + 1, modelBlock(workshop ? "lectern" : "crafting_table"));
    setGridCell(grid, centreX, firstWall, z0 + 2, modelBlock(workshop ? "brewing_stand" : "red_bed"));
    setGridCell(grid, centreX + 1, firstWall, z0 + 2, modelBlock("torch"));
}

void buildFallbackHouse(SceneGrid& grid, int dimension)
{
    const char* wall = dimension == kNether ? "nether_bricks" : dimension == kEnd ? "purpur_block" : "oak_planks";
    const char* roof = dimension == kNether ? "blackstone" : "dark_oak_stairs";
    buildHouse(grid, kModelCentre, kModelCentre, 7, 7, 4, modelBlock(wall), modelBlock(roof), false);
}

void buildProceduralStructure(SceneGrid& grid, int type, int dimension)
{
    switch (type) {
    case 1:
        return buildDesertPyramid(grid);
    case 2:
        return buildJungleTemple(grid);
    case 3:
        return buildSwampHut(grid);
    case 4:
        return buildIgloo(grid);
    case 5:
        return buildVillage(grid);
    case 6:
        return buildOceanRuin(grid);
    case 7:
        return buildShipwreck(grid);
    case 8:
        return buildOceanMonument(grid);
    case 9:
        return buildMansion(grid);
    case 10:
        return buildPillagerOutpost(grid);
    case 11:
        return buildRuinedPortal(grid, false);
    case 12:
        return buildRuinedPortal(grid, true);
    case 13:
        return buildAncientCity(grid);
    case 14:
        return buildBuriedTreasure(grid);
    case 15:
        return buildMineshaft(grid);
    case 16:
        return buildDesertWell(grid);
    case 17:
        return buildGeode(grid);
    case 18:
        return buildNetherFortress(grid);
    case 19:
        return buildBastion(grid);
    case 20:
        return buildEndCity(grid);
    case 21:
        return buildEndGateway(grid);
    case 22:
        return buildEndIsland(grid);
    case 23:
        return buildTrailRuins(grid);
    case 24:
        return buildTrialChambers(grid);
    case 1000:
        return buildStronghold(grid);
    default:
        return buildFallbackHouse(grid, dimension);
    }
}
