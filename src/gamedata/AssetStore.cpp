#include "gamedata/AssetStore.h"

#include "gamedata/BoundedImage.h"
#include "gamedata/DataFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace {

// Scaled icons by short name and size, placeholders included, for the whole run.
QHash<QString, QPixmap>& iconCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

QString afterLastColon(const QString& id)
{
    return id.mid(id.lastIndexOf(QLatin1Char(':')) + 1);
}

QString withoutHash(const QString& tag)
{
    return tag.startsWith(QLatin1Char('#')) ? tag.mid(1) : tag;
}

QString spaced(QString text)
{
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QHash<QString, QString> stringMembers(const QJsonValue& value)
{
    QHash<QString, QString> out;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

Recipe recipeFrom(const QJsonObject& o)
{
    Recipe recipe;
    recipe.type = o.value(QLatin1String("t")).toString();
    recipe.width = o.value(QLatin1String("w")).toInt(3);
    recipe.height = o.value(QLatin1String("h")).toInt(3);
    const QJsonArray grid = o.value(QLatin1String("g")).toArray();
    for (int i = 0; i < int(recipe.grid.size()) && i < grid.size(); ++i)
        recipe.grid[size_t(i)] = grid.at(i).toString();
    recipe.result = o.value(QLatin1String("r")).toString();
    recipe.count = qMax(1, o.value(QLatin1String("c")).toInt(1));
    recipe.time = o.value(QLatin1String("time")).toInt(0);
    recipe.xp = o.value(QLatin1String("xp")).toDouble(0);
    recipe.note = o.value(QLatin1String("note")).toString();
    return recipe;
}

const QHash<QString, QString>& builtinTagLabels()
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("planks"), QStringLiteral("木板")},
        {QStringLiteral("logs"), QStringLiteral("原木")},
        {QStringLiteral("logs_that_burn"), QStringLiteral("可燃原木")},
        {QStringLiteral("wooden_slabs"), QStringLiteral("木台阶")},
        {QStringLiteral("wooden_stairs"), QStringLiteral("木楼梯")},
        {QStringLiteral("wool"), QStringLiteral("羊毛")},
        {QStringLiteral("stone"), QStringLiteral("石头")},
        {QStringLiteral("stone_bricks"), QStringLiteral("石砖")},
        {QStringLiteral("coals"), QStringLiteral("煤炭")},
        {QStringLiteral("sand"), QStringLiteral("沙子")},
        {QStringLiteral("flowers"), QStringLiteral("花")},
        {QStringLiteral("saplings"), QStringLiteral("树苗")},
        {QStringLiteral("leaves"), QStringLiteral("树叶")},
        {QStringLiteral("fishes"), QStringLiteral("鱼")},
        {QStringLiteral("boats"), QStringLiteral("船")},
        {QStringLiteral("music_discs"), QStringLiteral("音乐唱片")},
        {QStringLiteral("trimmable_armor"), QStringLiteral("可纹饰盔甲")},
        {QStringLiteral("swords"), QStringLiteral("剑")},
        {QStringLiteral("pickaxes"), QStringLiteral("镐")},
        {QStringLiteral("axes"), QStringLiteral("斧")},
        {QStringLiteral("shovels"), QStringLiteral("锹")},
        {QStringLiteral("hoes"), QStringLiteral("锄")},
        {QStringLiteral("tools"), QStringLiteral("工具")},
    };
    return labels;
}

QPixmap placeholderIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.drawRect(QRect(0, 0, size - 1, size - 1));
    return pixmap;
}

} // namespace

AssetStore* AssetStore::instance()
{
    static AssetStore store;
    return &store;
}

void AssetStore::reset()
{
    *this = AssetStore();
    iconCache().clear();
}

bool AssetStore::loadPack(const QString& name, int slot)
{
    QFile file(dataFilePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (slot == MainPack)
            error = QStringLiteral("缺少 %1").arg(name);
        return false;
    }
    const QByteArray bytes = file.readAll();
    QStringList entryNames;
    QHash<QString, PackEntry> entryIndex;
    if (!readAssetPackIndex(bytes, &entryNames, &entryIndex)) {
        if (slot == MainPack)
            error = QStringLiteral("%1 格式不正确").arg(name);
        return false;
    }
    packNames[slot] = entryNames;
    packIndex[slot] = entryIndex;
    packBytes[slot] = bytes;
    return true;
}

