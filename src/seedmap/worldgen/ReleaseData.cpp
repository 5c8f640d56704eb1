#include "seedmap/worldgen/ReleaseData.h"

#include "seedmap/worldgen/ClimateIndex.h"
#include "seedmap/worldgen/DataLayout.h"
#include "seedmap/worldgen/GeneratorOutput.h"
#include "seedmap/worldgen/NoiseRouter.h"
#include "seedmap/worldgen/ReferenceGraph.h"
#include "seedmap/worldgen/StructureBiomes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <functional>

namespace worldgen {

namespace {

const QLatin1String kNamespace("minecraft:");

// Reads one folder's output into a ReleaseData, stopping at the first fault.
class Reader
{
public:
    Reader(const QString& folder, const DataLayout& layout, ReleaseData* data)
        : m_folder(folder), m_layout(layout), m_data(data)
    {
    }

    bool run();
    QString error() const { return m_error; }

private:
    using Take = std::function<bool(const QString& id, const QString& file, const QJsonValue& doc)>;

    bool fail(const QString& file, const QString& text);
    bool missing(const QString& file, const QString& field) { return fail(file, QStringLiteral("缺少字段 ") + field); }
    bool wrongType(const QString& file, const QString& field, const QString& expected);
    enum class Kind { Number, Text, Array, Object };
    // Whether value is present and of kind; false with the reason otherwise.
    bool expect(const QString& file, const QString& field, const QJsonValue& value, Kind kind);

    bool readDocument(const QString& file, QJsonValue* doc);
    bool readTable(const QString& folder, const Take& take);
    bool readParameterList(const QString& file, QVector<BiomeParameters>* list);
    bool readRange(const QString& file, const QString& field, const QJsonValue& value, ParameterRange* range);
    bool readTables();
    bool checkReferences();
    bool compileRouters();

    bool takeNoise(const QString& id, const QString& file, const QJsonValue& doc);
    bool takeDensityFunction(const QString& id, const QString& file, const QJsonValue& doc);
    bool takeNoiseSettings(const QString& id, const QString& file, const QJsonValue& doc);
    bool takeStructureSet(const QString& id, const QString& file, const QJsonValue& doc);
    bool takeStructure(const QString& id, const QString& file, const QJsonValue& doc);
    bool takeBiomeTag(const QString& id, const QString& file, const QJsonValue& doc);

    QString m_folder;
    const DataLayout& m_layout;
    ReleaseData* m_data;
    QString m_error;
    QHash<QString, QString> m_files; // resource id → its file, for messages about references
    QHash<QString, QStringList> m_functionEdges;
    QHash<QString, QStringList> m_noiseRefs;
    QHash<QString, QStringList> m_tagEdges;
    QHash<QString, QStringList> m_optionalTags;
    QHash<QString, QStringList> m_structureRefs;
    QHash<QString, QString> m_structureTags;
};

// Whether the string under key of an object of that type names a noise: the
// "noise" of the noise samplers and the "argument" of the shift functions.
bool namesNoise(const QString& key, const QString& type)
{
    static const QStringList shifts{QStringLiteral("minecraft:shift"), QStringLiteral("minecraft:shift_a"),
                                    QStringLiteral("minecraft:shift_b")};
    return key == QLatin1String("noise") || (key == QLatin1String("argument") && shifts.contains(type));
}

// The names a density function's JSON refers to: noises (see namesNoise) and,
// for every other namespaced string but "type", density functions. Plain
// strings are enumerations ("type_1", "offset").
void collectReferences(const QJsonValue& value, QStringList* functions, QStringList* noises)
{
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collectReferences(item, functions, noises);
        return;
    }
    const QJsonObject object = value.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString text = it.value().toString();
        if (!it.value().isString()) {
            collectReferences(it.value(), functions, noises);
        } else if (it.key() != QLatin1String("type") && text.contains(QLatin1Char(':'))) {
            (namesNoise(it.key(), type) ? noises : functions)->append(text);
        }
    }
}

} // namespace

bool Reader::fail(const QString& file, const QString& text)
{
    m_error = file + QStringLiteral("：") + text;
    return false;
}

