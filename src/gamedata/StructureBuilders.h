#pragma once

#include <QtGlobal>

struct SceneGrid;

// The procedural surface scenes: small fixed models of the structures on a
// round patch of terrain, for the types whose template is missing. Every
// builder writes into a grid of the surface size whose cell (20, 7, 20) is the
// middle of the ground at the scene's base height; later writes win and air
// carves the terrain.

constexpr int kSurfaceGridWidth = 40; // x and z
constexpr int kSurfaceGridHeight = 34;
constexpr int kSurfaceGroundLayer = 7;

// The terrain under every procedural scene: a flat disc of radius 13 on the
// ground layer, a ragged rim rising outward (jittered per 3 × 3 column group by
// the seed), top, under and deep blocks by dimension (0 grass and dirt on
// stone, −1 netherrack, any other code end stone) and, in the overworld only,
// specks of water on the rim beyond distance 16.
void buildTerrainPatch(SceneGrid& grid, quint64 seed, int dimension);

// The builder of a structure type with the dimension's fallback house for any
// type without one; the terrain is not drawn.
void buildProceduralStructure(SceneGrid& grid, int type, int dimension);

// A house of width × depth cells centred on (centreX, centreZ): cobblestone
// floor on the ground layer, walls of height layers with a solid bottom layer
// and ceiling round a hollow room, a door and windows in the z walls, a stepped
// pyramid roof whose rim lies on the ceiling, and furniture on layer 8 (a
// lectern and a brewing stand for a workshop, else a crafting table and a bed).
void buildHouse(SceneGrid& grid, int centreX, int centreZ, int width, int depth, int height, int wallBlock,
                int roofBlock, bool workshop);
// The 7 × 7 × 4 house of unknown types: nether bricks under blackstone in the
// nether (−1), purpur under dark oak in the end (1), else oak planks under dark oak.
void buildFallbackHouse(SceneGrid& grid, int dimension);

// One builder per structure type; the seed map's type number follows each.
void buildDesertPyramid(SceneGrid& grid);   // 1
void buildJungleTemple(SceneGrid& grid);    // 2
void buildSwampHut(SceneGrid& grid);        // 3
void buildIgloo(SceneGrid& grid);           // 4
void buildVillage(SceneGrid& grid);         // 5
void buildOceanRuin(SceneGrid& grid);       // 6
void buildShipwreck(SceneGrid& grid);       // 7
void buildOceanMonument(SceneGrid& grid);   // 8
void buildMansion(SceneGrid& grid);         // 9
void buildPillagerOutpost(SceneGrid& grid); // 10
// The overworld portal (11) on cobblestone, or the nether one (12) on netherrack.
void buildRuinedPortal(SceneGrid& grid, bool nether);
void buildAncientCity(SceneGrid& grid);    // 13
void buildBuriedTreasure(SceneGrid& grid); // 14
void buildMineshaft(SceneGrid& grid);      // 15
void buildDesertWell(SceneGrid& grid);     // 16
// A flattened ellipsoid of tuff, calcite and amethyst sunk into the ground,
// hollow inside, the same for every seed (17).
void buildGeode(SceneGrid& grid);
void buildNetherFortress(SceneGrid& grid); // 18
void buildBastion(SceneGrid& grid);        // 19
void buildEndCity(SceneGrid& grid);        // 20
void buildEndGateway(SceneGrid& grid);     // 21
void buildEndIsland(SceneGrid& grid);      // 22
void buildTrailRuins(SceneGrid& grid);     // 23
void buildTrialChambers(SceneGrid& grid);  // 24
void buildStronghold(SceneGrid& grid);     // 1000
