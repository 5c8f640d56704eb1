#include "gamedata/BlockTable.h"

#include <QHash>
#include <QPair>
#include <QStringList>

namespace {

const BlockInfo kRows[kBlockTableRows] = {
    {"minecraft:air", "空气", "#00000000", 0},
    {"minecraft:stone", "石头", "#7C7C7C", 1},
    {"minecraft:deepslate", "深板岩", "#4A4E55", 1},
    {"minecraft:tuff", "凝灰岩", "#6B7266", 1},
    {"minecraft:andesite", "安山岩", "#8C8C88", 1},
    {"minecraft:diorite", "闪长岩", "#B8B8BC", 1},
    {"minecraft:granite", "花岗岩", "#9E6B58", 1},
    {"minecraft:dirt", "泥土", "#866043", 1},
    {"minecraft:grass_block", "草方块", "#79C05A", 1},
    {"minecraft:sand", "沙子", "#DBD3A0", 1},
    {"minecraft:gravel", "砂砾", "#9A9A96", 1},
    {"minecraft:clay", "黏土", "#A0A6B4", 1},
    {"minecraft:snow_block", "雪块", "#F0FAFF", 1},
    {"minecraft:packed_ice", "浮冰", "#8CB8E8", 1},
    {"minecraft:ice", "冰", "#A8D8F8", 1},
    {"minecraft:bedrock", "基岩", "#2E2E2E", 1},
    {"minecraft:netherrack", "下界岩", "#6E3737", 1},
    {"minecraft:soul_sand", "灵魂沙", "#5A4638", 1},
    {"minecraft:soul_soil", "灵魂土", "#6A4838", 1},
    {"minecraft:basalt", "玄武岩", "#4C4C52", 1},
    {"minecraft:end_stone", "末地石", "#DBDE9E", 1},
    {"minecraft:obsidian", "黑曜石", "#1F1830", 1},
    {"minecraft:mycelium", "菌丝体", "#8C7A7A", 1},
    {"minecraft:coal_ore", "煤矿石", "#4A4A4A", 2},
    {"minecraft:iron_ore", "铁矿石", "#C69C7A", 2},
    {"minecraft:copper_ore", "铜矿石", "#C97A4A", 2},
    {"minecraft:gold_ore", "金矿石", "#E8C24B", 2},
    {"minecraft:redstone_ore", "红石矿石", "#C4362C", 2},
    {"minecraft:lapis_ore", "青金石矿石", "#2F4AC4", 2},
    {"minecraft:emerald_ore", "绿宝石矿石", "#3FCC76", 2},
    {"minecraft:diamond_ore", "钻石矿石", "#4DE8D8", 2},
    {"minecraft:nether_quartz_ore", "下界石英矿石", "#E8E0D0", 2},
    {"minecraft:deepslate_coal_ore", "深层煤矿石", "#404044", 2},
    {"minecraft:deepslate_iron_ore", "深层铁矿石", "#B08A6C", 2},
    {"minecraft:deepslate_copper_ore", "深层铜矿石", "#B06C42", 2},
    {"minecraft:deepslate_gold_ore", "深层金矿石", "#D0AC40", 2},
    {"minecraft:deepslate_redstone_ore", "深层红石矿石", "#A82E28", 2},
    {"minecraft:deepslate_lapis_ore", "深层青金石矿石", "#2840A8", 2},
    {"minecraft:deepslate_emerald_ore", "深层绿宝石矿石", "#36B066", 2},
    {"minecraft:deepslate_diamond_ore", "深层钻石矿石", "#40CFC4", 2},
    {"minecraft:amethyst_cluster", "紫水晶簇", "#B06AD8", 2},
    {"minecraft:budding_amethyst", "紫水晶母岩", "#8A56B0", 2},
    {"minecraft:amethyst_block", "紫水晶块", "#A066C8", 2},
    {"minecraft:calcite", "方解石", "#E8E4DC", 2},
    {"minecraft:raw_iron_block", "粗铁块", "#C69C7A", 2},
    {"minecraft:raw_copper_block", "粗铜块", "#C97A4A", 2},
    {"minecraft:raw_gold_block", "粗金块", "#D8B048", 2},
    {"minecraft:nether_gold_ore", "下界金矿石", "#E8B84B", 2},
    {"minecraft:ancient_debris", "远古残骸", "#6E5B4F", 2},
    {"minecraft:sandstone", "砂岩", "#E4D6A0", 3},
    {"minecraft:cut_sandstone", "切制砂岩", "#DCCB92", 3},
    {"minecraft:chiseled_sandstone", "錾制砂岩", "#D2BE7E", 3},
    {"minecraft:smooth_sandstone", "平滑砂岩", "#E8DBA8", 3},
    {"minecraft:sandstone_slab", "砂岩台阶", "#DCCB92", 3},
    {"minecraft:sandstone_stairs", "砂岩楼梯", "#DCCB92", 3},
    {"minecraft:terracotta", "陶瓦", "#B0765A", 3},
    {"minecraft:orange_terracotta", "橙色陶瓦", "#C87848", 3},
    {"minecraft:blue_terracotta", "蓝色陶瓦", "#4A5A8C", 3},
    {"minecraft:light_blue_terracotta", "淡蓝色陶瓦", "#7A96B8", 3},
    {"minecraft:yellow_terracotta", "黄色陶瓦", "#D0A840", 3},
    {"minecraft:brown_terracotta", "棕色陶瓦", "#6E5040", 3},
    {"minecraft:white_terracotta", "白色陶瓦", "#DCD8CE", 3},
    {"minecraft:gray_terracotta", "灰色陶瓦", "#5A5A56", 3},
    {"minecraft:glazed_terracotta", "釉陶瓦", "#4A7AA8", 3},
    {"minecraft:cobblestone", "圆石", "#8A8A8A", 3},
    {"minecraft:mossy_cobblestone", "苔石", "#6E7A52", 3},
    {"minecraft:stone_bricks", "石砖", "#7C7C7C", 3},
    {"minecraft:mossy_stone_bricks", "苔石砖", "#6E7A52", 3},
    {"minecraft:cracked_stone_bricks", "裂纹石砖", "#70706E", 3},
    {"minecraft:chiseled_stone_bricks", "錾制石砖", "#82827E", 3},
    {"minecraft:stone_pressure_plate", "石质压力板", "#9A9A96", 3},
    {"minecraft:oak_planks", "橡木木板", "#B8945F", 3},
    {"minecraft:dark_oak_planks", "深色橡木木板", "#5C3A24", 3},
    {"minecraft:spruce_planks", "云杉木板", "#8A6A42", 3},
    {"minecraft:birch_planks", "白桦木板", "#D8C890", 3},
    {"minecraft:acacia_planks", "金合欢木板", "#C46A3C", 3},
    {"minecraft:oak_log", "橡木原木", "#A87C48", 3},
    {"minecraft:dark_oak_log", "深色橡木原木", "#4A3020", 3},
    {"minecraft:spruce_log", "云杉原木", "#6E5030", 3},
    {"minecraft:oak_stairs", "橡木楼梯", "#B8945F", 3},
    {"minecraft:dark_oak_stairs", "深色橡木楼梯", "#5C3A24", 3},
    {"minecraft:spruce_stairs", "云杉楼梯", "#8A6A42", 3},
    {"minecraft:oak_slab", "橡木台阶", "#B8945F", 3},
    {"minecraft:oak_door", "橡木门", "#A87C48", 3},
    {"minecraft:oak_fence", "橡木栅栏", "#B8945F", 3},
    {"minecraft:oak_trapdoor", "橡木活板门", "#A87C48", 3},
    {"minecraft:glass_pane", "玻璃板", "#B8E0E8", 3},
    {"minecraft:glass", "玻璃", "#C8EAF0", 3},
    {"minecraft:white_wool", "白色羊毛", "#F0F0F0", 3},
    {"minecraft:red_wool", "红色羊毛", "#C4483C", 3},
    {"minecraft:yellow_wool", "黄色羊毛", "#E8C84B", 3},
    {"minecraft:brown_wool", "棕色羊毛", "#7A5238", 3},
    {"minecraft:red_carpet", "红色地毯", "#C4483C", 6},
    {"minecraft:white_carpet", "白色地毯", "#F0F0F0", 6},
    {"minecraft:blue_carpet", "蓝色地毯", "#3A5AC0", 6},
    {"minecraft:hay_block", "干草捆", "#C8A83C", 3},
    {"minecraft:bookshelf", "书架", "#8A6038", 3},
    {"minecraft:torch", "火把", "#E8C84B", 6},
    {"minecraft:lantern", "灯笼", "#E8B84B", 6},
    {"minecraft:soul_lantern", "灵魂灯笼", "#5AA8C8", 6},
    {"minecraft:campfire", "营火", "#D8842C", 6},
    {"minecraft:prismarine", "海晶石", "#5FA9A0", 3},
    {"minecraft:prismarine_bricks", "海晶石砖", "#63B0A4", 3},
    {"minecraft:dark_prismarine", "暗海晶石", "#3B7A72", 3},
    {"minecraft:sea_lantern", "海晶灯", "#A8E0DA", 3},
    {"minecraft:gold_block", "金块", "#E8B84B", 3},
    {"minecraft:iron_block", "铁块", "#DCDCDC", 3},
    {"minecraft:diamond_block", "钻石块", "#4DE8D8", 3},
    {"minecraft:emerald_block", "绿宝石块", "#3FCC76", 3},
    {"minecraft:wet_sponge", "湿海绵", "#C8C84A", 3},
    {"minecraft:sponge", "海绵", "#DCD84A", 3},
    {"minecraft:nether_bricks", "下界砖块", "#4A2A2A", 3},
    {"minecraft:nether_brick_fence", "下界砖栅栏", "#4A2A2A", 3},
    {"minecraft:nether_brick_stairs", "下界砖楼梯", "#4A2A2A", 3},
    {"minecraft:nether_wart", "地狱疣", "#8A3040", 6},
    {"minecraft:blackstone", "黑石", "#2E2A2E", 3},
    {"minecraft:polished_blackstone", "磨制黑石", "#38343A", 3},
    {"minecraft:gilded_blackstone", "镶金黑石", "#6A5030", 3},
    {"minecraft:chiseled_polished_blackstone", "錾制磨制黑石", "#4A444C", 3},
    {"minecraft:crying_obsidian", "哭泣黑曜石", "#3B2C6B", 3},
    {"minecraft:magma_block", "岩浆块", "#C44A18", 1},
    {"minecraft:shroomlight", "菌光体", "#E8B060", 6},
    {"minecraft:purpur_block", "紫珀块", "#C8A8D8", 3},
    {"minecraft:purpur_pillar", "紫珀柱", "#B894C8", 3},
    {"minecraft:purpur_stairs", "紫珀楼梯", "#C8A8D8", 3},
    {"minecraft:end_stone_bricks", "末地石砖", "#D6D89C", 3},
    {"minecraft:end_rod", "末地烛", "#F0F0C0", 6},
    {"minecraft:chorus_plant", "紫颂植物", "#A878C0", 6},
    {"minecraft:chorus_flower", "紫颂花", "#D0B0E0", 6},
    {"minecraft:copper_block", "铜块", "#C97A4A", 3},
    {"minecraft:cut_copper", "切制铜块", "#D08A50", 3},
    {"minecraft:waxed_cut_copper", "涂蜡切制铜块", "#C07A44", 3},
    {"minecraft:tuff_bricks", "凝灰岩砖", "#6E7868", 3},
    {"minecraft:reinforced_deepslate", "强化深板岩", "#3A3E44", 3},
    {"minecraft:sculk", "幽匿块", "#1A2C3C", 3},
    {"minecraft:sculk_shrieker", "幽匿尖啸体", "#2A4658", 3},
    {"minecraft:sculk_sensor", "幽匿感测体", "#24505A", 3},
    {"minecraft:sculk_catalyst", "幽匿催发体", "#3A5A68", 3},
    {"minecraft:mud", "泥巴", "#6E6A5E", 1},
    {"minecraft:mud_bricks", "泥砖", "#8A7A62", 3},
    {"minecraft:suspicious_sand", "可疑的沙子", "#C8B878", 3},
    {"minecraft:suspicious_gravel", "可疑的砂砾", "#8A8A80", 3},
    {"minecraft:water", "水", "#2E64C8", 5},
    {"minecraft:lava", "熔岩", "#E8621F", 5},
    {"minecraft:snow", "雪", "#F4FAFF", 1},
    {"minecraft:chest", "箱子", "#A8783C", 4},
    {"minecraft:trapped_chest", "陷阱箱", "#B0803C", 4},
    {"minecraft:ender_chest", "末影箱", "#2C4A48", 4},
    {"minecraft:spawner", "刷怪笼", "#3A4A3A", 4},
    {"minecraft:tnt", "TNT", "#D84A38", 4},
    {"minecraft:crafting_table", "工作台", "#A8783C", 4},
    {"minecraft:furnace", "熔炉", "#8A8A8A", 4},
    {"minecraft:brewing_stand", "酿造台", "#C8A84B", 4},
    {"minecraft:enchanting_table", "附魔台", "#3A2A4A", 4},
    {"minecraft:cauldron", "炼药锅", "#5A5A5C", 4},
    {"minecraft:bell", "钟", "#E8C84B", 4},
    {"minecraft:lectern", "讲台", "#A87848", 4},
    {"minecraft:composter", "堆肥桶", "#7A5A38", 4},
    {"minecraft:blast_furnace", "高炉", "#6E6E72", 4},
    {"minecraft:smithing_table", "锻造台", "#6A5A48", 4},
    {"minecraft:loom", "织布机", "#B8945F", 4},
    {"minecraft:cartography_table", "制图台", "#A8845A", 4},
    {"minecraft:fletching_table", "制箭台", "#C8B080", 4},
    {"minecraft:trial_spawner", "试炼刷怪笼", "#6E7058", 4},
    {"minecraft:vault", "宝库", "#C8A050", 4},
    {"minecraft:end_portal_frame", "末地传送门框架", "#3A5A48", 4},
    {"minecraft:end_portal", "末地传送门", "#1A1830", 4},
    {"minecraft:nether_portal", "下界传送门", "#8A4FD8", 5},
    {"minecraft:farmland", "耕地", "#6E4A30", 6},
    {"minecraft:wheat", "小麦", "#C8B44A", 6},
    {"minecraft:carrots", "胡萝卜", "#4A9A38", 6},
    {"minecraft:potatoes", "马铃薯", "#6AA84A", 6},
    {"minecraft:rail", "铁轨", "#9A8A60", 6},
    {"minecraft:chest_minecart", "运输矿车（箱子）", "#A8783C", 4},
    {"minecraft:cobweb", "蜘蛛网", "#E0E4E8", 6},
    {"minecraft:flower_pot", "花盆", "#A06040", 6},
    {"minecraft:armor_stand", "盔甲架", "#B8945F", 6},
    {"minecraft:red_bed", "红色床", "#C4483C", 6},
    {"minecraft:brown_bed", "棕色床", "#7A5238", 6},
    {"minecraft:item_frame", "物品展示框", "#A8845A", 6},
    {"minecraft:lever", "拉杆", "#8A8A8A", 4},
    {"minecraft:dispenser", "发射器", "#7A7A7A", 4},
    {"minecraft:tripwire_hook", "绊线钩", "#8A8A8A", 4},
    {"minecraft:redstone_wire", "红石线", "#C4362C", 6},
    {"minecraft:piston", "活塞", "#8A7A5A", 4},
    {"minecraft:observer", "侦测器", "#6E6E6E", 4},
};

// A keyword group of the colour rule: any keyword contained in the lower-cased id matches.
struct KeywordColour
{
    enum Rule { Fixed, Sand, Dyed };
    std::initializer_list<const char*> keywords;
    Rule rule;
    QRgb colour = 0;
};

const KeywordColour kKeywordGroups[] = {
    {{"oak", "spruce", "birch", "acacia", "jungle", "crimson", "warped", "wood", "planks", "log", "stem", "hyphae"},
     KeywordColour::Fixed,
     0xFF745634},
    // Sandstone is left to the stone group; red sand differs.
    {{"sand"}, KeywordColour::Sand},
    {{"dirt", "mud", "mycelium"}, KeywordColour::Fixed, 0xFF866043},
    {{"grass"}, KeywordColour::Fixed, 0xFF6AA840},
    {{"ice", "frosted"}, KeywordColour::Fixed, 0xFFB4DCEB},
    {{"nether", "blackstone", "basalt", "soul"}, KeywordColour::Fixed, 0xFF281E26},
    {{"end", "purpur"}, KeywordColour::Fixed, 0xFFC4BCD2},
    {{"prismarine"}, KeywordColour::Fixed, 0xFF569C98},
    {{"sculk"}, KeywordColour::Fixed, 0xFF121A16},
    {{"water"}, KeywordColour::Fixed, 0xFF3660A8},
    {{"lava"}, KeywordColour::Fixed, 0xFFD46022},
    {{"brick"}, KeywordColour::Fixed, 0xFF964838},
    {{"wool", "concrete", "terracotta", "carpet"}, KeywordColour::Dyed},
    {{"stone", "deepslate", "andesite", "diorite", "granite", "tuff", "calcite", "ore"},
     KeywordColour::Fixed,
     0xFF7C7C80},
    {{"glass"}, KeywordColour::Fixed, 0xFF9ED2E6},
    {{"gold", "iron", "copper", "diamond", "emerald", "metal"}, KeywordColour::Fixed, 0xFFDCC878},
};

// "light_gray" and "light_blue" come before "gray" and "blue" so that they win.
const QPair<const char*, QRgb> kDyeTints[] = {
    {"white", 0xFFDCDCDC},  {"orange", 0xFFC86E28}, {"magenta", 0xFFB450AA}, {"light_blue", 0xFF6EA0E6},
    {"yellow", 0xFFC8BE28}, {"lime", 0xFF82C83C},   {"pink", 0xFFD278A0},    {"light_gray", 0xFFAFAFAF},
    {"gray", 0xFF828282},   {"cyan", 0xFF46A0AA},   {"purple", 0xFF8C46AA},  {"blue", 0xFF3C5AB4},
    {"brown", 0xFF785032},  {"green", 0xFF5A823C},  {"red", 0xFFAA3232},     {"black", 0xFF282828},
};

const BlockInfo* findRow(const QString& id)
{
    const int row = blockTableRow(id);
    return row > 0 ? &kRows[row] : nullptr;
}

bool containsAny(const QString& text, std::initializer_list<const char*> keywords)
{
    for (const char* keyword : keywords) {
        if (text.contains(QLatin1String(keyword)))
            return true;
    }
    return false;
}

QRgb dyeTint(const QString& lowerId)
{
    for (const auto& tint : kDyeTints) {
        if (lowerId.contains(QLatin1String(tint.first)))
            return tint.second;
    }
    return 0xFFBEBEBE;
}

QRgb hashGrey(const QString& id)
{
    const int v = int((qHash(id, 0) & 0xFFFF) % 70);
    return qRgb(90 + v, 90 + v, 96 + v);
}

} // namespace