bool Reader::wrongType(const QString& file, const QString& field, const QString& expected)
{
    return fail(file, QStringLiteral("字段 %1 的类型不对（应为%2）").arg(field, expected));
}

bool Reader::expect(const QString& file, const QString& field, const QJsonValue& value, Kind kind)
{
    if (value.isUndefined())
        return missing(file, field);
    switch (kind) {
    case Kind::Number:
        return value.isDouble() || wrongType(file, field, QStringLiteral("数值"));
    case Kind::Text:
        return value.isString() || wrongType(file, field, QStringLiteral("文本"));
    case Kind::Array:
        return value.isArray() || wrongType(file, field, QStringLiteral("数组"));
    case Kind::Object:
        return value.isObject() || wrongType(file, field, QStringLiteral("对象"));
    }
    return false;
}

bool Reader::readDocument(const QString& file, QJsonValue* doc)
{
    const QString path = m_folder + QLatin1Char('/') + file;
    if (!QFileInfo(path).isFile())
        return fail(file, QStringLiteral("文件不存在"));
    return readOutputJson(path, file, OutputLimits().fileBytes, doc, &m_error);
}

bool Reader::readTable(const QString& folder, const Take& take)
{
    const QString path = m_folder + QLatin1Char('/') + folder;
    if (!QFileInfo(path).isDir())
        return fail(folder, QStringLiteral("文件夹不存在"));
    QStringList files;
    QDirIterator it(path, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(path).relativeFilePath(it.next());
    // Sorted, so that the first fault named is the same on every machine.
    std::sort(files.begin(), files.end());
    for (const QString& relative : files) {
        const QString file = folder + QLatin1Char('/') + relative;
        const QString id = kNamespace + relative.chopped(5);
        QJsonValue doc;
        if (!readDocument(file, &doc) || !take(id, file, doc))
            return false;
        m_files.insert(folder + QLatin1Char('|') + id, file);
    }
    return true;
}

bool Reader::readRange(const QString& file, const QString& field, const QJsonValue& value, ParameterRange* range)
{
    if (value.isUndefined())
        return missing(file, field);
    if (value.isDouble()) {
        range->min = range->max = value.toDouble();
        return true;
    }
    const QJsonArray pair = value.toArray();
    if (!value.isArray() || pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
        return wrongType(file, field, QStringLiteral("数值或 [最小, 最大]"));
    range->min = pair.at(0).toDouble();
    range->max = pair.at(1).toDouble();
    if (range->min > range->max)
        return fail(file, QStringLiteral("字段 %1 的最小值大于最大值").arg(field));
    return true;
}

bool Reader::readParameterList(const QString& file, QVector<BiomeParameters>* list)
{
    QJsonValue doc;
    if (!readDocument(file, &doc))
        return false;
    QJsonValue biomes = doc.toObject().value(QLatin1String("biomes"));
    QString field = QStringLiteral("biomes");
    if (m_layout.listsInDimension) {
        biomes = doc.toObject()
                     .value(QLatin1String("generator"))
                     .toObject()
                     .value(QLatin1String("biome_source"))
                     .toObject()
                     .value(QLatin1String("biomes"));
        field = QStringLiteral("generator.biome_source.biomes");
    }
    if (!expect(file, field, biomes, Kind::Array))
        return false;
    const QJsonArray entries = biomes.toArray();
    list->reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QString at = field + QStringLiteral("[%1]").arg(i);
        const QJsonObject entry = entries.at(i).toObject();
        BiomeParameters point;
        const QJsonValue biome = entry.value(QLatin1String("biome"));
        if (!expect(file, at + QStringLiteral(".biome"), biome, Kind::Text))
            return false;
        point.biome = biome.toString();
        const QJsonValue parameters = entry.value(QLatin1String("parameters"));
        if (!expect(file, at + QStringLiteral(".parameters"), parameters, Kind::Object))
            return false;
        const QJsonObject p = parameters.toObject();
        const QString prefix = at + QStringLiteral(".parameters.");
        const QPair<const char*, ParameterRange*> ranges[] = {
            {"temperature", &point.temperature}, {"humidity", &point.humidity},
            {"continentalness", &point.continentalness}, {"erosion", &point.erosion},
            {"depth", &point.depth},             {"weirdness", &point.weirdness}};
        for (const auto& range : ranges) {
            const QString name = QLatin1String(range.first);
            if (!readRange(file, prefix + name, p.value(name), range.second))
                return false;
        }
        const QJsonValue offset = p.value(QLatin1String("offset"));
        if (!expect(file, prefix + QStringLiteral("offset"), offset, Kind::Number))
            return false;
        point.offset = offset.toDouble();
        list->append(point);
    }
    return true;
}

bool Reader::takeNoise(const QString& id, const QString& file, const QJsonValue& doc)
{
    if (!doc.isObject())
        return wrongType(file, QStringLiteral("（整个文件）"), QStringLiteral("对象"));
    const QJsonObject noise = doc.toObject();
    const QJsonValue octave = noise.value(QLatin1String("firstOctave"));
    if (!expect(file, QStringLiteral("firstOctave"), octave, Kind::Number))
        return false;
    const QJsonValue amplitudes = noise.value(QLatin1String("amplitudes"));
    if (amplitudes.isUndefined())
        return missing(file, QStringLiteral("amplitudes"));
    const QJsonArray list = amplitudes.toArray();
    const bool numbers = std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isDouble(); });
    if (!amplitudes.isArray() || list.isEmpty() || !numbers)
        return wrongType(file, QStringLiteral("amplitudes"), QStringLiteral("数值数组"));
    m_data->noises.insert(id, noise);
    return true;
}

