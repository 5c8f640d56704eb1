#pragma once

#include <initializer_list>

struct SceneGrid;

// Fixed structure models written as data: boxes, rings and single cells of
// named blocks, drawn in order into a scene grid. Later steps overwrite earlier
// ones and "air" carves, so a hollow box is a box followed by an air box.

// The cells of one axis from first to last, both included, every step-th one.
// A single number is a single cell.
struct CellSpan
{
    constexpr CellSpan(int cell) : first(cell), last(cell), step(1) {}
    constexpr CellSpan(int from, int to, int every = 1) : first(from), last(to), step(every) {}

    int first;
    int last;
    int step;
};

struct ModelStep
{
    enum class Shape {
        Box,  // every cell of the spans
        Ring, // on each layer of y, only the outline of the x–z rectangle
    };

    Shape shape;
    CellSpan x;
    CellSpan y;
    CellSpan z;
    const char* block; // block id without "minecraft:"
};

constexpr ModelStep box(CellSpan x, CellSpan y, CellSpan z, const char* block)
{
    return {ModelStep::Shape::Box, x, y, z, block};
}

constexpr ModelStep ring(CellSpan x, CellSpan y, CellSpan z, const char* block)
{
    return {ModelStep::Shape::Ring, x, y, z, block};
}

// The block-table row of a model's block name ("oak_planks"); 0 for "air".
// An unknown name warns and gives 0: it is a typing error in a model.
int modelBlock(const char* name);

// Draws the steps in order.
void drawModel(SceneGrid& grid, const ModelStep* steps, int count);
template <int N> void drawModel(SceneGrid& grid, const ModelStep (&steps)[N])
{
    drawModel(grid, steps, N);
}
inline void drawModel(SceneGrid& grid, std::initializer_list<ModelStep> steps)
{
    drawModel(grid, steps.begin(), int(steps.size()));
}

// The centre column of a model, x = z = kModelCentre.
constexpr int kModelCentre = 20;

// Square layers shrinking upward, from firstLayer: one layer per side, each
// centred on the model's centre column (side s spans centre − s/2 … centre − s/2 + s − 1).
void drawSteppedBody(SceneGrid& grid, int firstLayer, std::initializer_list<int> sides, const char* block);
