#include "seedmap/worldgen/StructureKinds.h"

#include <QJsonArray>

#include <cmath>

namespace worldgen {

namespace {

// One kind's placement for a span of rules ids.
struct ConstantKind
{
    int firstRules;
    int lastRules;
    StructureConfig config;
};

constexpr auto L = Spread::Linear;
constexpr auto T = Spread::Triangular;
constexpr auto Default = FrequencyMethod::Default;

// The public numbers of 1.16.2–1.17.1 (spacing, separation, salt), used for
// every id before the data-driven ones: nothing public gives the older ones.
// Exports of those versions carry no spread type; the 1.18.2 data marks
// monuments, mansions and end cities triangular, and so do we. The fortress /
// bastion split of one nether cell follows the later data's 2 : 3.
// Rows: first and last rules id; kind, spacing, separation, salt, spread,
// frequency and its method, exclusion kind and chunks, locate offset x y z,
// dimension, weight, total weight and the weight before this kind's.
constexpr ConstantKind ConstantKinds[] = {
    {15, 21, {DesertPyramid, 32, 8, 14357617, L, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {15, 21, {JungleTemple, 32, 8, 14357619, L, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {15, 21, {SwampHut, 32, 8, 14357620, L, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {15, 21, {Igloo, 32, 8, 14357618, L, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {15, 21, {Village, 32, 8, 10387312, L, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {16, 21, {OceanRuin, 20, 8, 14357621, L, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {16, 21, {Shipwreck, 24, 4, 165745295, L, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {15, 21, {Monument, 32, 5, 10387313, T, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {15, 21, {Mansion, 80, 20, 10387319, T, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {17, 21, {Outpost, 32, 8, 165745296, L, 0.2, FrequencyMethod::LegacyType1, Village, 10, 0, 0, 0, Overworld, 1, 1}},
    {20, 21, {RuinedPortal, 40, 15, 34222645, L, 1.0, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {20, 21, {RuinedPortalNether, 25, 10, 34222645, L, 1.0, Default, 0, 0, 0, 0, 0, Nether, 1, 1}},
    {16, 21, {BuriedTreasure, 1, 0, 0, L, 0.01, FrequencyMethod::LegacyType2, 0, 0, 9, 0, 9, Overworld, 1, 1}},
    {15, 21, {Mineshaft, 1, 0, 0, L, 0.004, FrequencyMethod::LegacyType3, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {15, 18, {Fortress, 27, 4, 30084232, L, 1.0, Default, 0, 0, 0, 0, 0, Nether, 1, 1}},
    {20, 21, {Fortress, 27, 4, 30084232, L, 1.0, Default, 0, 0, 0, 0, 0, Nether, 2, 5}},
    {20, 21, {Bastion, 27, 4, 30084232, L, 1.0, Default, 0, 0, 0, 0, 0, Nether, 3, 5, 2}},
    {15, 21, {EndCity, 20, 11, 10387313, T, 1.0, Default, 0, 0, 0, 0, 0, End, 1, 1}},
    // Decorations placed per chunk in every version: the published chances;
    // the salts that seed each chunk's draw are our own.
    {15, NewestRules, {DesertWell, 1, 0, 30010, L, 1.0 / 1000, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {21, NewestRules, {Geode, 1, 0, 30020, L, 1.0 / 24, Default, 0, 0, 0, 0, 0, Overworld, 1, 1}},
    {15, NewestRules, {EndGateway, 1, 0, 30030, L, 1.0 / 700, Default, 0, 0, 0, 0, 0, End, 1, 1}},
    {15, NewestRules, {EndIsland, 1, 0, 30040, L, 1.0 / 14, Default, 0, 0, 0, 0, 0, End, 1, 1}},
};

// The structure set each kind is read from, and for a set that splits its cell
// between kinds the structure that stands for the kind.
struct SetName
{
    int type;
    const char* set;
    const char* structure;
};

constexpr SetName SetNames[] = {
    {DesertPyramid, "minecraft:desert_pyramids", nullptr},
    {JungleTemple, "minecraft:jungle_temples", nullptr},
    {SwampHut, "minecraft:swamp_huts", nullptr},
    {Igloo, "minecraft:igloos", nullptr},
    {Village, "minecraft:villages", nullptr},
    {OceanRuin, "minecraft:ocean_ruins", nullptr},
    {Shipwreck, "minecraft:shipwrecks", nullptr},
    {Monument, "minecraft:ocean_monuments", nullptr},
    {Mansion, "minecraft:woodland_mansions", nullptr},
    {Outpost, "minecraft:pillager_outposts", nullptr},
    {RuinedPortal, "minecraft:ruined_portals", nullptr},
    {RuinedPortalNether, "minecraft:ruined_portals", nullptr},
    {AncientCity, "minecraft:ancient_cities", nullptr},
    {BuriedTreasure, "minecraft:buried_treasures", nullptr},
    {Mineshaft, "minecraft:mineshafts", nullptr},
    {Fortress, "minecraft:nether_complexes", "minecraft:fortress"},
    {Bastion, "minecraft:nether_complexes", "minecraft:bastion_remnant"},
    {EndCity, "minecraft:end_cities", nullptr},
    {TrailRuins, "minecraft:trail_ruins", nullptr},
    {TrialChambers, "minecraft:trial_chambers", nullptr},
};

const char* const StrongholdSet = "minecraft:strongholds";

// The widest exclusion zone read (the game's data uses 10): each viability
// question looks at every attempt of the other kind within it.
constexpr int MaxExclusionChunks = 16;

// The 1.18.2 data gives no frequencies; these sets thin out as 1.19 made public.
struct Thinning
{
    const char* set;
    double frequency;
    FrequencyMethod method;
    int exclusionType;
    int exclusionChunks;
};

constexpr Thinning ThinningOf119[] = {
    {"minecraft:pillager_outposts", 0.2, FrequencyMethod::LegacyType1, Village, 10},
    {"minecraft:buried_treasures", 0.01, FrequencyMethod::LegacyType2, 0, 0},
    {"minecraft:mineshafts", 0.004, FrequencyMethod::LegacyType3, 0, 0},
};

int typeOfSet(const QString& set)
{
    for (const SetName& row : SetNames) {
        if (set == QLatin1String(row.set))
            return row.type;
    }
    return 0;
}

// A whole number that fits an int; anything else in the data is refused.
bool readInt(const QJsonValue& v, int* value)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d))
        return false;
    *value = int(d);
    return true;
}

bool readInt(const QJsonObject& object, const char* key, int* value)
{
    return readInt(object.value(QLatin1String(key)), value);
}

bool readMethod(const QJsonValue& value, FrequencyMethod* method)
{
    static const struct
    {
        const char* name;
        FrequencyMethod method;
    } methods[] = {{"default", FrequencyMethod::Default},
                   {"legacy_type_1", FrequencyMethod::LegacyType1},
                   {"legacy_type_2", FrequencyMethod::LegacyType2},
                   {"legacy_type_3", FrequencyMethod::LegacyType3}};
    if (value.isUndefined()) {
        *method = FrequencyMethod::Default;
        return true;
    }
    for (const auto& row : methods) {
        if (value.toString() == QLatin1String(row.name)) {
            *method = row.method;
            return true;
        }
    }
    return false;
}

// The random_spread numbers of one set's placement.
bool readRandomSpread(const QString& setName, const QJsonObject& placement, StructureConfig* config)
{
    if (placement.value(QLatin1String("type")).toString() != QLatin1String("minecraft:random_spread"))
        return false;
    int salt = 0;
    if (!readInt(placement, "spacing", &config->regionSize) || !readInt(placement, "separation", &config->separation) ||
        !readInt(placement, "salt", &salt))
        return false;
    // The offset is drawn below spacing − separation, which must leave room.
    if (config->regionSize < 1 || config->separation < 0 || config->separation >= config->regionSize)
        return false;
    config->salt = salt;

    const QString spread = placement.value(QLatin1String("spread_type")).toString(QStringLiteral("linear"));
    if (spread == QLatin1String("triangular"))
        config->spread = Spread::Triangular;
    else if (spread == QLatin1String("linear"))
        config->spread = Spread::Linear;
    else
        return false;

    const QJsonValue frequency = placement.value(QLatin1String("frequency"));
    if (frequency.isUndefined()) {
        for (const Thinning& row : ThinningOf119) {
            if (setName == QLatin1String(row.set)) {
                config->frequency = row.frequency;
                config->frequencyMethod = row.method;
                config->exclusionType = row.exclusionType;
                config->exclusionChunks = row.exclusionChunks;
            }
        }
    } else {
        if (!frequency.isDouble() || !(frequency.toDouble() > 0.0) || frequency.toDouble() > 1.0)
            return false;
        config->frequency = frequency.toDouble();
        if (!readMethod(placement.value(QLatin1String("frequency_reduction_method")), &config->frequencyMethod))
            return false;
    }

    const QJsonValue exclusion = placement.value(QLatin1String("exclusion_zone"));
    if (exclusion.isObject()) {
        const QJsonObject zone = exclusion.toObject();
        config->exclusionType = typeOfSet(zone.value(QLatin1String("other_set")).toString());
        if (!readInt(zone, "chunk_count", &config->exclusionChunks) || config->exclusionChunks < 0 ||
            config->exclusionChunks > MaxExclusionChunks)
            return false;
        if (config->exclusionType == 0)
            config->exclusionChunks = 0;
    }

    const QJsonValue offset = placement.value(QLatin1String("locate_offset"));
    if (!offset.isUndefined()) {
        const QJsonArray xyz = offset.toArray();
        if (xyz.size() != 3 || !readInt(xyz.at(0), &config->offsetX) || !readInt(xyz.at(1), &config->offsetY) ||
            !readInt(xyz.at(2), &config->offsetZ))
            return false;
    }
    return true;
}

// This kind's share of a set whose cell several structures split.
bool readWeights(const QJsonObject& set, const char* structure, StructureConfig* config)
{
    if (!structure)
        return true;
    int total = 0;
    int own = 0;
    for (const QJsonValue& entry : set.value(QLatin1String("structures")).toArray()) {
        const QJsonObject object = entry.toObject();
        int weight = 0;
        if (!readInt(object, "weight", &weight) || weight < 1)
            return false;
        if (object.value(QLatin1String("structure")).toString() == QLatin1String(structure) && own == 0) {
            own = weight;
            config->weightFrom = total;
        }
        total += weight;
    }
    if (own == 0)
        return false;
    config->weight = own;
    config->totalWeight = total;
    return true;
}

} // namespace

bool structureDimension(int type, int* dim)
{
    switch (type) {
    case RuinedPortalNether:
    case Fortress:
    case Bastion:
        *dim = Nether;
        return true;
    case EndCity:
    case EndGateway:
    case EndIsland:
        *dim = End;
        return true;
    default:
        *dim = Overworld;
        return (type >= DesertPyramid && type <= TrialChambers) || type == Stronghold;
    }
}

bool constantStructureConfig(int type, int rules, StructureConfig* config)
{
    for (const ConstantKind& row : ConstantKinds) {
        if (row.config.type == type && rules >= row.firstRules && rules <= row.lastRules) {
            *config = row.config;
            return true;
        }
    }
    return false;
}

bool structureConfigFromSets(int type, const QHash<QString, QJsonObject>& sets, StructureConfig* config)
{
    for (const SetName& row : SetNames) {
        if (row.type != type)
            continue;
        const QString name = QLatin1String(row.set);
        const auto found = sets.constFind(name);
        if (found == sets.constEnd())
            return false;
        StructureConfig read;
        read.type = type;
        structureDimension(type, &read.dim);
        if (!readRandomSpread(name, found->value(QLatin1String("placement")).toObject(), &read) ||
            !readWeights(*found, row.structure, &read))
            return false;
        *config = read;
        return true;
    }
    return false;
}

QStringList structuresOfKind(int type, const QHash<QString, QJsonObject>& sets)
{
    QStringList structures;
    for (const SetName& row : SetNames) {
        if (row.type != type)
            continue;
        if (row.structure)
            return sets.contains(QLatin1String(row.set)) ? QStringList{QLatin1String(row.structure)} : QStringList();
        const QJsonArray entries = sets.value(QLatin1String(row.set)).value(QLatin1String("structures")).toArray();
        for (const QJsonValue& entry : entries)
            structures << entry.toObject().value(QLatin1String("structure")).toString();
    }
    return structures;
}

QJsonValue strongholdPreferredBiomes(const QHash<QString, QJsonObject>& sets)
{
    return sets.value(QLatin1String(StrongholdSet))
        .value(QLatin1String("placement"))
        .toObject()
        .value(QLatin1String("preferred_biomes"));
}

bool strongholdRingsFromSets(const QHash<QString, QJsonObject>& sets, StrongholdRings* rings)
{
    const auto found = sets.constFind(QLatin1String(StrongholdSet));
    if (found == sets.constEnd())
        return false;
    const QJsonObject placement = found->value(QLatin1String("placement")).toObject();
    StrongholdRings read;
    if (placement.value(QLatin1String("type")).toString() != QLatin1String("minecraft:concentric_rings") ||
        !readInt(placement, "distance", &read.distance) || !readInt(placement, "spread", &read.spread) ||
        !readInt(placement, "count", &read.count))
        return false;
    // Bounds that keep every ring position well inside the world's coordinates.
    if (read.distance < 1 || read.distance > 1024 || read.spread < 1 || read.count < 0 || read.count > 4096)
        return false;
    *rings = read;
    return true;
}

} // namespace worldgen