const BlockInfo* blockTable()
{
    return kRows;
}

int blockTableRow(const QString& id)
{
    // Air is never looked up: it has no colour to show and a grid's 0 is empty anyway.
    for (int i = 1; i < kBlockTableRows; ++i) {
        if (id == QLatin1String(kRows[i].id))
            return i;
    }
    return 0;
}

QColor blockColorFor(const QString& id)
{
    if (const BlockInfo* row = findRow(id))
        return QColor(QLatin1String(row->color));
    const QString lower = id.toLower();
    for (const KeywordColour& group : kKeywordGroups) {
        if (!containsAny(lower, group.keywords))
            continue;
        switch (group.rule) {
        case KeywordColour::Fixed:
            return QColor(group.colour);
        case KeywordColour::Sand:
            if (lower.contains(QLatin1String("stone")))
                continue;
            return QColor(lower.contains(QLatin1String("red")) ? 0xFFBC6040 : 0xFFDBCD98);
        case KeywordColour::Dyed:
            return QColor(dyeTint(lower));
        }
    }
    return QColor(hashGrey(id));
}

QString blockDisplayName(const QString& id)
{
    if (const BlockInfo* row = findRow(id))
        return QString::fromUtf8(row->name);
    QString text = id;
    if (text.startsWith(QLatin1String("minecraft:")))
        text.remove(0, 10);
    const int bracket = text.indexOf(QLatin1Char('['));
    if (bracket >= 0)
        text.truncate(bracket);
    QStringList words;
    for (QString part : text.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("block") || part == QLatin1String("minecraft"))
            continue;
        part[0] = part[0].toUpper();
        words.append(part);
    }
    const QString name = words.join(QLatin1Char(' '));
    return name.isEmpty() ? id : name;
}
