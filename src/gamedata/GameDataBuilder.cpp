/*
 * Reads the textures, recipes, tags, structure templates and language of an installed Minecraft
 * version and writes them as the files the tools load. run() picks the wanted jar entries with
 * targetOf(), gathers their bytes in a Harvest, converts recipes, tags and names to one JSON file,
 * and writes everything to a staging folder inside the output folder. Only then does it swap the
 * new files in. The marker file ties this together: it is deleted before the swap and written
 * after it, and hasGameData() trusts nothing else.
 */
#include "gamedata/GameDataBuilder.h"

#include "app/GzipReader.h"
#include "gamedata/AssetPack.h"
#include "gamedata/BoundedImage.h"
#include "gamedata/ClientJar.h"
#include "gamedata/DataFolder.h"
#include "gamedata/GameDataSource.h"
#include "gamedata/RecipeConversion.h"
#include "gamedata/StructureTemplates.h"
#include "versions/GameDirLayout.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Written to the marker and compared by hasGameData(). Raising it makes existing data count as
// absent, so it has to change with the layout of the written files.
constexpr int kFormat = 1;
// 8 MiB for one jar entry or the language file, and 64 MiB for the asset index. They bound how
// much a single read can bring into memory.
constexpr qint64 kEntryLimit = qint64(8) << 20;
constexpr qint64 kAssetIndexLimit = qint64(64) << 20;

const char kMarker[] = "gamedata.json";

// The part of path between prefix and suffix when that part is a safe name
// (without "/" unless nested is allowed); else empty. Names taken from the jar
// become pack entry names and file paths.
QString between(const QString& path, const QString& prefix, const QString& suffix, bool nested)
{
    // The length test turns down an empty middle part and a prefix that overlaps the suffix, which
    // would make the length for mid() zero or negative. With the item prefix, ".../item/apple.png"
    // gives "apple".
    if (!path.startsWith(prefix) || !path.endsWith(suffix) || path.size() <= prefix.size() + suffix.size())
        return QString();
    const QString middle = path.mid(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (!isSafeDataName(middle) || (!nested && middle.contains(QLatin1Char('/'))))
        return QString();
    return middle;
}

// The same with the singular folder of 1.21 or the plural one before it.
QString betweenEither(const QString& path, const QString& singular, const QString& plural, const QString& suffix)
{
    // An empty first result covers both a different folder and a refused name. The second try can
    // then only succeed for a path in the plural folder.
    const QString name = between(path, singular, suffix, true);
    return name.isEmpty() ? between(path, plural, suffix, true) : name;
}

// Unpacks in chunks until the reader reports the end. On false, out may hold the part read so far,
// so the caller must drop it.
bool gunzipBounded(const QByteArray& bytes, QByteArray* out)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    // The reader is given the limit because the packed size says little about the unpacked one.
    GzipReader reader(&source, kMaxTemplateBytes, QStringLiteral("template"));
    out->clear();
    char chunk[65536];
    for (;;) {
        const qint64 got = reader.read(chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        out->append(chunk, int(got));
    }
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // Template names can contain folders, so the parent may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only in commit(). A short write or
    // failed commit therefore leaves a former file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QStringLiteral("无法写入 %1：%2").arg(path, file.errorString());
    return false;
}

// Removes a file, link or folder of the previous build; true when nothing is left.
bool removeExisting(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is not followed: the link itself is removed below and the folder it
    // points to keeps its contents.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    // A broken link does not "exist" for QFileInfo, so it is tested separately. Without that test
    // the later rename would meet it.
    return !(info.exists() || info.isSymLink()) || QFile::remove(path);
}

QHash<QString, QString> languageNames(const QByteArray& json)
{
    QHash<QString, QString> names;
    // Broken JSON gives an empty object and so no names.
    const QJsonObject lang = QJsonDocument::fromJson(json).object();
    // Items first, then blocks for what has no item name.
    for (const QLatin1String kind : {QLatin1String("item.minecraft."), QLatin1String("block.minecraft.")}) {
        for (auto it = lang.begin(); it != lang.end(); ++it) {
            const QString key = it.key();
            if (!key.startsWith(kind))
                continue;
            const QString name = key.mid(kind.size());
            // Keys with a further dot belong to variants or descriptions, not to the item itself,
            // and would make false ids.
            if (name.isEmpty() || name.contains(QLatin1Char('.')) || !it.value().isString())
                continue;
            const QString id = QStringLiteral("minecraft:") + name;
            // The first entry wins, which gives item names priority: "item.minecraft.x" sets
            // "minecraft:x", and "block.minecraft.x" then changes nothing.
            if (!names.contains(id))
                names.insert(id, it.value().toString());
        }
    }
    return names;
}

// A missing file, one over the limit and an empty one all give empty bytes, so callers cannot tell
// them apart. The size is checked before anything is read.
QByteArray readBounded(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return QByteArray();
    return file.readAll();
}

// The Chinese language file that the version's asset index lists, when its
// bytes match the SHA-1 the index gives; empty otherwise.
QByteArray chineseLanguage(const QString& gameDir, const QString& indexId)
{
    if (indexId.isEmpty())
        return QByteArray();
    const GameDirLayout layout(gameDir);
    const QJsonObject index = QJsonDocument::fromJson(readBounded(layout.assetIndexPath(indexId), kAssetIndexLimit))
                                  .object()
                                  .value(QLatin1String("objects"))
                                  .toObject();
    const QString hash =
        index.value(QLatin1String("minecraft/lang/zh_cn.json")).toObject().value(QLatin1String("hash")).toString();
    // The hash becomes part of a file path, so its shape is checked before that path is built. A
    // missing index or entry gives an empty string and stops here as well.
    static const QRegularExpression sha1(QStringLiteral("^[0-9a-f]{40}$"));
    if (!sha1.match(hash).hasMatch())
        return QByteArray();
    const QByteArray bytes = readBounded(layout.assetObjectPath(hash), kEntryLimit);
    // toHex() gives lower-case digits, the same form the pattern above asks for. On a mismatch the
    // caller falls back to English.
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() != hash.toLatin1())
        return QByteArray();
    return bytes;
}