void AssetStore::load()
{
    if (loaded)
        return;
    loaded = true;
    loadPack(QStringLiteral("mcassets.pak"), MainPack);
    loadPack(QStringLiteral("textures.pak"), TexturePack);

    QFile file(dataFilePath(QStringLiteral("recipes.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("缺少 data/recipes.json");
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("recipes.json 解析失败：") + parseError.errorString();
        return;
    }
    const QJsonObject root = document.object();
    version = root.value(QLatin1String("version")).toString();
    names = stringMembers(root.value(QLatin1String("names")));
    tagNames = stringMembers(root.value(QLatin1String("tagNames")));
    icons = stringMembers(root.value(QLatin1String("icons")));
    const QJsonObject tags = root.value(QLatin1String("tagItems")).toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        QStringList members;
        for (const QJsonValue& member : it.value().toArray())
            members.append(member.toString());
        tagMembers.insert(it.key(), members);
    }
    for (const QJsonValue& element : root.value(QLatin1String("recipes")).toArray()) {
        Recipe recipe = recipeFrom(element.toObject());
        if (!recipe.result.isEmpty())
            recipes.append(recipe);
    }

    for (const QString& skin : builtinSkinNames()) {
        if (packIndex[MainPack].contains(QStringLiteral("skin/wide/") + skin) ||
            packIndex[MainPack].contains(QStringLiteral("skin/slim/") + skin))
            skins.append(skin);
    }
    for (int i = 0; i < recipes.size(); ++i)
        recipesByResult[recipes[i].result].append(i);

    craftable = recipesByResult.keys();
    auto sortKey = [this](const QString& id) { return names.contains(id) ? names.value(id) : id; };
    std::sort(craftable.begin(), craftable.end(),
              [&](const QString& a, const QString& b) { return sortKey(a) < sortKey(b); });
    ready = true;
}

QImage AssetStore::decodeEntry(int slot, const QString& entry) const
{
    const auto it = packIndex[slot].constFind(entry);
    if (it == packIndex[slot].constEnd())
        return QImage();
    // A view of the kept container: the entry's bytes are not copied.
    return decodeBoundedPng(QByteArray::fromRawData(packBytes[slot].constData() + it->offset, int(it->size)));
}

QImage AssetStore::image(const QString& entry)
{
    const auto cached = imageCache.constFind(entry);
    if (cached != imageCache.constEnd())
        return *cached;
    QImage decoded = decodeEntry(MainPack, entry);
    if (decoded.isNull())
        decoded = decodeEntry(TexturePack, entry);
    if (!decoded.isNull())
        imageCache.insert(entry, decoded);
    return decoded;
}

QImage AssetStore::skinImage(const QString& model, const QString& name)
{
    const QImage own = image(QStringLiteral("skin/") + model + QLatin1Char('/') + name);
    return own.isNull() ? image(QStringLiteral("skin/wide/") + name) : own;
}

QString AssetStore::iconSubject(const QString& id) const
{
    if (id.startsWith(QLatin1Char('#'))) {
        const QStringList members = tagMembers.value(id.mid(1));
        if (!members.isEmpty())
            return members.first();
    }
    return id;
}

QImage AssetStore::iconImage(const QString& id, int size)
{
    const QString shortName = afterLastColon(iconSubject(id));
    QStringList entries;
    const QString redirect = icons.value(shortName);
    if (!redirect.isEmpty())
        entries << redirect;
    const QString block = QStringLiteral("block/") + shortName;
    entries << QStringLiteral("item/") + shortName << block << block + QStringLiteral("_side")
            << block + QStringLiteral("_front") << block + QStringLiteral("_top");
    for (const QString& entry : entries) {
        const QImage picture = image(entry);
        if (!picture.isNull())
            return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    return QImage();
}

QPixmap AssetStore::icon(const QString& id, int size)
{
    const QString key = afterLastColon(iconSubject(id)) + QLatin1Char('@') + QString::number(size);
    const auto cached = iconCache().constFind(key);
    if (cached != iconCache().constEnd())
        return *cached;
    const QImage picture = iconImage(id, size);
    const QPixmap pixmap = picture.isNull() ? placeholderIcon(size) : QPixmap::fromImage(picture);
    iconCache().insert(key, pixmap);
    return pixmap;
}

QStringList AssetStore::tagItems(const QString& tag) const
{
    return tagMembers.value(withoutHash(tag));
}

QVector<int> AssetStore::recipesFor(const QString& id) const
{
    return recipesByResult.value(id);
}

QString AssetStore::tagLabel(const QString& tag, int* count) const
{
    const QString key = withoutHash(tag);
    if (count)
        *count = tagMembers.value(key).size();
    const QString shortName = afterLastColon(key);
    const QString spacedName = spaced(shortName);
    const QString label = tagNames.value(key);
    if (!label.isEmpty() && label != shortName && label != spacedName)
        return label;
    return builtinTagLabels().value(shortName, spacedName);
}

QString AssetStore::displayName(const QString& id) const
{
    if (id.startsWith(QLatin1Char('#'))) {
        const QString key = id.mid(1);
        const QString shortName = afterLastColon(key);
        const QString label = tagNames.value(key);
        if (!label.isEmpty() && label != shortName)
            return QStringLiteral("任意") + label;
        return QStringLiteral("任意 ") + spaced(shortName);
    }
    const QString name = names.value(id);
    return name.isEmpty() ? spaced(afterLastColon(id)) : name;
}

QColor dyeColor(const QString& dye)
{
    static const QHash<QString, QRgb> colours = {
        {QStringLiteral("white"), 0xFFF9FFFE},      {QStringLiteral("orange"), 0xFFF9801D},
        {QStringLiteral("magenta"), 0xFFC74EBD},    {QStringLiteral("light_blue"), 0xFF3AB3DA},
        {QStringLiteral("yellow"), 0xFFFED83D},     {QStringLiteral("lime"), 0xFF80C71F},
        {QStringLiteral("pink"), 0xFFF38BAA},       {QStringLiteral("gray"), 0xFF474F52},
        {QStringLiteral("light_gray"), 0xFF9D9D97}, {QStringLiteral("cyan"), 0xFF169C9C},
        {QStringLiteral("purple"), 0xFF8932B8},     {QStringLiteral("blue"), 0xFF3C44AA},
        {QStringLiteral("brown"), 0xFF835432},      {QStringLiteral("green"), 0xFF5E7C16},
        {QStringLiteral("red"), 0xFFB02E26},        {QStringLiteral("black"), 0xFF1D1D21},
    };
    return QColor(colours.value(dye, 0xFFA06540));
}

const QStringList& builtinSkinNames()
{
    static const QStringList skins = {QStringLiteral("steve"), QStringLiteral("alex"),  QStringLiteral("ari"),
                                      QStringLiteral("efe"),   QStringLiteral("kai"),   QStringLiteral("makena"),
                                      QStringLiteral("noor"),  QStringLiteral("sunny"), QStringLiteral("zuri")};
    return skins;
}
