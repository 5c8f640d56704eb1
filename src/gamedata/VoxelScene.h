#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// The block model the 3D view draws, and the working grid its builders fill.

// One block of a scene. Grid-made blocks carry a block-table row; template
// blocks carry their namespaced id (any id, air included) and row 0.
struct VoxelBlock
{
    int x = 0; // cell inside the scene box; the world position is the scene's origin plus these
    int y = 0;
    int z = 0;
    int tableIndex = 0;
    QString id;
};

struct VoxelScene
{
    QVector<VoxelBlock> blocks; // empty cells are not listed
    int sizeX = 0;
    int sizeY = 0;
    int sizeZ = 0;
    int originX = 0; // world block coordinates of cell (0, 0, 0)
    int originY = 0;
    int originZ = 0;
    int baseY = 64; // the base height the scene was asked for
    QString title;
    QString wikiUrl;
    QVector<QPair<QString, QString>> notes; // (items, note) rows of what the structure holds
    bool underground = false;
};

// A box of block-table rows, 0 for an empty cell. Cell (x, y, z) lies at
// index (y × sizeZ + z) × sizeX + x: x fastest, then z, then y.
struct SceneGrid
{
    SceneGrid() = default;
    // A grid of the given extent with every cell empty.
    SceneGrid(int sizeX, int sizeY, int sizeZ);

    bool contains(int x, int y, int z) const;
    int index(int x, int y, int z) const { return (y * sizeZ + z) * sizeX + x; }
    // The row at a cell, 0 outside the grid.
    int at(int x, int y, int z) const;

    int sizeX = 0;
    int sizeY = 0;
    int sizeZ = 0;
    QVector<int> cells;
};

// Sets one cell; a cell outside the grid is skipped.
void setGridCell(SceneGrid& grid, int x, int y, int z, int value);
// Sets every cell of the box from (x, y, z) spanning width × height × depth;
// the part outside the grid is skipped, an empty extent sets nothing.
void fillGridBox(SceneGrid& grid, int x, int y, int z, int width, int height, int depth, int value);
// One block per non-empty cell, ordered by y, then z, then x.
QVector<VoxelBlock> gridToBlocks(const SceneGrid& grid);
// How many blocks of each id a scene holds, most frequent first, equal counts by id.
QVector<QPair<QString, int>> blockCounts(const VoxelScene& scene);
