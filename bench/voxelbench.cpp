// Frame times of the 3D ore view: 300 frames at 1060 × 720 of the underground
// section of seed 114514 under (0, 0), of a worst case (a 32 × 80 × 32 box with
// every other cell stone, so no face is hidden) and, as the reference measured
// in the same run, of an empty scene (clear and overlay only). Needs OpenGL:
//   scripts/gl-run build/bench/voxel_bench [frames]

#include "gamedata/StructureScene.h"
#include "gamedata/VoxelView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// Draws one frame on demand and waits for the GPU to finish it.
class TimedView : public VoxelView
{
public:
    double frameMs()
    {
        makeCurrent();
        QElapsedTimer clock;
        clock.start();
        paintGL();
        context()->functions()->glFinish();
        const double ms = clock.nsecsElapsed() / 1e6;
        doneCurrent();
        return ms;
    }
};

VoxelScene everyOtherCellStone()
{
    VoxelScene scene;
    scene.sizeX = 32;
    scene.sizeY = 80;
    scene.sizeZ = 32;
    const int stone = 1; // block-table row of minecraft:stone
    for (int y = 0; y < scene.sizeY; ++y)
        for (int z = 0; z < scene.sizeZ; ++z)
            for (int x = 0; x < scene.sizeX; ++x)
                if ((x + y + z) % 2 == 0)
                    scene.blocks.append(VoxelBlock{x, y, z, stone, QString()});
    return scene;
}

void measure(TimedView& view, const char* name, const VoxelScene& scene, int frames)
{
    QElapsedTimer build;
    build.start();
    view.setScene(scene, true);
    const double buildMs = build.nsecsElapsed() / 1e6;
    for (int i = 0; i < 10; ++i) // warm-up: texture and buffer uploads, shader caches
        view.frameMs();
    std::vector<double> times;
    times.reserve(frames);
    for (int i = 0; i < frames; ++i)
        times.push_back(view.frameMs());
    std::sort(times.begin(), times.end());
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / frames;
    std::printf("%-10s faces %7d  mesh build %7.2f ms  frame mean %7.2f  median %7.2f  p95 %7.2f ms\n", name,
                view.mesh().size() / 48, buildMs, mean, times[frames / 2], times[frames * 95 / 100]);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int frames = argc > 1 ? qMax(20, QByteArray(argv[1]).toInt()) : 300;
    TimedView view;
    view.resize(1060, 720);
    view.show();
    for (int i = 0; i < 20 && !view.context(); ++i)
        app.processEvents(QEventLoop::AllEvents, 50);
    if (!view.context() || !view.context()->isValid()) {
        std::fprintf(stderr, "voxel_bench: no OpenGL context (run it under scripts/gl-run)\n");
        return 1;
    }
    view.makeCurrent();
    std::printf("GL renderer: %s\nGL version: %s\n%d frames at %d × %d\n",
                reinterpret_cast<const char*>(view.context()->functions()->glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(view.context()->functions()->glGetString(GL_VERSION)), frames,
                view.width(), view.height());
    view.doneCurrent();
    measure(view, "empty", VoxelScene(), frames);
    measure(view, "ore", buildStructureScene(0, 114514, 0, 0, 0, 64, true), frames);
    measure(view, "worst", everyOtherCellStone(), frames);
    return 0;
}
