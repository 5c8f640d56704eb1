#include "gamedata/VoxelHud.h"

#include "gamedata/BlockTable.h"
#include "gamedata/VoxelScene.h"

QString voxelStatsText(int blockCount, int faceCount)
{
    return QStringLiteral("OPENGL 真 3D · %1 个方块 · %2 面").arg(blockCount).arg(faceCount);
}

QString voxelRangeText(const VoxelScene& scene)
{
    return QStringLiteral("世界 X %1…%2   Y %3…%4   Z %5…%6")
        .arg(scene.originX)
        .arg(scene.originX + scene.sizeX - 1)
        .arg(scene.originY)
        .arg(scene.originY + scene.sizeY - 1)
        .arg(scene.originZ)
        .arg(scene.originZ + scene.sizeZ - 1);
}

QString voxelHoverText(const QString& id, int worldX, int worldY, int worldZ)
{
    return QStringLiteral("悬停 %1  ·  %2  ·  X%3 Y%4 Z%5")
        .arg(blockDisplayName(id), id, QString::number(worldX), QString::number(worldY), QString::number(worldZ));
}

QString voxelHelpText(bool flyMode, float flySpeed)
{
    if (flyMode)
        return QStringLiteral("WASD 移动 · 空格上升 · Shift 下降 · 左键拖动转头 · 滚轮调速 %1× · 右键拖窗口")
            .arg(double(flySpeed), 0, 'f', 2);
    return QStringLiteral("拖动旋转 · 滚轮缩放 · 双击复位 · 悬停/点击查询方块");
}

VoxelFog voxelFog(bool flyMode, float distance)
{
    if (flyMode)
        return {2760.0f, 3000.0f};
    return {distance * 0.92f, distance * 2.35f};
}
