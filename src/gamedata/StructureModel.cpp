#include "gamedata/StructureModel.h"

#include "gamedata/BlockTable.h"
#include "gamedata/VoxelScene.h"

#include <QString>

namespace {

bool onRim(int cell, const CellSpan& span)
{
    return cell == span.first || cell == span.last;
}

void drawStep(SceneGrid& grid, const ModelStep& step, int value)
{
    // A stride below one would never advance.
    const int stepX = qMax(1, step.x.step), stepY = qMax(1, step.y.step), stepZ = qMax(1, step.z.step);
    for (int y = step.y.first; y <= step.y.last; y += stepY) {
        for (int z = step.z.first; z <= step.z.last; z += stepZ) {
            for (int x = step.x.first; x <= step.x.last; x += stepX) {
                if (step.shape == ModelStep::Shape::Box || onRim(x, step.x) || onRim(z, step.z))
                    setGridCell(grid, x, y, z, value);
            }
        }
    }
}

} // namespace

int modelBlock(const char* name)
{
    if (qstrcmp(name, "air") == 0)
        return 0;
    const int row = blockTableRow(QLatin1String("minecraft:") + QLatin1String(name));
    if (row == 0)
        qWarning("structure model: unknown block \"%s\"", name);
    return row;
}

void drawModel(SceneGrid& grid, const ModelStep* steps, int count)
{
    for (int i = 0; i < count; ++i)
        drawStep(grid, steps[i], modelBlock(steps[i].block));
}

void drawSteppedBody(SceneGrid& grid, int firstLayer, std::initializer_list<int> sides, const char* block)
{
    const int value = modelBlock(block);
    int layer = firstLayer;
    for (int side : sides) {
        const int from = kModelCentre - side / 2;
        fillGridBox(grid, from, layer++, from, side, 1, side, value);
    }
}