bool Reader::takeDensityFunction(const QString& id, const QString& file, const QJsonValue& doc)
{
    // A constant function is a bare number.
    if (!doc.isObject() && !doc.isDouble())
        return wrongType(file, QStringLiteral("（整个文件）"), QStringLiteral("对象或数值"));
    if (doc.isObject()) {
        const QJsonValue type = doc.toObject().value(QLatin1String("type"));
        if (!expect(file, QStringLiteral("type"), type, Kind::Text))
            return false;
    }
    QStringList functions;
    QStringList noises;
    collectReferences(doc, &functions, &noises);
    m_functionEdges.insert(id, functions);
    m_noiseRefs.insert(id, noises);
    m_data->densityFunctions.insert(id, doc);
    return true;
}

bool Reader::takeNoiseSettings(const QString& id, const QString& file, const QJsonValue& doc)
{
    const QJsonValue router = doc.toObject().value(QLatin1String("noise_router"));
    if (!expect(file, QStringLiteral("noise_router"), router, Kind::Object))
        return false;
    QStringList functions;
    QStringList noises;
    collectReferences(router, &functions, &noises);
    m_functionEdges.insert(QStringLiteral("settings|") + id, functions);
    m_noiseRefs.insert(QStringLiteral("settings|") + id, noises);
    m_data->noiseSettings.insert(id, doc.toObject());
    return true;
}

bool Reader::takeStructureSet(const QString& id, const QString& file, const QJsonValue& doc)
{
    const QJsonObject set = doc.toObject();
    const QJsonValue structures = set.value(QLatin1String("structures"));
    if (!expect(file, QStringLiteral("structures"), structures, Kind::Array))
        return false;
    QStringList names;
    const QJsonArray entries = structures.toArray();
    for (int i = 0; i < entries.size(); ++i) {
        const QString field = QStringLiteral("structures[%1].structure").arg(i);
        const QJsonValue name = entries.at(i).toObject().value(QLatin1String("structure"));
        if (!expect(file, field, name, Kind::Text))
            return false;
        names << name.toString();
    }
    const QJsonValue placement = set.value(QLatin1String("placement"));
    if (!expect(file, QStringLiteral("placement"), placement, Kind::Object))
        return false;
    if (!placement.toObject().value(QLatin1String("type")).isString())
        return missing(file, QStringLiteral("placement.type"));
    m_structureRefs.insert(id, names);
    m_data->structureSets.insert(id, set);
    return true;
}

