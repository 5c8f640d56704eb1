#pragma once

#include <QtGlobal>

struct SceneGrid;

// Fills every cell of the grid with the ore that the seed and the dimension
// (0 overworld, −1 nether, 1 end; other codes as the overworld) put there, or
// leaves it empty. Grid layer 0 is the bottom; layer 64 is world Y 0 in the
// underground section. Only ores stay: the host rock, bedrock and rock blobs
// merely keep ores out of the cells they claim.
void generateOreGrid(SceneGrid& grid, quint64 seed, int dimension);
