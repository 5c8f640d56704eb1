#include "gamedata/VoxelScene.h"

#include "gamedata/BlockTable.h"

#include <QMap>
#include <QtGlobal>

#include <algorithm>

SceneGrid::SceneGrid(int sizeX, int sizeY, int sizeZ)
    : sizeX(qMax(0, sizeX)), sizeY(qMax(0, sizeY)), sizeZ(qMax(0, sizeZ)),
      cells(this->sizeX * this->sizeY * this->sizeZ)
{
}

bool SceneGrid::contains(int x, int y, int z) const
{
    return x >= 0 && y >= 0 && z >= 0 && x < sizeX && y < sizeY && z < sizeZ;
}

int SceneGrid::at(int x, int y, int z) const
{
    return contains(x, y, z) ? cells.at(index(x, y, z)) : 0;
}

void setGridCell(SceneGrid& grid, int x, int y, int z, int value)
{
    if (grid.contains(x, y, z))
        grid.cells[grid.index(x, y, z)] = value;
}

void fillGridBox(SceneGrid& grid, int x, int y, int z, int width, int height, int depth, int value)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return;
    // Clip once instead of testing every cell; 64-bit ends so a huge extent cannot overflow.
    const int x0 = qMax(x, 0), y0 = qMax(y, 0), z0 = qMax(z, 0);
    const int x1 = int(qMin<qint64>(qint64(x) + width, grid.sizeX));
    const int y1 = int(qMin<qint64>(qint64(y) + height, grid.sizeY));
    const int z1 = int(qMin<qint64>(qint64(z) + depth, grid.sizeZ));
    for (int cy = y0; cy < y1; ++cy) {
        for (int cz = z0; cz < z1; ++cz) {
            for (int cx = x0; cx < x1; ++cx)
                grid.cells[grid.index(cx, cy, cz)] = value;
        }
    }
}

QVector<VoxelBlock> gridToBlocks(const SceneGrid& grid)
{
    QVector<VoxelBlock> blocks;
    // Scenes fill at most about a third of their box; one reservation spares the regrowth.
    blocks.reserve(grid.cells.size() / 3);
    int i = 0;
    for (int y = 0; y < grid.sizeY; ++y) {
        for (int z = 0; z < grid.sizeZ; ++z) {
            for (int x = 0; x < grid.sizeX; ++x, ++i) {
                const int value = grid.cells.at(i);
                if (value != 0)
                    blocks.append(VoxelBlock{x, y, z, value, QString()});
            }
        }
    }
    return blocks;
}

QVector<QPair<QString, int>> blockCounts(const VoxelScene& scene)
{
    QMap<QString, int> counts;
    for (const VoxelBlock& block : scene.blocks) {
        const QString key = block.id.isEmpty()
                                ? QLatin1String(blockTable()[qBound(0, block.tableIndex, kBlockTableRows - 1)].id)
                                : block.id;
        ++counts[key];
    }
    QVector<QPair<QString, int>> list;
    list.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        list.append({it.key(), it.value()});
    // The map is in key order already, so a stable sort by count keeps equal counts by key.
    std::stable_sort(list.begin(), list.end(),
                     [](const QPair<QString, int>& a, const QPair<QString, int>& b) { return a.second > b.second; });
    return list;
}
