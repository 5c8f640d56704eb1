#include "gamedata/StructureTemplates.h"

#include "gamedata/DataFolder.h"
#include "gamedata/NbtReader.h"

#include <QFile>
#include <QMap>
#include <QVariantList>
#include <QVariantMap>

namespace {

// Bounds on what a template file may ask for; a larger one is shown as a built model instead.
constexpr int kMaxSide = 512;
constexpr qint64 kMaxCells = 16777216;
constexpr int kMaxBlockEntries = 1000000;

const QMap<int, QString>& templatePaths()
{
    static const QMap<int, QString> paths = {
        {4, QStringLiteral("igloo/bottom.nbt")},
        {5, QStringLiteral("village/desert/houses/desert_temple_1.nbt")},
        {6, QStringLiteral("underwater_ruin/big_brick_1.nbt")},
        {7, QStringLiteral("shipwreck/rightsideup_full.nbt")},
        {9, QStringLiteral("woodland_mansion/1x1_a1.nbt")},
        {10, QStringLiteral("pillager_outpost/watchtower.nbt")},
        {11, QStringLiteral("ruined_portal/giant_portal_1.nbt")},
        {13, QStringLiteral("ancient_city/city_center/city_center_1.nbt")},
        {19, QStringLiteral("bastion/bridge/bridge_pieces/bridge.nbt")},
        {20, QStringLiteral("end_city/base_floor.nbt")},
        {23, QStringLiteral("trail_ruins/buildings/group_full_1.nbt")},
        {24, QStringLiteral("trial_chambers/chamber/assembly.nbt")},
    };
    return paths;
}

} // namespace

QString structureTemplateFolder()
{
    return QStringLiteral("structures/1.21.4");
}

QString structureTemplatePath(int type)
{
    return templatePaths().value(type);
}

QList<int> structureTemplateTypes()
{
    return templatePaths().keys();
}

VoxelScene parseStructureTemplate(const QByteArray& document, int x, int z, int baseY)
{
    VoxelScene scene;
    const QVariantMap root = readNbt(document).toMap();
    const QVariantList size = root.value(QStringLiteral("size")).toList();
    if (size.size() < 3)
        return scene;
    const int sx = size.at(0).toInt();
    const int sy = size.at(1).toInt();
    const int sz = size.at(2).toInt();
    if (sx <= 0 || sy <= 0 || sz <= 0 || sx > kMaxSide || sy > kMaxSide || sz > kMaxSide ||
        qint64(sx) * sy * sz > kMaxCells)
        return scene;
    const QVariantList palette = root.value(QStringLiteral("palette")).toList();
    const QVariantList blocks = root.value(QStringLiteral("blocks")).toList();
    if (blocks.size() > kMaxBlockEntries)
        return scene;
    scene.blocks.reserve(blocks.size());
    for (const QVariant& entry : blocks) {
        const QVariantMap block = entry.toMap();
        const QVariantList pos = block.value(QStringLiteral("pos")).toList();
        const qlonglong state = block.value(QStringLiteral("state")).toLongLong();
        if (pos.size() < 3 || state < 0 || state >= palette.size())
            continue;
        const QString id = palette.at(int(state)).toMap().value(QStringLiteral("Name")).toString();
        if (id.isEmpty())
            continue;
        VoxelBlock voxel;
        voxel.x = pos.at(0).toInt();
        voxel.y = pos.at(1).toInt();
        voxel.z = pos.at(2).toInt();
        voxel.id = id;
        scene.blocks.append(voxel);
    }
    if (scene.blocks.isEmpty())
        return scene;
    scene.sizeX = sx;
    scene.sizeY = sy;
    scene.sizeZ = sz;
    scene.originX = x - sx / 2;
    scene.originY = baseY - sy / 2;
    scene.originZ = z - sz / 2;
    return scene;
}

VoxelScene loadStructureTemplate(const QString& relativePath, quint64 seed, int dimension, int x, int z, int baseY)
{
    Q_UNUSED(seed)
    Q_UNUSED(dimension)
    if (!isSafeDataName(relativePath))
        return VoxelScene();
    for (const QString& folder : programDataFolders()) {
        QFile file(folder + QLatin1Char('/') + structureTemplateFolder() + QLatin1Char('/') + relativePath);
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTemplateBytes)
            return VoxelScene();
        return parseStructureTemplate(file.readAll(), x, z, baseY);
    }
    return VoxelScene();
}
