#include "seedmap/SeedMapTables.h"

#include "seedmap/worldgen/WorldGen.h"

#include <algorithm>
#include <iterator>

namespace SeedMap {

namespace {

struct Named
{
    int id;
    const char* name;
    QRgb color;
};

// Sorted by id, for binary search.
constexpr Named Biomes[] = {
    {0, u8"海洋", 0x1A48C4},
    {1, u8"平原", 0x8BC34A},
    {2, u8"沙漠", 0xFBD26A},
    {3, u8"高山", 0x8C8C8C},
    {4, u8"森林", 0x2E8B2E},
    {5, u8"针叶林", 0x2B6651},
    {6, u8"沼泽", 0x51783F},
    {7, u8"河流", 0x3A64D8},
    {8, u8"下界荒地", 0xA83030},
    {9, u8"末地", 0xD8D8B0},
    {10, u8"冻洋", 0x7CA3E8},
    {11, u8"冻河", 0x8CB0F0},
    {12, u8"雪原", 0xF0F8F8},
    {13, u8"雪山", 0xD8E8E8},
    {14, u8"蘑菇岛", 0xC8A8E8},
    {15, u8"蘑菇岛岸", 0xB898D8},
    {16, u8"沙滩", 0xF0E8A0},
    {17, u8"沙漠丘陵", 0xEAC260},
    {18, u8"森林丘陵", 0x2E8B2E},
    {19, u8"针叶林丘陵", 0x2B6651},
    {20, u8"山地边缘", 0x8C9C8C},
    {21, u8"丛林", 0x1F9120},
    {22, u8"丛林丘陵", 0x1F9120},
    {23, u8"丛林边缘", 0x4CAF50},
    {24, u8"深海", 0x14429E},
    {25, u8"石岸 / 多石海岸", 0xA0A0A0},
    {26, u8"积雪沙滩", 0xE0E8D8},
    {27, u8"白桦森林", 0x5FA85F},
    {28, u8"白桦森林丘陵", 0x5FA85F},
    {29, u8"黑森林", 0x22551E},
    {30, u8"积雪针叶林", 0x8CB8B0},
    {31, u8"积雪针叶林丘陵", 0x8CB8B0},
    {32, u8"巨型云杉针叶林", 0x4A6B45},
    {33, u8"巨型云杉针叶林丘陵", 0x4A6B45},
    {34, u8"疏林高山", 0x6C8C6C},
    {35, u8"热带草原", 0xBFB755},
    {36, u8"热带高原", 0xCFC868},
    {37, u8"恶地", 0xD87A28},
    {38, u8"疏林恶地高原", 0xB07228},
    {39, u8"恶地高原", 0xC8701F},
    {40, u8"末地小型岛屿", 0xC8C8A0},
    {41, u8"末地中部", 0xDEDEB8},
    {42, u8"末地高地", 0xE4E4C0},
    {43, u8"末地荒地", 0xD2D2AC},
    {44, u8"暖水海洋", 0x2E6FD8},
    {45, u8"温水海洋", 0x2260CC},
    {46, u8"冷水海洋", 0x1F3FB0},
    {47, u8"深海暖水", 0x1E56B4},
    {48, u8"深海温水", 0x1D52AC},
    {49, u8"深海冷水", 0x1A38A0},
    {50, u8"深海冻洋", 0x5E86C8},
    {51, u8"季节性森林", 0x4A8B3A},
    {52, u8"雨林", 0x2E8B2E},
    {53, u8"灌木丛", 0xA8B85A},
    {127, u8"虚空", 0x202020},
    {129, u8"向日葵平原", 0x9BD34A},
    {131, u8"裸岩山峰", 0x9C9C9C},
    {132, u8"繁花森林", 0x3E9B3E},
    {140, u8"冰刺之地", 0xD0E8F0},
    {155, u8"高大白桦森林", 0x6FB86F},
    {163, u8"破碎的热带草原", 0xA8A03E},
    {165, u8"风蚀恶地", 0xE88A38},
    {168, u8"竹林", 0x3FA840},
    {169, u8"竹林丘陵", 0x3FA840},
    {170, u8"灵魂沙峡谷", 0x6E4A32},
    {171, u8"绯红森林", 0xC8303C},
    {172, u8"诡异森林", 0x2E9686},
    {173, u8"玄武岩三角洲", 0x4A4A52},
    {174, u8"溶洞", 0x8C6C50},
    {175, u8"繁茂洞穴", 0x5E9650},
    {177, u8"草甸", 0xA8CC6C},
    {178, u8"树林", 0x7CA0A8},
    {179, u8"积雪坡", 0xE8F0F0},
    {180, u8"尖峭山峰", 0xF0F4F8},
    {181, u8"冰封山峰", 0xD8E8F8},
    {182, u8"裸岩山峰", 0x9C9C84},
    {183, u8"深暗之域", 0x1A2C3C},
    {184, u8"红树林沼泽", 0x4E8A50},
    {185, u8"樱花树林", 0xF0B8CC},
    {186, u8"苍白之园", 0x9C9C8C},
};

constexpr Named Structures[] = {
    {1, u8"沙漠神殿", 0xFFB74D},      {2, u8"丛林神庙", 0x66BB6A},    {3, u8"沼泽小屋", 0x8D6E63},
    {4, u8"雪屋", 0x4FC3F7},          {5, u8"村庄", 0xFFD54F},        {6, u8"海底废墟", 0x4DD0E1},
    {7, u8"沉船", 0x8D6E63},          {8, u8"海底神殿", 0x00ACC1},    {9, u8"林地府邸", 0xA1887F},
    {10, u8"掠夺者前哨站", 0xE57373}, {11, u8"废弃传送门", 0x7E57C2}, {12, u8"下界传送门遗迹", 0xAB47BC},
    {13, u8"远古城市", 0x5C6BC0},     {14, u8"埋藏的宝藏", 0xFFA726}, {15, u8"废弃矿井", 0xA1887F},
    {16, u8"沙漠水井", 0xFFCA28},     {17, u8"紫晶洞", 0xBA68C8},     {18, u8"下界要塞", 0xFF7043},
    {19, u8"堡垒遗迹", 0x8D6E63},     {20, u8"末地城", 0xFFF176},     {21, u8"末地折跃门", 0xB388FF},
    {22, u8"末地岛屿", 0xDCE775},     {23, u8"古迹废墟", 0xBCAAA4},   {24, u8"试炼密室", 0xEC407A},
    {1000, u8"要塞", 0x26A69A},
};

// Base ids whose variant (id + 128) takes their name with a suffix.
constexpr int LastVariantBase = 39;
constexpr int VariantOffset = 128;
constexpr QRgb UnknownBiomeColor = 0x9AAF8B;
constexpr QRgb UnknownStructureColor = 0x5A677D;

template <size_t N> const Named* find(const Named (&table)[N], int id)
{
    const Named* end = table + N;
    const Named* found = std::lower_bound(table, end, id, [](const Named& row, int key) { return row.id < key; });
    return (found != end && found->id == id) ? found : nullptr;
}

// A listed biome, or the variant's base biome for ids 128 to 167.
const Named* biomeRow(int id, bool* variant)
{
    *variant = false;
    if (const Named* row = find(Biomes, id))
        return row;
    if (id - VariantOffset >= 0 && id - VariantOffset <= LastVariantBase) {
        *variant = true;
        return find(Biomes, id - VariantOffset);
    }
    return nullptr;
}

struct Cataloged
{
    int type;
    bool dense;
};

constexpr Cataloged OverworldCatalogue[] = {
    {5, false},    {1, false},  {2, false},  {3, false},  {4, false}, {8, false}, {9, false},
    {10, false},   {13, false}, {23, false}, {24, false}, {7, false}, {6, false}, {11, false},
    {1000, false}, {15, true},  {14, true},  {17, true},  {16, true},
};
constexpr Cataloged NetherCatalogue[] = {{18, false}, {19, false}, {12, false}};
constexpr Cataloged EndCatalogue[] = {{20, false}, {21, true}, {22, true}};

template <size_t N> QList<CatalogueEntry> catalogue(const Cataloged (&rows)[N])
{
    QList<CatalogueEntry> entries;
    for (const Cataloged& row : rows)
        entries.append(CatalogueEntry{row.type, structureName(row.type), row.dense});
    return entries;
}

} // namespace

QList<VersionEntry> versions()
{
    // Every label from "25.1" up, and "1.21" itself, selects the newest rules.
    static const struct
    {
        const char* label;
        int mc;
    } rows[] = {{"26.4", 28},   {"26.3", 28},   {"26.2", 28},   {"26.1", 28},   {"25.4", 28},   {"25.3", 28},
                {"25.2", 28},   {"25.1", 28},   {"1.21.4", 28}, {"1.21.3", 27}, {"1.21.1", 26}, {"1.21", 28},
                {"1.20.6", 25}, {"1.20", 25},   {"1.19.4", 24}, {"1.19", 24},   {"1.18.2", 22}, {"1.17.1", 21},
                {"1.16.5", 20}, {"1.15.2", 18}, {"1.14.4", 17}, {"1.13.2", 16}, {"1.12.2", 15}};
    QList<VersionEntry> entries;
    for (const auto& row : rows)
        entries.append(VersionEntry{QString::fromLatin1(row.label), row.mc});
    return entries;
}

QString versionNote(int mc)
{
    return mc >= 28 ? QStringLiteral("26.x / 1.21.4 使用最新群系与结构生成规则") : QString();
}

QString approximationNote(int mc, int dim)
{
    // The nether's own biomes came with 1.16 (id 20); before, it is one biome.
    constexpr int FirstNetherBiomes = 20;
    const int rules = worldgen::rulesFor(mc);
    if (dim != 0 && dim != -1)
        return QStringLiteral("末地外围的群系为近似");
    if (rules >= worldgen::FirstDataRules)
        return QStringLiteral("少数未公开的噪声细节为推定，个别地点的群系可能与游戏不同");
    if (dim == 0 || rules >= FirstNetherBiomes)
        return QStringLiteral("1.18 之前的版本，生物群系为近似");
    return QString();
}

QString dimensionName(int dim)
{
    if (dim == 0)
        return QStringLiteral("主世界");
    if (dim == -1)
        return QStringLiteral("下界");
    return QStringLiteral("末地");
}

int sampleY(int dim)
{
    return worldgen::sampleHeight(dim);
}

QString biomeName(int id)
{
    bool variant = false;
    const Named* row = biomeRow(id, &variant);
    if (!row)
        return QStringLiteral("群系 #%1").arg(id);
    const QString name = QString::fromUtf8(row->name);
    return variant ? name + QStringLiteral("（变种）") : name;
}

QColor biomeColor(int id)
{
    bool variant = false;
    const Named* row = biomeRow(id, &variant);
    return QColor(row ? row->color : UnknownBiomeColor);
}

QString structureName(int type)
{
    const Named* row = find(Structures, type);
    return row ? QString::fromUtf8(row->name) : QStringLiteral("结构 #%1").arg(type);
}

QColor structureColor(int type)
{
    const Named* row = find(Structures, type);
    return QColor(row ? row->color : UnknownStructureColor);
}

QList<CatalogueEntry> structureCatalogue(int dim)
{
    if (dim == 0)
        return catalogue(OverworldCatalogue);
    if (dim == -1)
        return catalogue(NetherCatalogue);
    return catalogue(EndCatalogue);
}

QList<int> structureTypes(int dim)
{
    if (dim == 0)
        return {5, 1, 2, 3, 4, 8, 9, 10, 13, 23, 24, 7, 6, 11};
    if (dim == -1)
        return {18, 19, 12};
    return {20};
}

} // namespace SeedMap
