#include "gamedata/StructureNotes.h"

#include "app/Endpoints.h"
#include "seedmap/SeedMapTables.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

struct WikiPage
{
    int type;
    const char* page;
};

const WikiPage kPages[] = {
    {1, "Desert_Pyramid"},   {2, "Jungle_Temple"},     {3, "Swamp_Hut"},        {4, "Igloo"},
    {5, "Village"},          {6, "Ocean_Ruin"},        {7, "Shipwreck"},        {8, "Ocean_Monument"},
    {9, "Woodland_Mansion"}, {10, "Pillager_Outpost"}, {11, "Ruined_Portal"},   {12, "Ruined_Portal"},
    {13, "Ancient_City"},    {14, "Buried_Treasure"},  {15, "Mineshaft"},       {16, "Desert_Well"},
    {17, "Amethyst_Geode"},  {18, "Nether_Fortress"},  {19, "Bastion_Remnant"}, {20, "End_City"},
    {21, "End_Gateway"},     {22, "End_Island"},       {23, "Trail_Ruins"},     {24, "Trial_Chambers"},
    {1000, "Stronghold"},
};

using Note = std::pair<const char*, const char*>;

// What the structure holds, for one or more structure types.
struct NoteRows
{
    std::initializer_list<int> types;
    std::initializer_list<Note> rows;
};

const NoteRows kNotes[] = {
    {{1},
     {{"钻石、绿宝石、铁锭、金锭", "4 个宝箱，每箱 2–4 组"},
      {"腐肉、骨头、蛛眼、火药", "常见杂物"},
      {"附魔书、马铠、命名牌", "稀有"},
      {"附魔金苹果", "极稀有"},
      {"9 × TNT", "密室压力板陷阱"}}},
    {{2},
     {{"钻石、绿宝石、铁锭、金锭", "2 个宝箱"},
      {"竹子、可可豆、骨头、腐肉", "常见"},
      {"附魔书、马铠、附魔金苹果", "稀有"},
      {"箭（发射器陷阱）", "绊线触发"}}},
    {{3},
     {{"玻璃瓶、蜘蛛眼、糖、萤石粉", "女巫掉落"},
      {"酿造台、炼药锅、花盆", "屋内可直接取用"},
      {"红石粉、火药、荧石粉", "稀有"}}},
    {{4},
     {{"金苹果", "地下室箱子必有"},
      {"附魔金苹果、绿宝石", "极稀有"},
      {"酿造台、炼药锅、红石", "地下室陈设"},
      {"虚弱喷溅药水、村民僵尸", "可治愈成村民"}}},
    {{5},
     {{"绿宝石 / 小麦 / 胡萝卜 / 马铃薯", "村民交易与农田"},
      {"铁锭、铁盔甲、面包、煤炭", "铁匠铺箱子常见"},
      {"钻石、绿宝石、附魔书、金锭", "较稀有"},
      {"附魔的钻石装备、绿宝石块", "极稀有"},
      {"钟、工作台、高炉、堆肥桶", "可直接取用的功能方块"}}},
    {{6},
     {{"金锭、铁锭、绿宝石", "宝箱"},
      {"小麦、木板、煤炭、皮革", "常见"},
      {"附魔书、附魔钓鱼竿", "稀有"},
      {"陶片", "可疑的沙子"}}},
    {{7},
     {{"藏宝图", "地图箱必有（指向埋藏的宝藏）"},
      {"钻石、绿宝石、铁锭、金锭", "宝物箱稀有"},
      {"小麦、胡萝卜、木板、煤炭", "补给箱"},
      {"附魔书、皮革盔甲、火药", "常见"}}},
    {{8},
     {{"海绵 / 湿海绵", "湿海绵房独有（8–30 块）"},
      {"金块 × 8", "被暗海晶石包在核心"},
      {"海晶碎片、海晶砂粒、鱼", "守卫者掉落"},
      {"钻石、绿宝石、铁锭", "宝箱（较稀有）"}}},
    {{9},
     {{"钻石、绿宝石、金锭、铁锭", "各房间箱子"},
      {"附魔书、附魔金苹果、音乐唱片", "稀有"},
      {"黑曜石、钻石块、钻石盔甲", "隐藏房间"},
      {"书架、附魔台、床、地毯", "可拆走"}}},
    {{10},
     {{"小麦、胡萝卜、马铃薯、干草捆", "周边帐篷/农场"},
      {"弩、箭、火药、绿宝石", "塔顶箱子"},
      {"附魔的弩、铁盔甲", "稀有"},
      {"不祥之瓶（袭击队长）", "击杀前哨站队长"}}},
    {{11, 12},
     {{"金锭、金块、金苹果", "箱子常见"},
      {"黑曜石、哭泣黑曜石", "框架可拆"},
      {"打火石、燧石、铁锭", "常见"},
      {"附魔金苹果、金锭块", "稀有"},
      {"熔岩 / 岩浆块", "周边陷阱"}}},
    {{13},
     {{"迅捷潜行附魔书", "独有，可重复获得"},
      {"附魔金苹果、钻石、绿宝石", "宝箱稀有"},
      {"幽匿感测体 / 尖啸体 / 催发体", "结构方块（精准采集）"},
      {"回响碎片、唱片《5》碎片", "独有"},
      {"强化深板岩", "传送门框架（生存不可采）"}}},
    {{14},
     {{"藏宝图 → 埋藏的宝藏地图", "宝箱固定 1 张"},
      {"钻石、绿宝石、铁锭、金锭", "常见"},
      {"TNT、皮革、小麦、煤炭", "常见"},
      {"附魔金苹果", "稀有"},
      {"心之容器（水下）", "极稀有"}}},
    {{15},
     {{"铁路、铁轨、橡木木板", "矿井结构"},
      {"钻石、铁锭、金锭、煤炭", "运输矿车箱子"},
      {"附魔书、马铠、命名牌", "稀有"},
      {"蜘蛛眼、线、腐肉", "洞穴蜘蛛刷怪笼"}}},
    {{16}, {{"水", "井内 3×3 水源"}, {"砂岩、砂岩台阶、平滑砂岩", "结构方块"}, {"可疑的沙子", "1.20 后可刷出陶片"}}},
    {{17},
     {{"紫水晶碎片", "紫水晶簇（精准采集得簇）"},
      {"紫水晶母岩、紫水晶块", "内层"},
      {"方解石、凝灰岩", "中层 / 外层"},
      {"紫水晶簇 × 簇", "可再生（母岩长晶）"}}},
    {{18},
     {{"烈焰棒", "烈焰人掉落（刷怪笼）"},
      {"地狱疣", "灵魂沙农场"},
      {"钻石、铁锭、金锭、马铠", "箱子"},
      {"凋灵骷髅头颅", "稀有掉落"},
      {"下界砖、下界砖栅栏", "可拆走"}}},
    {{19},
     {{"金块、镶金黑石", "结构内嵌"},
      {"钻石、下界合金锭、下界合金碎片", "宝箱稀有"},
      {"附魔金苹果、猪灵喜爱的金锭", "可与猪灵交易"},
      {"黑石、磨制黑石、锁链", "建材"},
      {"岩浆块、熔岩", "中央熔岩池"}}},
    {{20},
     {{"鞘翅", "末地船物品展示框（每个末地城唯一）"},
      {"钻石、绿宝石、铁锭、金锭", "宝箱"},
      {"附魔钻石装备、附魔书", "稀有"},
      {"紫珀块、末地石砖、末地烛", "建材"},
      {"潜影壳 / 潜影盒", "潜影贝掉落"}}},
    {{21}, {{"末地折跃门", "直接可用的传送门"}, {"紫珀块、黑曜石", "框架建材"}}},
    {{22}, {{"紫颂果、紫颂花", "紫颂植物"}, {"末地石", "岛屿本体"}, {"紫颂植物、末地烛", "可收集"}}},
    {{23},
     {{"陶片（20 种）", "可疑的砂砾刷出"},
      {"绿宝石、钻石、金锭、铁锭", "稀有"},
      {"附魔书、避雷针、烟火之星", "稀有"},
      {"泥砖、陶瓦、釉陶瓦", "结构方块"}}},
    {{24},
     {{"试炼钥匙", "试炼刷怪笼掉落，开宝库"},
      {"钻石、绿宝石、金锭、铁锭", "宝库常见"},
      {"附魔钻石装备、附魔书", "宝库稀有"},
      {"不祥之瓶、重锤", "不祥宝库独有"},
      {"铜块、切制铜块、凝灰岩砖", "可拆走"}}},
    {{1000},
     {{"末地之眼", "传送门框架需 12 颗"},
      {"钻石、铁锭、金锭、绿宝石", "走廊箱子"},
      {"附魔书、附魔铁/钻石装备", "图书馆箱子"},
      {"书架、附魔台、末地传送门框架", "可拆走 / 激活"}}},
};

