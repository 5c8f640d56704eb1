#pragma once

#include <QString>

struct VoxelScene;

// The texts and fog range of the voxel view, apart from the widget that paints them.

// "OPENGL 真 3D · N 个方块 · F 面".
QString voxelStatsText(int blockCount, int faceCount);
// The world block range of the scene box.
QString voxelRangeText(const VoxelScene& scene);
// The hovered block: its name, id and world coordinates.
QString voxelHoverText(const QString& id, int worldX, int worldY, int worldZ);
// The help line of the orbit camera, or of the fly camera with its speed.
QString voxelHelpText(bool flyMode, float flySpeed);

// Depths between which distant blocks fade towards the background: tied to the
// orbit distance, practically none while flying.
struct VoxelFog
{
    float nearDepth = 0;
    float farDepth = 0;
};
VoxelFog voxelFog(bool flyMode, float distance);
