#include "gamedata/OreFlyThrough.h"

#include "seedmap/SeedMapTables.h"
#include "seedmap/SeedText.h"

namespace oreFlyThrough {

int randomStructureType(quint64 seed, int centerX, int centerZ)
{
    static const int kKinds[] = {15, 13, 17, 24, 1000};
    const quint64 h = quint64(qint64(centerX)) ^ seed ^ quint64(qint64(centerZ) - 1);
    const quint32 k = quint32(h >> 31) ^ quint32(h);
    return kKinds[k % 5];
}

bool isOreId(const QString& id)
{
    if (id.toLower().contains(QLatin1String("ore")))
        return true;
    for (const char* word : {"amethyst", "quartz", "raw_", "debris"}) {
        if (id.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

QString titleText(int dimension, int mode)
{
    const QString kind = mode == kPureVeins ? QStringLiteral("纯矿脉") : SeedMap::structureName(mode);
    return QStringLiteral("地下矿石 · 3D 漫游　·　%1　·　%2").arg(SeedMap::dimensionName(dimension), kind);
}

QString infoText(quint64 seed, int centerX, int centerZ)
{
    return QStringLiteral("种子 %1　·　中心 X %2 Z %3　·　地下 Y −64…+15 按原版矿层 1:1 生成")
        .arg(SeedMap::seedText(seed))
        .arg(centerX)
        .arg(centerZ);
}

QString countText(int blockCount)
{
    return QStringLiteral("共 %1 个方块进入渲染（岩层内部被剔除以省开销）").arg(blockCount);
}

QString hoverText(const QString& name, const QString& id, int wx, int wy, int wz)
{
    return QStringLiteral("悬停：%1　%2　坐标 (%3, %4, %5)")
        .arg(name, id, QString::number(wx), QString::number(wy), QString::number(wz));
}

QString selectedText(const QString& name, const QString& id, int wx, int wy, int wz)
{
    return QStringLiteral("已选中：%1　%2　坐标 (%3, %4, %5)　·　点「复制传送指令」直接 tp 过去")
        .arg(name, id, QString::number(wx), QString::number(wy), QString::number(wz));
}

} // namespace oreFlyThrough