const Note kFallbackNote = {"箱子 / 结构方块", "该结构暂无固定战利品表"};

} // namespace

QString structureSceneTitle(int type, bool underground)
{
    return QStringLiteral("%1 · %2").arg(SeedMap::structureName(type),
                                         underground ? QStringLiteral("地下剖面") : QStringLiteral("地表结构"));
}

QString structureTemplateTitle(int type)
{
    return QStringLiteral("%1 · 官方结构（真实方块）").arg(SeedMap::structureName(type));
}

QString structureWikiUrl(int type)
{
    QString page = QStringLiteral("Chest_loot");
    for (const WikiPage& entry : kPages) {
        if (entry.type == type)
            page = QString::fromUtf8(entry.page);
    }
    return Endpoints::url(QStringLiteral("wiki"), QStringLiteral("/w/") + page);
}

QVector<QPair<QString, QString>> structureNotes(int type)
{
    QVector<QPair<QString, QString>> notes;
    for (const NoteRows& group : kNotes) {
        if (std::find(group.types.begin(), group.types.end(), type) == group.types.end())
            continue;
        for (const Note& row : group.rows)
            notes.append({QString::fromUtf8(row.first), QString::fromUtf8(row.second)});
        return notes;
    }
    notes.append({QString::fromUtf8(kFallbackNote.first), QString::fromUtf8(kFallbackNote.second)});
    return notes;
}