bool Reader::takeStructure(const QString& id, const QString& file, const QJsonValue& doc)
{
    const QJsonObject structure = doc.toObject();
    const QJsonValue type = structure.value(QLatin1String("type"));
    if (!expect(file, QStringLiteral("type"), type, Kind::Text))
        return false;
    const QJsonValue biomes = structure.value(QLatin1String("biomes"));
    if (biomes.isUndefined())
        return missing(file, QStringLiteral("biomes"));
    if (biomes.isString() && biomes.toString().startsWith(QLatin1Char('#')))
        m_structureTags.insert(id, biomes.toString().mid(1));
    else if (!biomes.isString() && !biomes.isArray())
        return wrongType(file, QStringLiteral("biomes"), QStringLiteral("文本或数组"));
    m_data->structures.insert(id, structure);
    return true;
}

bool Reader::takeBiomeTag(const QString& id, const QString& file, const QJsonValue& doc)
{
    const QJsonValue values = doc.toObject().value(QLatin1String("values"));
    if (!expect(file, QStringLiteral("values"), values, Kind::Array))
        return false;
    QStringList list;
    QStringList nested;
    QStringList optional;
    const QJsonArray entries = values.toArray();
    for (int i = 0; i < entries.size(); ++i) {
        // An entry is a name, or {"id": name, "required": false} for one that may be absent.
        const QJsonValue entry = entries.at(i);
        const QJsonValue name = entry.isObject() ? entry.toObject().value(QLatin1String("id")) : entry;
        if (!name.isString())
            return wrongType(file, QStringLiteral("values[%1]").arg(i), QStringLiteral("文本或 {\"id\": …}"));
        const QString text = name.toString();
        list << text;
        if (!text.startsWith(QLatin1Char('#')))
            continue;
        const bool required = !entry.isObject() || entry.toObject().value(QLatin1String("required")).toBool(true);
        (required ? nested : optional) << text.mid(1);
    }
    m_tagEdges.insert(id, nested + optional);
    m_optionalTags.insert(id, optional);
    m_data->biomeTags.insert(id, list);
    return true;
}

bool Reader::readTables()
{
    using namespace std::placeholders;
    return readTable(m_layout.noises, std::bind(&Reader::takeNoise, this, _1, _2, _3))
           && readTable(m_layout.densityFunctions, std::bind(&Reader::takeDensityFunction, this, _1, _2, _3))
           && readTable(m_layout.noiseSettings, std::bind(&Reader::takeNoiseSettings, this, _1, _2, _3))
           && readTable(m_layout.structureSets, std::bind(&Reader::takeStructureSet, this, _1, _2, _3))
           && readTable(m_layout.structures, std::bind(&Reader::takeStructure, this, _1, _2, _3))
           && readTable(m_layout.biomeTags, std::bind(&Reader::takeBiomeTag, this, _1, _2, _3));
}

