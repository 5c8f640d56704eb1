#include "seedmap/FinderTexts.h"

#include "seedmap/SeedText.h"

#include <cmath>

namespace structureFinder {

QString titleText(int dim)
{
    // Unlike the map's own names, an unknown code stays in the overworld here.
    return QStringLiteral("结构定位 · %1").arg(SeedMap::dimensionName(dim == -1 || dim == 1 ? dim : 0));
}

QString headerText(int centreX, int centreZ, quint64 seed)
{
    return QStringLiteral("从地图中心 (%1, %2) 出发，找种子 %3 周围的结构")
        .arg(QString::number(centreX), QString::number(centreZ), SeedMap::seedText(seed));
}

QString kindText(const SeedMap::CatalogueEntry& entry)
{
    return entry.dense ? entry.name + QStringLiteral("（密集）") : entry.name;
}

QString summaryText(const QString& name, int radius, int count)
{
    return QStringLiteral("在 %2 格范围内找到 %3 个「%1」，按离中心远近排好了（最多 %4 个）")
        .arg(name, QString::number(radius), QString::number(count), QString::number(MaxHits));
}

QString notFoundText(const QString& name, int radius)
{
    return QStringLiteral("在 %1 格范围内没找着「%2」，可以把半径调大或换个类型试试。")
        .arg(QString::number(radius), name);
}

int distanceBlocks(const StructureHit& hit, int centreX, int centreZ)
{
    const double dx = double(hit.x) - centreX;
    const double dz = double(hit.z) - centreZ;
    return int(std::sqrt(dx * dx + dz * dz));
}

QString rowText(const StructureHit& hit, int centreX, int centreZ)
{
    return QStringLiteral("%1  (%2, %3)  ·  %4 格")
        .arg(SeedMap::structureName(hit.type), QString::number(hit.x), QString::number(hit.z),
             QString::number(distanceBlocks(hit, centreX, centreZ)));
}

QString teleportText(int dim, int x, int z)
{
    const int height = dim == -1 ? 80 : dim == 1 ? 70 : 100;
    return SeedMap::teleportCommand(dim, x, height, z);
}

} // namespace structureFinder
