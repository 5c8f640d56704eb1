#include "GameDataFixtures.h"

#include "ArchiveBuilder.h"
#include "NbtWriter.h"
#include "SkinFixtures.h"

#include "gamedata/GameData.h"
#include "versions/VersionManager.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

QByteArray pngOf(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

namespace {

// A 16 × 16 silhouette in greys from a mask ('#' filled): its edge dark, its inside light, or
// only the edge for an overlay.
QByteArray greySilhouette(const char* const* rows, bool edgeOnly)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    auto filled = [rows](int x, int y) { return x >= 0 && y >= 0 && x < 16 && y < 16 && rows[y][x] == '#'; };
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!filled(x, y))
                continue;
            const bool edge = !filled(x - 1, y) || !filled(x + 1, y) || !filled(x, y - 1) || !filled(x, y + 1);
            if (edge)
                image.setPixelColor(x, y, QColor(0x58, 0x58, 0x58));
            else if (!edgeOnly)
                image.setPixelColor(x, y, QColor(0xC8, 0xC8, 0xC8));
        }
    }
    return pngOf(image);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeBytes(path, bytes);
}

QByteArray json(const char* text)
{
    return QByteArray(text);
}

QString recipeFolder(JarLayout layout)
{
    return layout == JarLayout::Singular ? "data/minecraft/recipe/" : "data/minecraft/recipes/";
}

// One recipe of each form, in the singular (1.21) or the plural (1.20) layout.
AssetPackEntries recipeEntries(JarLayout layout)
{
    const bool modern = layout == JarLayout::Singular;
    const QString folder = recipeFolder(layout);
    AssetPackEntries entries;
    entries.append(
        {folder + "crafting_table.json", modern ? json(R"({"type":"minecraft:crafting_shaped","pattern":["##","##"],
                                      "key":{"#":"#minecraft:planks"},"result":{"id":"minecraft:crafting_table","count":1}})")
                                                : json(R"({"type":"minecraft:crafting_shaped","pattern":["##","##"],
                                      "key":{"#":{"tag":"minecraft:planks"}},"result":{"item":"minecraft:crafting_table"}})")});
    entries.append({folder + "bread.json", modern ? json(R"({"type":"minecraft:crafting_shaped","pattern":["###"],
                                      "key":{"#":"minecraft:wheat"},"result":{"id":"minecraft:bread","count":1}})")
                                                  : json(R"({"type":"minecraft:crafting_shaped","pattern":["###"],
                                      "key":{"#":{"item":"minecraft:wheat"}},"result":{"item":"minecraft:bread"}})")});
    entries.append({folder + "piston.json",
                    modern ? json(R"({"type":"minecraft:crafting_shaped","pattern":["TTT","#X#","#R#"],
                                      "key":{"T":"#minecraft:planks","#":"minecraft:cobblestone",
                                      "X":"minecraft:iron_ingot","R":"minecraft:redstone"},
                                      "result":{"id":"minecraft:piston","count":1}})")
                           : json(R"({"type":"minecraft:crafting_shaped","pattern":["TTT","#X#","#R#"],
                                      "key":{"T":{"tag":"minecraft:planks"},"#":{"item":"minecraft:cobblestone"},
                                      "X":{"item":"minecraft:iron_ingot"},"R":{"item":"minecraft:redstone"}},
                                      "result":{"item":"minecraft:piston"}})")});
    entries.append({folder + "mushroom_stew.json",
                    modern ? json(R"({"type":"minecraft:crafting_shapeless","ingredients":["minecraft:bowl",
                                      ["minecraft:brown_mushroom","minecraft:red_mushroom"],"minecraft:red_mushroom"],
                                      "result":{"id":"minecraft:mushroom_stew","count":1}})")
                           : json(R"({"type":"minecraft:crafting_shapeless","ingredients":[{"item":"minecraft:bowl"},
                                      [{"item":"minecraft:brown_mushroom"},{"item":"minecraft:red_mushroom"}],
                                      {"item":"minecraft:red_mushroom"}],"result":{"item":"minecraft:mushroom_stew"}})")});
    entries.append({folder + "stone.json",
                    modern ? json(R"({"type":"minecraft:smelting","ingredient":"minecraft:cobblestone",
                                      "result":{"id":"minecraft:stone"},"experience":0.1,"cookingtime":200})")
                           : json(R"({"type":"minecraft:smelting","ingredient":{"item":"minecraft:cobblestone"},
                                      "result":"minecraft:stone","experience":0.1,"cookingtime":200})")});
    entries.append({folder + "stone_slab_from_stonecutting.json",
                    modern ? json(R"({"type":"minecraft:stonecutting","ingredient":"minecraft:stone",
                                      "result":{"id":"minecraft:stone_slab","count":2}})")
                           : json(R"({"type":"minecraft:stonecutting","ingredient":{"item":"minecraft:stone"},
                                      "result":"minecraft:stone_slab","count":2})")});
    entries.append({folder + "netherite_sword_smithing.json", modern ? json(R"({"type":"minecraft:smithing_transform",
                                      "template":"minecraft:netherite_upgrade_smithing_template",
                                      "base":"minecraft:diamond_sword","addition":"#minecraft:netherite_tool_materials",
                                      "result":{"id":"minecraft:netherite_sword","count":1}})")
                                                                     : json(R"({"type":"minecraft:smithing_transform",
                                      "template":{"item":"minecraft:netherite_upgrade_smithing_template"},
                                      "base":{"item":"minecraft:diamond_sword"},
                                      "addition":{"tag":"minecraft:netherite_tool_materials"},
                                      "result":{"item":"minecraft:netherite_sword"}})")});
    // Two the tools do not show: a special recipe and a trim without a result.
    entries.append({folder + "book_cloning.json", json(R"({"type":"minecraft:crafting_special_bookcloning"})")});
    entries.append(
        {folder + "coast_armor_trim.json",
         json(R"({"type":"minecraft:smithing_trim","template":"minecraft:coast_armor_trim_smithing_template"})")});
    return entries;
}