bool Reader::checkReferences()
{
    // The file of a density function, or of the noise settings whose router holds the reference.
    auto functionFile = [this](const QString& owner) {
        return owner.startsWith(QLatin1String("settings|"))
                   ? m_files.value(m_layout.noiseSettings + QLatin1Char('|') + owner.mid(9))
                   : m_files.value(m_layout.densityFunctions + QLatin1Char('|') + owner);
    };
    QStringList owners = m_functionEdges.keys();
    std::sort(owners.begin(), owners.end());
    for (const QString& owner : owners) {
        for (const QString& target : m_functionEdges.value(owner)) {
            if (!m_data->densityFunctions.contains(target))
                return fail(functionFile(owner), QStringLiteral("引用了不存在的密度函数 ") + target);
        }
        for (const QString& noise : m_noiseRefs.value(owner)) {
            if (!m_data->noises.contains(noise))
                return fail(functionFile(owner), QStringLiteral("引用了不存在的噪声 ") + noise);
        }
    }
    const QStringList functionCycle = findCycle(m_functionEdges);
    if (!functionCycle.isEmpty())
        return fail(functionFile(functionCycle.first()),
                    QStringLiteral("密度函数引用成环（%1）").arg(functionCycle.join(QStringLiteral(" → "))));

    QStringList sets = m_structureRefs.keys();
    std::sort(sets.begin(), sets.end());
    for (const QString& set : sets) {
        for (const QString& structure : m_structureRefs.value(set)) {
            if (!m_data->structures.contains(structure))
                return fail(m_files.value(m_layout.structureSets + QLatin1Char('|') + set),
                            QStringLiteral("引用了不存在的结构 ") + structure);
        }
    }
    QStringList structures = m_structureTags.keys();
    std::sort(structures.begin(), structures.end());
    for (const QString& structure : structures) {
        const QString tag = m_structureTags.value(structure);
        if (!m_data->biomeTags.contains(tag))
            return fail(m_files.value(m_layout.structures + QLatin1Char('|') + structure),
                        QStringLiteral("引用了不存在的群系标签 #") + tag);
    }
    QStringList tags = m_tagEdges.keys();
    std::sort(tags.begin(), tags.end());
    for (const QString& tag : tags) {
        for (const QString& nested : m_tagEdges.value(tag)) {
            if (!m_data->biomeTags.contains(nested) && !m_optionalTags.value(tag).contains(nested))
                return fail(m_files.value(m_layout.biomeTags + QLatin1Char('|') + tag),
                            QStringLiteral("引用了不存在的群系标签 #") + nested);
        }
    }
    const QStringList tagCycle = findCycle(m_tagEdges);
    if (!tagCycle.isEmpty())
        return fail(m_files.value(m_layout.biomeTags + QLatin1Char('|') + tagCycle.first()),
                    QStringLiteral("群系标签引用成环（%1）").arg(tagCycle.join(QStringLiteral(" → "))));
    return true;
}

bool Reader::run()
{
    m_data->layout = m_layout.name;
    if (!readParameterList(m_layout.overworldList, &m_data->overworldBiomes) ||
        !readParameterList(m_layout.netherList, &m_data->netherBiomes))
        return false;
    m_data->overworldIndex = std::make_shared<ClimateIndex>(m_data->overworldBiomes);
    m_data->netherIndex = std::make_shared<ClimateIndex>(m_data->netherBiomes);
    if (!readTables() || !checkReferences() || !compileRouters())
        return false;
    m_data->structureBiomes = std::make_shared<StructureBiomes>(StructureBiomes::fromData(*m_data));
    return true;
}

bool Reader::compileRouters()
{
    DensitySources sources;
    sources.functions = &m_data->densityFunctions;
    sources.noises = &m_data->noises;
    const struct
    {
        const char* name;
        std::shared_ptr<const NoiseRouter> ReleaseData::*router;
    } dimensions[] = {{"overworld", &ReleaseData::overworldRouter}, {"nether", &ReleaseData::netherRouter}};
    for (const auto& d : dimensions) {
        const QString name = QLatin1String(d.name);
        const QJsonObject settings = m_data->noiseSettings.value(kNamespace + name);
        if (!NoiseRouter::hasEntries(settings))
            continue;
        auto router = std::make_shared<NoiseRouter>();
        QString reason;
        if (!NoiseRouter::compile(settings, sources, router.get(), &reason))
            return fail(m_layout.noiseSettings + QLatin1Char('/') + name + QStringLiteral(".json"), reason);
        m_data->*d.router = std::move(router);
    }
    return true;
}

ReleaseDataPtr loadData(const QString& given, QString* error)
{
    // Absolute, so that files found below it are named relative to it.
    const QString folder = QFileInfo(given).absoluteFilePath();
    QString reason;
    const DataLayout* layout = layoutOf(folder);
    if (!layout) {
        reason = QStringLiteral("%1：不是游戏数据生成器的输出（没有群系参数表）").arg(QDir::toNativeSeparators(folder));
    } else {
        auto data = std::make_shared<ReleaseData>();
        Reader reader(folder, *layout, data.get());
        if (reader.run())
            return data;
        reason = reader.error();
    }
    if (error)
        *error = reason;
    return nullptr;
}

} // namespace worldgen