// What the jar gives, sorted by name where the order would otherwise follow the jar.
struct Harvest
{
    AssetPackEntries items;
    AssetPackEntries blocks;
    AssetPackEntries skins;
    // A second entry with the same name replaces the first, for example when a jar has both the
    // singular and the plural folder.
    QMap<QString, QByteArray> recipes;   // file name → JSON
    QMap<QString, QByteArray> tags;      // tag key → JSON
    QMap<QString, QByteArray> templates; // template path → uncompressed NBT
    QByteArray english;
};

// Where one jar entry goes: its kind and the name it takes there.
struct Target
{
    enum Kind { None, Item, Block, Skin, Recipe, Tag, Template, English } kind = None;
    QString name;
};

// Sorts a jar path by its folder, and an entry that fits no rule gives None. For example,
// "data/minecraft/recipes/stick.json" becomes Recipe "stick", and
// "data/minecraft/tags/items/planks.json" becomes Tag "minecraft:planks".
Target targetOf(const QString& path)
{
    static const QString textures = QStringLiteral("assets/minecraft/textures/");
    static const QString data = QStringLiteral("data/minecraft/");
    const QString png = QStringLiteral(".png");
    const QString json = QStringLiteral(".json");
    QString name;
    if (!(name = between(path, textures + QStringLiteral("item/"), png, false)).isEmpty())
        return {Target::Item, QStringLiteral("item/") + name};
    // The name stays bare, unlike that of items and skins, because one of the two packs needs it
    // so. run() adds "block/" for the other.
    if (!(name = between(path, textures + QStringLiteral("block/"), png, false)).isEmpty())
        return {Target::Block, name};
    for (const QString& model : {QStringLiteral("wide"), QStringLiteral("slim")}) {
        if (!(name = between(path, textures + QStringLiteral("entity/player/") + model + '/', png, false)).isEmpty())
            return {Target::Skin, QStringLiteral("skin/") + model + '/' + name};
    }
    // Jars before the player folder keep the two classic skins beside the other entities.
    if (path == textures + QStringLiteral("entity/steve.png"))
        return {Target::Skin, QStringLiteral("skin/wide/steve")};
    if (path == textures + QStringLiteral("entity/alex.png"))
        return {Target::Skin, QStringLiteral("skin/slim/alex")};
    if (!(name = betweenEither(path, data + QStringLiteral("recipe/"), data + QStringLiteral("recipes/"), json))
             .isEmpty())
        return {Target::Recipe, name};
    if (!(name = betweenEither(path, data + QStringLiteral("tags/item/"), data + QStringLiteral("tags/items/"), json))
             .isEmpty())
        return {Target::Tag, QStringLiteral("minecraft:") + name};
    if (!(name =
              betweenEither(path, data + QStringLiteral("structure/"), data + QStringLiteral("structures/"), QString()))
             .isEmpty()) {
        // Only the templates that the structure types name are taken. The suffix above is empty,
        // so the name keeps its file extension and structureTemplatePath() has to give the same
        // one.
        for (int type : structureTemplateTypes()) {
            if (structureTemplatePath(type) == name)
                return {Target::Template, name};
        }
    }
    if (path == QLatin1String("assets/minecraft/lang/en_us.json"))
        return {Target::English, QString()};
    return {};
}

} // namespace