AssetPackEntries tagEntries(JarLayout layout)
{
    const QString folder = layout == JarLayout::Singular ? "data/minecraft/tags/item/" : "data/minecraft/tags/items/";
    return {
        {folder + "planks.json", json(R"({"values":["minecraft:oak_planks","minecraft:birch_planks"]})")},
        {folder + "oak_logs.json", json(R"({"values":["minecraft:oak_log","minecraft:oak_wood"]})")},
        {folder + "logs.json",
         json(
             R"({"values":["#minecraft:oak_logs",{"id":"minecraft:birch_log","required":false},"minecraft:oak_log"]})")},
        {folder + "loop_a.json", json(R"({"values":["#minecraft:loop_b","minecraft:apple"]})")},
        {folder + "loop_b.json", json(R"({"values":["#minecraft:loop_a","minecraft:bread"]})")},
    };
}

QByteArray englishNames()
{
    return json(R"({"item.minecraft.apple":"Apple","item.minecraft.bread":"Bread","block.minecraft.stone":"Stone",
                    "block.minecraft.crafting_table":"Crafting Table","item.minecraft.crafting_table":"Workbench item",
                    "item.minecraft.potion.effect.water":"Water Bottle","menu.singleplayer":"Singleplayer"})");
}

} // namespace

QByteArray paintedTexture(const QColor& colour, int height)
{
    QImage image(16, height, QImage::Format_ARGB32);
    image.fill(colour);
    for (int i = 0; i < 16; ++i) {
        image.setPixelColor(i, i % height, colour.lighter(150));
        image.setPixelColor(15 - i, i % height, colour.lighter(150));
    }
    return pngOf(image);
}

AssetPackEntries leatherArmourTextures()
{
    static const char* const helmet[16] = {
        "................", "................", "................", "....########....", "...##########...",
        "..############..", "..############..", "..############..", "..###......###..", "..##........##..",
        "..##........##..", "................", "................", "................", "................",
        "................"};
    static const char* const chestplate[16] = {
        "................", "..####....####..", ".##############.", ".##############.", ".##############.",
        ".###.######.###.", ".###.######.###.", ".###.######.###.", ".....######.....", ".....######.....",
        ".....######.....", ".....######.....", ".....######.....", "................", "................",
        "................"};
    static const char* const leggings[16] = {
        "................", "................", "...##########...", "...##########...", "...##########...",
        "...####..####...", "...###....###...", "...###....###...", "...###....###...", "...###....###...",
        "...###....###...", "...###....###...", "...###....###...", "................", "................",
        "................"};
    static const char* const boots[16] = {
        "................", "................", "................", "................", "................",
        "................", "..####....####..", "..####....####..", "..####....####..", "..####....####..",
        "..####....####..", ".#####....#####.", ".#####....#####.", "................", "................",
        "................"};
    const QPair<const char*, const char* const*> pieces[] = {
        {"leather_helmet", helmet}, {"leather_chestplate", chestplate},
        {"leather_leggings", leggings}, {"leather_boots", boots}};
    AssetPackEntries entries;
    for (const auto& piece : pieces) {
        const QString name = QString::fromLatin1(piece.first);
        entries.append({name, greySilhouette(piece.second, false)});
        entries.append({name + QStringLiteral("_overlay"), greySilhouette(piece.second, true)});
    }
    return entries;
}

QByteArray recipeBrowserJson()
{
    return json(R"({
  "version": "1.20.4",
  "names": {
    "minecraft:piston": "活塞", "minecraft:sticky_piston": "粘性活塞", "minecraft:iron_ingot": "铁锭",
    "minecraft:iron_block": "铁块", "minecraft:raw_iron": "粗铁", "minecraft:cobblestone": "圆石",
    "minecraft:redstone": "红石粉", "minecraft:slime_ball": "黏液球", "minecraft:crafting_table": "工作台",
    "minecraft:oak_planks": "橡木木板", "minecraft:birch_planks": "白桦木板", "minecraft:oak_log": "橡木原木",
    "minecraft:stone": "石头", "minecraft:dried_kelp": "干海带", "minecraft:dried_kelp_block": "干海带块",
    "minecraft:kelp": "海带", "minecraft:arrow": "箭", "minecraft:flint": "燧石", "minecraft:stick": "木棍",
    "minecraft:feather": "羽毛", "minecraft:book": "书", "minecraft:paper": "纸", "minecraft:leather": "皮革",
    "minecraft:netherite_sword": "下界合金剑", "minecraft:diamond_sword": "钻石剑",
    "minecraft:netherite_ingot": "下界合金锭",
    "minecraft:netherite_upgrade_smithing_template": "下界合金升级锻造模板",
    "minecraft:diamond_chestplate": "钻石胸甲",
    "minecraft:coast_armor_trim_smithing_template": "海岸盔甲纹饰锻造模板",
    "minecraft:firework_rocket": "烟花火箭", "minecraft:decorated_pot": "饰纹陶罐", "minecraft:brick": "红砖"
  },
  "tagItems": {
    "minecraft:planks": ["minecraft:oak_planks", "minecraft:birch_planks"],
    "minecraft:logs": ["minecraft:oak_log"],
    "minecraft:trimmable_armor": ["minecraft:diamond_chestplate", "minecraft:iron_chestplate"],
    "minecraft:trim_materials": ["minecraft:iron_ingot", "minecraft:redstone", "minecraft:netherite_ingot"]
  },
  "recipes": [
    {"t": "shaped", "w": 3, "h": 3, "r": "minecraft:piston",
     "g": ["#minecraft:planks", "#minecraft:planks", "#minecraft:planks", "minecraft:cobblestone",
           "minecraft:iron_ingot", "minecraft:cobblestone", "minecraft:cobblestone", "minecraft:redstone",
           "minecraft:cobblestone"]},
    {"t": "shaped", "w": 1, "h": 2, "r": "minecraft:sticky_piston",
     "g": ["minecraft:slime_ball", "", "", "minecraft:piston"]},
    {"t": "shapeless", "r": "minecraft:iron_ingot", "c": 9, "g": ["minecraft:iron_block"]},
    {"t": "smelting", "r": "minecraft:iron_ingot", "g": ["minecraft:raw_iron"], "time": 200, "xp": 0.7},
    {"t": "blasting", "r": "minecraft:iron_ingot", "g": ["minecraft:raw_iron"], "time": 100, "xp": 0.7},
    {"t": "shapeless", "r": "minecraft:dried_kelp", "c": 9, "g": ["minecraft:dried_kelp_block"]},
    {"t": "smoking", "r": "minecraft:dried_kelp", "g": ["minecraft:kelp"], "time": 100, "xp": 0.1},
    {"t": "shaped", "w": 2, "h": 2, "r": "minecraft:crafting_table",
     "g": ["#minecraft:planks", "#minecraft:planks", "", "#minecraft:planks", "#minecraft:planks"]},
    {"t": "shaped", "w": 1, "h": 3, "r": "minecraft:arrow", "c": 4,
     "g": ["minecraft:flint", "", "", "minecraft:stick", "", "", "minecraft:feather"]},
    {"t": "shapeless", "r": "minecraft:book",
     "g": ["minecraft:paper", "minecraft:paper", "minecraft:paper", "minecraft:leather"]},
    {"t": "shapeless", "r": "minecraft:oak_planks", "c": 4, "g": ["#minecraft:logs"]},
    {"t": "smelting", "r": "minecraft:stone", "g": ["minecraft:cobblestone"], "time": 200, "xp": 0.1},
    {"t": "smithing_transform", "r": "minecraft:netherite_sword",
     "g": ["minecraft:netherite_upgrade_smithing_template", "minecraft:diamond_sword", "minecraft:netherite_ingot"]},
    {"t": "smithing_trim", "r": "minecraft:diamond_chestplate",
     "g": ["minecraft:coast_armor_trim_smithing_template", "#minecraft:trimmable_armor",
           "#minecraft:trim_materials"]},
    {"t": "special", "r": "minecraft:firework_rocket", "note": "纸 + 1～3 个火药，可加烟火之星"},
    {"t": "crafting_decorated_pot", "r": "minecraft:decorated_pot",
     "g": ["minecraft:brick", "minecraft:brick", "minecraft:brick", "minecraft:brick"]}
  ]
})");
}

AssetPackEntries recipeBrowserIcons()
{
    const QPair<const char*, QRgb> icons[] = {
        {"block/piston_side", 0x9C865E},  {"block/sticky_piston_side", 0x8FB36A},
        {"item/iron_ingot", 0xD8D8D8},    {"block/iron_block", 0xC8C8C8},
        {"item/raw_iron", 0xB8967A},      {"block/cobblestone", 0x7A7A7A},
        {"item/redstone", 0xC81E1E},      {"item/slime_ball", 0x7CC46A},
        {"block/crafting_table_front", 0xA8783C}, {"block/oak_planks", 0xB8945F},
        {"block/birch_planks", 0xD7C185}, {"block/oak_log", 0x6B5130},
        {"block/stone", 0x8A8A8A},        {"item/dried_kelp", 0x3F5A2A},
        {"block/dried_kelp_block_side", 0x2F3F22}, {"item/kelp", 0x5A8A32},
        {"item/arrow", 0xB0A48C},         {"item/flint", 0x3A3A3A},
        {"item/stick", 0x8A6A3A},         {"item/feather", 0xF0F0F0},
        {"item/book", 0x8A4A2A},          {"item/paper", 0xF4F4EC},
        {"item/leather", 0xA0522D},       {"item/netherite_sword", 0x4A4044},
        {"item/diamond_sword", 0x4AE0D0}, {"item/netherite_ingot", 0x3A3236},
        {"item/netherite_upgrade_smithing_template", 0x5A4A4E},
        {"item/diamond_chestplate", 0x5AE8D8}, {"item/iron_chestplate", 0xDADADA},
        {"item/coast_armor_trim_smithing_template", 0x4A6A8A},
        {"item/firework_rocket", 0xC84A4A}, {"item/decorated_pot", 0x9A5A3A},
        {"item/brick", 0xA4503A},
    };
    AssetPackEntries entries;
    for (const auto& icon : icons)
        entries.append({QString::fromLatin1(icon.first), paintedTexture(QColor(icon.second))});
    return entries;
}

AssetPackEntries presetSkinEntries()
{
    AssetPackEntries entries;
    for (int i = 0; i < skin::presets().size(); ++i)
        entries.append({QStringLiteral("skin/wide/") + skin::presets().at(i).key, pngOf(GeneratedPresets::skinAt(i))});
    return entries;
}

bool writeGameDataFolder(const QString& dir, const AssetPackEntries& entries, const QByteArray& recipesJson)
{
    return QDir().mkpath(dir) && writeAssetPack(dir + QStringLiteral("/mcassets.pak"), entries) &&
           writeBytes(dir + QStringLiteral("/recipes.json"), recipesJson) &&
           writeBytes(dir + QStringLiteral("/gamedata.json"), "{\"format\": 1}");
}

QByteArray iglooTemplate()
{
    // 5 × 3 × 7 with a snow floor: 35 blocks of palette entry 0.
    NbtWriter nbt;
    nbt.named(10, "").intList("size", {5, 3, 7}).compoundList("palette", 2);
    nbt.stringTag("Name", "minecraft:snow_block").end();
    nbt.stringTag("Name", "minecraft:air").end();
    nbt.compoundList("blocks", 35);
    for (int z = 0; z < 7; ++z) {
        for (int x = 0; x < 5; ++x)
            nbt.intList("pos", {x, 0, z}).intTag("state", 0).end();
    }
    nbt.intTag("DataVersion", 3955).end();
    return nbt.bytes();
}

AssetPackEntries gameJarEntries(JarLayout layout)
{
    AssetPackEntries entries;
    const QString textures = "assets/minecraft/textures/";
    if (layout == JarLayout::Legacy) {
        entries.append({textures + "blocks/stone.png", paintedTexture(Qt::gray)});
        entries.append({textures + "items/apple.png", paintedTexture(Qt::red)});
        entries.append({textures + "entity/steve.png", pngOf(GeneratedPresets::skinAt(0))});
        entries.append({"assets/minecraft/recipes/bread.json", json(R"({"type":"crafting_shaped"})")});
        return entries;
    }
    entries.append({textures + "item/apple.png", paintedTexture(Qt::red)});
    entries.append({textures + "item/bread.png", paintedTexture(QColor(0xC8, 0x96, 0x3C))});
    entries.append({textures + "block/stone.png", paintedTexture(Qt::gray)});
    entries.append({textures + "block/oak_planks.png", paintedTexture(QColor(0xB8, 0x94, 0x5F))});
    entries.append({textures + "block/grass_block_top.png", paintedTexture(Qt::green)});
    entries.append({textures + "block/crafting_table_front.png", paintedTexture(QColor(0xA8, 0x78, 0x3C))});
    entries.append({textures + "block/sea_lantern.png", paintedTexture(QColor(0xA8, 0xE0, 0xDA), 64)});
    entries.append({textures + "block/cobblestone.png", paintedTexture(QColor(0x7A, 0x7A, 0x7A))});
    entries.append({textures + "block/piston_side.png", paintedTexture(QColor(0x9C, 0x86, 0x5E))});
    entries.append({textures + "item/iron_ingot.png", paintedTexture(QColor(0xD8, 0xD8, 0xD8))});
    entries.append({textures + "item/redstone.png", paintedTexture(QColor(0xC8, 0x1E, 0x1E))});
    for (const auto& piece : leatherArmourTextures())
        entries.append({textures + "item/" + piece.first + ".png", piece.second});
    for (int i = 0; i < skin::presets().size(); ++i) {
        const QString model = skin::presets().at(i).key == QLatin1String("alex") ? "slim" : "wide";
        entries.append({textures + "entity/player/" + model + "/" + skin::presets().at(i).key + ".png",
                        pngOf(GeneratedPresets::skinAt(i))});
    }
    entries += recipeEntries(layout);
    entries += tagEntries(layout);
    const QString structures =
        layout == JarLayout::Singular ? "data/minecraft/structure/" : "data/minecraft/structures/";
    entries.append({structures + "igloo/bottom.nbt", gzipBytes(iglooTemplate())});
    entries.append({structures + "igloo/top.nbt", gzipBytes(iglooTemplate())}); // not one the tools show
    entries.append({"assets/minecraft/lang/en_us.json", englishNames()});
    return entries;
}

QByteArray gameJarBytes(JarLayout layout)
{
    ZipBuilder zip;
    for (const auto& entry : gameJarEntries(layout))
        zip.deflated(entry.first.toUtf8(), entry.second);
    return zip.bytes();
}

QByteArray chineseLanguageFile()
{
    return json(R"({"item.minecraft.apple":"苹果","item.minecraft.bread":"面包","block.minecraft.stone":"石头",
                    "block.minecraft.crafting_table":"工作台","block.minecraft.piston":"活塞",
                    "block.minecraft.cobblestone":"圆石","item.minecraft.iron_ingot":"铁锭",
                    "item.minecraft.redstone":"红石粉","block.minecraft.oak_planks":"橡木木板",
                    "item.minecraft.leather_helmet":"皮革帽子","menu.singleplayer":"单人游戏"})");
}

bool installFixtureVersion(const QString& gameDir, const QString& id, JarLayout layout, const QDateTime& released,
                           const QString& type)
{
    const QJsonObject version{{"id", id},
                              {"type", type},
                              {"releaseTime", released.toString(Qt::ISODate)},
                              {"mainClass", "net.minecraft.client.main.Main"},
                              {"assetIndex", QJsonObject{{"id", "fixture"}}}};
    const QString folder = gameDir + "/versions/" + id + "/" + id;
    return writeFile(folder + ".json", QJsonDocument(version).toJson()) &&
           writeFile(folder + ".jar", gameJarBytes(layout));
}

bool installLoaderVersion(const QString& gameDir, const QString& id, const QString& parent)
{
    const QJsonObject version{{"id", id},
                              {"inheritsFrom", parent},
                              {"type", "release"},
                              {"releaseTime", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                              {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"}};
    return writeFile(gameDir + "/versions/" + id + "/" + id + ".json", QJsonDocument(version).toJson());
}

bool installFixtureAssetIndex(const QString& gameDir, const QByteArray& claimedSha1)
{
    const QByteArray zh = chineseLanguageFile();
    const QByteArray hash = QCryptographicHash::hash(zh, QCryptographicHash::Sha1).toHex();
    const QByteArray listed = claimedSha1.isEmpty() ? hash : claimedSha1;
    const QJsonObject index{
        {"objects", QJsonObject{{"minecraft/lang/zh_cn.json",
                                 QJsonObject{{"hash", QString::fromLatin1(listed)}, {"size", zh.size()}}}}}};
    return writeFile(gameDir + "/assets/indexes/fixture.json", QJsonDocument(index).toJson()) &&
           writeFile(gameDir + "/assets/objects/" + listed.left(2) + "/" + listed, zh);
}

bool installAndBuildGameData(const QString& gameDir)
{
    const QDateTime released(QDate(2023, 12, 7), QTime(12, 0), Qt::UTC);
    if (!installFixtureVersion(gameDir, "1.20.4", JarLayout::Plural, released) || !installFixtureAssetIndex(gameDir))
        return false;
    QSignalSpy finished(GameData::instance(), &GameData::buildFinished);
    emit VersionManager::instance().installFinished(true, "1.20.4", QString());
    return finished.wait(60000) && finished.first().first().toBool();
}

VoxelScene sceneOf(int sizeX, int sizeY, int sizeZ, const QVector<VoxelBlock>& blocks)
{
    VoxelScene scene;
    scene.sizeX = sizeX;
    scene.sizeY = sizeY;
    scene.sizeZ = sizeZ;
    scene.originX = -16;
    scene.originY = -64;
    scene.originZ = 100;
    scene.blocks = blocks;
    return scene;
}
