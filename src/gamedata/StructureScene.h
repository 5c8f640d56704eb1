#pragma once

#include "gamedata/VoxelScene.h"

// A scene for a structure type, a world seed, a dimension and a centre (x, z).
// Underground: the 32 × 80 × 32 ore section from world Y −64 under the centre;
// its blocks depend on the seed and the dimension only, the type gives the
// title, wiki page and notes. Surface: the structure's template when its file
// yields blocks, else the structure's procedural model on a patch of terrain,
// 40 × 34 × 40 with origin (x − 20, baseY − 7, z − 20).
VoxelScene buildStructureScene(int type, quint64 seed, int dimension, int x, int z, int baseY, bool underground);
