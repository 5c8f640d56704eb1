#include "gamedata/StructureScene.h"

#include "gamedata/OreGrid.h"
#include "gamedata/StructureBuilders.h"
#include "gamedata/StructureNotes.h"
#include "gamedata/StructureTemplates.h"

namespace {

constexpr int kSectionWidth = 32;
constexpr int kSectionHeight = 80;
constexpr int kSectionBottom = -64;

void fillUnderground(VoxelScene& scene, quint64 seed, int dimension, int x, int z)
{
    SceneGrid grid(kSectionWidth, kSectionHeight, kSectionWidth);
    scene.sizeX = grid.sizeX;
    scene.sizeY = grid.sizeY;
    scene.sizeZ = grid.sizeZ;
    scene.originX = x - kSectionWidth / 2;
    scene.originY = kSectionBottom;
    scene.originZ = z - kSectionWidth / 2;
    generateOreGrid(grid, seed, dimension);
    scene.blocks = gridToBlocks(grid);
}

// The structure's template when its file yields blocks; true when it did.
bool fillFromTemplate(VoxelScene& scene, int type, quint64 seed, int dimension, int x, int z, int baseY)
{
    const VoxelScene found = loadStructureTemplate(structureTemplatePath(type), seed, dimension, x, z, baseY);
    if (found.blocks.isEmpty())
        return false;
    scene.blocks = found.blocks;
    scene.sizeX = found.sizeX;
    scene.sizeY = found.sizeY;
    scene.sizeZ = found.sizeZ;
    scene.originX = found.originX;
    scene.originY = found.originY;
    scene.originZ = found.originZ;
    scene.title = structureTemplateTitle(type);
    return true;
}

void fillProcedural(VoxelScene& scene, int type, quint64 seed, int dimension, int x, int z, int baseY)
{
    SceneGrid grid(kSurfaceGridWidth, kSurfaceGridHeight, kSurfaceGridWidth);
    scene.sizeX = grid.sizeX;
    scene.sizeY = grid.sizeY;
    scene.sizeZ = grid.sizeZ;
    scene.originX = x - kSurfaceGridWidth / 2;
    scene.originY = baseY - kSurfaceGroundLayer;
    scene.originZ = z - kSurfaceGridWidth / 2;
    buildTerrainPatch(grid, seed, dimension);
    buildProceduralStructure(grid, type, dimension);
    scene.blocks = gridToBlocks(grid);
}

} // namespace

VoxelScene buildStructureScene(int type, quint64 seed, int dimension, int x, int z, int baseY, bool underground)
{
    VoxelScene scene;
    scene.title = structureSceneTitle(type, underground);
    scene.wikiUrl = structureWikiUrl(type);
    scene.notes = structureNotes(type);
    scene.underground = underground;
    scene.baseY = baseY;
    if (underground)
        fillUnderground(scene, seed, dimension, x, z);
    else if (!fillFromTemplate(scene, type, seed, dimension, x, z, baseY))
        fillProcedural(scene, type, seed, dimension, x, z, baseY);
    return scene;
}