GameDataBuilder::GameDataBuilder(const QString& gameDir, const QString& versionId, const QString& outputDir)
    : m_gameDir(gameDir), m_versionId(versionId), m_outputDir(outputDir)
{
}

// Works in three stages: read the jar, convert in memory, then write and swap. Existing data in
// the output folder is not touched before the swap, so a stop or an error up to there leaves it
// usable.
GameDataBuildResult GameDataBuilder::run()
{
    GameDataBuildResult result;
    // Fills in the reason and returns a copy of the result. ok is set only at the very end, and
    // sourceVersion stays filled in once it is known.
    auto fail = [&result](const QString& text) {
        result.error = text;
        return result;
    };
    const GameDataSource source = gameDataSourceOf(m_gameDir, m_versionId);
    if (!source.isValid())
        return fail(QStringLiteral("版本 %1 缺少客户端 jar").arg(m_versionId));
    // The id of the jar that is read, which the written files record in place of the requested
    // version id.
    result.sourceVersion = source.jarId;
    ClientJar jar;
    QString error;
    if (!jar.open(source.jarPath, &error))
        return fail(error);

    QVector<QPair<QString, Target>> wanted;
    // The wanted entries are listed before any is read, so that the total for the progress is
    // known from the first report.
    for (const QString& path : jar.names()) {
        const Target target = targetOf(path);
        if (target.kind != Target::None)
            wanted.append({path, target});
    }

    Harvest harvest;
    // Two steps follow the entries: the conversion and the final swap. With 1000 entries the total
    // is 1002, and the reports are 0, 64 and so on up to 960, then 1001 and 1002.
    const int total = wanted.size() + 2;
    for (int i = 0; i < wanted.size(); ++i) {
        // Checked before each entry, so a stop waits for one read at most during this stage.
        if (stopped())
            return fail(QStringLiteral("已停止"));
        if (m_progress && (i % 64 == 0))
            m_progress(i, total);
        const Target& target = wanted[i].second;
        QByteArray bytes;
        // A damaged or oversized entry is skipped: the rest still makes usable data.
        if (!jar.read(wanted[i].first, kEntryLimit, &bytes))
            continue;
        switch (target.kind) {
        case Target::Item:
        case Target::Block:
        case Target::Skin:
            // This continue leaves the switch and goes on with the next entry, so a picture that
            // fails the check reaches no pack.
            if (!isBoundedPng(bytes))
                continue;
            (target.kind == Target::Item    ? harvest.items
             : target.kind == Target::Block ? harvest.blocks
                                            : harvest.skins)
                .append({target.name, bytes});
            break;
        case Target::Recipe:
            harvest.recipes.insert(target.name, bytes);
            break;
        case Target::Tag:
            harvest.tags.insert(target.name, bytes);
            break;
        case Target::Template: {
            QByteArray plain;
            // The templates are stored uncompressed. One that cannot be unpacked is left out and
            // the build goes on.
            if (gunzipBounded(bytes, &plain))
                harvest.templates.insert(target.name, plain);
            break;
        }
        case Target::English:
            harvest.english = bytes;
            break;
        case Target::None:
            break;
        }
    }
    // Blocks and recipes are the minimum. Missing items, skins, tags, templates or language do not
    // fail the build.
    if (harvest.blocks.isEmpty() || harvest.recipes.isEmpty())
        return fail(QStringLiteral("%1 中没有可用的方块贴图或配方").arg(source.jarPath));

    // recipes.json
    QJsonArray recipes;
    // The map runs in name order, so the same jar gives the recipes in the same order each time. A
    // recipe that converts to an empty record is dropped.
    for (const QByteArray& json : harvest.recipes) {
        const QJsonObject record = convertRecipe(QJsonDocument::fromJson(json).object());
        if (!record.isEmpty())
            recipes.append(record);
    }
    // All tags are collected before flattening, because a tag can refer to another one.
    QHash<QString, QStringList> rawTags;
    for (auto it = harvest.tags.constBegin(); it != harvest.tags.constEnd(); ++it)
        rawTags.insert(it.key(), tagValues(QJsonDocument::fromJson(it.value()).object()));
    QJsonObject tagItems;
    const QHash<QString, QStringList> flatTags = flattenTags(rawTags);
    // The hash has no fixed order, but QJsonObject sorts its keys, so the order does not reach the
    // file.
    for (auto it = flatTags.constBegin(); it != flatTags.constEnd(); ++it)
        tagItems.insert(it.key(), QJsonArray::fromStringList(it.value()));
    const QByteArray chinese = chineseLanguage(m_gameDir, source.assetIndexId);
    // One language is used as a whole: English fills in only when the Chinese file is absent or
    // fails its check, not for single missing names.
    const QHash<QString, QString> names = languageNames(chinese.isEmpty() ? harvest.english : chinese);
    QJsonObject nameObject;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        nameObject.insert(it.key(), it.value());
    const QJsonObject recipeFile{{QStringLiteral("version"), source.jarId},
                                 {QStringLiteral("names"), nameObject},
                                 {QStringLiteral("tagItems"), tagItems},
                                 {QStringLiteral("recipes"), recipes}};
    if (m_progress)
        m_progress(total - 1, total);

    // The packs: icons and skins in the main one, the bare block textures in the second.
    AssetPackEntries main = harvest.items;
    AssetPackEntries bare;
    for (const auto& block : harvest.blocks) {
        // Each block texture goes into both packs under different names: "stone" is "block/stone"
        // in the main pack and "stone" in the bare one.
        main.append({QStringLiteral("block/") + block.first, block.second});
        bare.append(block);
    }
    main += harvest.skins;

    if (stopped())
        return fail(QStringLiteral("已停止"));
    if (!QDir().mkpath(m_outputDir))
        return fail(QStringLiteral("无法创建 %1").arg(m_outputDir));
    // Inside the output folder, so the renames later stay on one file system. The folder and
    // whatever is left in it are deleted when run() returns, on failure too.
    QTemporaryDir staging(m_outputDir + QStringLiteral("/.staging-XXXXXX"));
    if (!staging.isValid())
        return fail(QStringLiteral("无法在 %1 中创建临时文件夹").arg(m_outputDir));
    // Has to be the folder that gameDataNames() lists, since the swap looks for the staged files
    // under those names.
    const QString templates = staging.filePath(structureTemplateFolder());
    // The chain ends at the first failure, so error keeps the text of that step. The template
    // folder is made even when no template was found, because the swap moves it in any case.
    bool written = writeAssetPack(staging.filePath(QStringLiteral("mcassets.pak")), main, &error) &&
                   writeAssetPack(staging.filePath(QStringLiteral("textures.pak")), bare, &error) &&
                   writeFile(staging.filePath(QStringLiteral("recipes.json")),
                             QJsonDocument(recipeFile).toJson(QJsonDocument::Compact), &error) &&
                   QDir().mkpath(templates);
    for (auto it = harvest.templates.constBegin(); written && it != harvest.templates.constEnd(); ++it)
        written = writeFile(templates + QLatin1Char('/') + it.key(), it.value(), &error);
    if (!written)
        return fail(error);
    // The last point at which a stop counts. The swap then runs through, so a stop request cannot
    // leave it half done.
    if (stopped())
        return fail(QStringLiteral("已停止"));

    // The swap: without the marker an interrupted swap reads as no data and is built again.
    QDir output(m_outputDir);
    // Has to come before any data file is replaced. If the marker cannot be removed, the build
    // ends with the old files still complete.
    if (output.exists(QLatin1String(kMarker)) && !output.remove(QLatin1String(kMarker)))
        return fail(QStringLiteral("无法替换 %1").arg(output.filePath(QLatin1String(kMarker))));
    // The marker is passed over because the staging folder has none. It is written afterwards,
    // straight into the output folder.
    for (const QString& name : gameDataNames()) {
        if (name == QLatin1String(kMarker))
            continue;
        const QString target = output.filePath(name);
        // The old entry goes first, since QDir::rename() does not replace an existing one. A
        // failure here leaves the folder without a marker, and so without data for hasGameData().
        if (!removeExisting(target) || !QDir().rename(staging.filePath(name), target))
            return fail(QStringLiteral("无法替换 %1").arg(target));
    }

    // Counts what was written: recipes that converted, not recipe files found, and tags after
    // flattening.
    result.counts = {harvest.items.size(), harvest.blocks.size(), harvest.skins.size(),
                     recipes.size(),       flatTags.size(),       harvest.templates.size()};
    const QFileInfo jarInfo(source.jarPath);
    // Only "format" is read back by hasGameData(); the other fields describe the source jar and
    // the contents. The size is stored as a double because JSON numbers have no 64-bit integer
    // type in QJsonValue's basic form.
    const QJsonObject marker{{QStringLiteral("format"), kFormat},
                             {QStringLiteral("version"), source.jarId},
                             {QStringLiteral("jarSize"), double(jarInfo.size())},
                             {QStringLiteral("jarTime"), jarInfo.lastModified().toUTC().toString(Qt::ISODate)},
                             {QStringLiteral("items"), result.counts.items},
                             {QStringLiteral("blocks"), result.counts.blocks},
                             {QStringLiteral("skins"), result.counts.skins},
                             {QStringLiteral("recipes"), result.counts.recipes},
                             {QStringLiteral("tags"), result.counts.tags},
                             {QStringLiteral("templates"), result.counts.templates}};
    // The commit of this file is what makes the new data count as present, so it has to stay the
    // last write.
    if (!writeFile(output.filePath(QLatin1String(kMarker)), QJsonDocument(marker).toJson(), &error))
        return fail(error);
    if (m_progress)
        m_progress(total, total);
    result.ok = true;
    return result;
}

bool hasGameData(const QString& dir)
{
    // Opens only the marker, at most 1 MiB, and does not look at the data files. A missing or
    // broken marker gives an empty object, whose format reads as 0 and does not match.
    const QJsonObject marker =
        QJsonDocument::fromJson(readBounded(dir + QLatin1Char('/') + QLatin1String(kMarker), 1 << 20)).object();
    return marker.value(QLatin1String("format")).toInt() == kFormat;
}

QStringList gameDataNames()
{
    // The swap moves each of these names except the marker, so a file added here also has to be
    // written to the staging folder, or the rename fails and the build with it.
    return {QStringLiteral("mcassets.pak"), QStringLiteral("textures.pak"), QStringLiteral("recipes.json"),
            QStringLiteral("structures"), QLatin1String(kMarker)};
}
