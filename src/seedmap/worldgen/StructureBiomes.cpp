#include "seedmap/worldgen/StructureBiomes.h"

#include "seedmap/worldgen/BiomeIds.h"
#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/StructureKinds.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QJsonArray>
#include <QVector>

namespace worldgen {

namespace {

const QLatin1String MonumentSurroundingTag("minecraft:required_ocean_monument_surrounding");
// 1.18.2 names no surrounding tag; 1.19 wrote down oceans and rivers, which is
// what we take for it too.
const char* const MonumentFallbackTags[] = {"minecraft:is_ocean", "minecraft:is_river"};
// Where a stronghold's set names no preferred biomes: anything but water and shore.
const char* const NotLandTags[] = {"minecraft:is_ocean", "minecraft:is_river", "minecraft:is_beach"};

// Every kind a structure set places; the per-chunk decorations have no set.
constexpr int SetKinds[] = {DesertPyramid, JungleTemple,   SwampHut,  Igloo,    Village,      OceanRuin,
                            Shipwreck,     Monument,       Mansion,   Outpost,  RuinedPortal, RuinedPortalNether,
                            AncientCity,   BuriedTreasure, Mineshaft, Fortress, Bastion,      EndCity,
                            TrailRuins,    TrialChambers};

// Collects the biomes of one tag and its nested tags, each tag once.
class TagFlattener
{
public:
    explicit TagFlattener(const ReleaseData& data) : m_data(data) {}

    // A biome name, a "#tag", or a list of either.
    QSet<int> biomesOf(const QJsonValue& value)
    {
        QSet<int> biomes;
        if (value.isArray()) {
            for (const QJsonValue& entry : value.toArray())
                add(entry.toString(), &biomes);
        } else {
            add(value.toString(), &biomes);
        }
        return biomes;
    }

    QSet<int> tag(const QString& id)
    {
        QSet<int> biomes;
        QSet<QString> seen;
        addTag(id, &biomes, &seen);
        return biomes;
    }

private:
    void add(const QString& entry, QSet<int>* biomes)
    {
        QSet<QString> seen;
        if (entry.startsWith(QLatin1Char('#')))
            addTag(entry.mid(1), biomes, &seen);
        else if (!entry.isEmpty())
            biomes->insert(biomeIdOf(entry));
    }

    void addTag(const QString& id, QSet<int>* biomes, QSet<QString>* seen)
    {
        if (seen->contains(id))
            return;
        seen->insert(id);
        for (const QString& entry : m_data.biomeTags.value(id)) {
            if (entry.startsWith(QLatin1Char('#')))
                addTag(entry.mid(1), biomes, seen);
            else
                biomes->insert(biomeIdOf(entry));
        }
    }

    const ReleaseData& m_data;
};

QSet<int> listedBiomes(const QVector<BiomeParameters>& list)
{
    QSet<int> biomes;
    for (const BiomeParameters& entry : list)
        biomes.insert(biomeIdOf(entry.biome));
    return biomes;
}

} // namespace

StructureBiomes StructureBiomes::fromData(const ReleaseData& data)
{
    StructureBiomes rules;
    TagFlattener tags(data);
    const QSet<int> overworld = listedBiomes(data.overworldBiomes);
    const QSet<int> nether = listedBiomes(data.netherBiomes);
    for (int type : SetKinds) {
        QSet<int> allowed;
        for (const QString& structure : structuresOfKind(type, data.structureSets))
            allowed += tags.biomesOf(data.structures.value(structure).value(QLatin1String("biomes")));
        // One set places the ruined portals of both dimensions: each kind
        // keeps the biomes of its own.
        int dim = Overworld;
        structureDimension(type, &dim);
        if (dim == Overworld)
            allowed &= overworld;
        else if (dim == Nether)
            allowed &= nether;
        rules.allow(type, allowed);
    }
    // Wells stand in deserts; geodes lie under any overworld biome.
    rules.allow(DesertWell, {biomeIdOf(QStringLiteral("minecraft:desert"))});
    rules.allow(Geode, overworld);

    if (data.biomeTags.contains(MonumentSurroundingTag)) {
        rules.m_monumentSurroundings = tags.tag(MonumentSurroundingTag);
    } else {
        for (const char* tag : MonumentFallbackTags)
            rules.m_monumentSurroundings += tags.tag(QLatin1String(tag));
    }

    const QJsonValue preferred = strongholdPreferredBiomes(data.structureSets);
    if (!preferred.isUndefined()) {
        rules.m_strongholdBiomes = tags.biomesOf(preferred);
    } else {
        rules.m_strongholdBiomes = overworld;
        for (const char* tag : NotLandTags)
            rules.m_strongholdBiomes -= tags.tag(QLatin1String(tag));
    }
    return rules;
}

bool StructureBiomes::allows(int type, int biome) const
{
    const auto found = m_kinds.constFind(type);
    return found != m_kinds.constEnd() && found->contains(biome);
}

namespace {

// The biomes of 1.12–1.17 by the seed map's numbers.
const QSet<int> Oceans{0, 10, 24, 44, 45, 46, 47, 48, 49, 50};
const QSet<int> Rivers{7, 11};
const QSet<int> Beaches{16, 26};
const QSet<int> NetherBiomes{8, 170, 171, 172, 173};

// Every biome the overworld of those versions can hold: the base ids and
// their variants, without the nether's and the end's.
QSet<int> legacyOverworld()
{
    QSet<int> biomes;
    for (int id = 0; id <= 50; ++id)
        biomes.insert(id);
    for (int id = 128; id <= 169; ++id)
        biomes.insert(id);
    return biomes - NetherBiomes - QSet<int>{9, 40, 41, 42, 43};
}

// One row of the wiki's "Biomes" for a kind, from a rules id on.
struct LegacyRow
{
    int firstRules;
    int type;
    QSet<int> biomes;
};

QVector<LegacyRow> legacyRows()
{
    const QSet<int> overworld = legacyOverworld();
    return {
        {15, DesertPyramid, {2, 17}},
        {15, JungleTemple, {21, 22}},
        {17, JungleTemple, {168, 169}}, // bamboo jungles, 1.14
        {15, SwampHut, {6}},
        {15, Igloo, {12, 30}},
        {15, Village, {1, 2, 5, 35}},
        {17, Village, {12}}, // snowy villages, 1.14
        {16, OceanRuin, Oceans},
        {16, Shipwreck, Oceans + Beaches},
        {15, Monument, {24}},
        {16, Monument, {48, 49, 50}}, // the deep ocean variants, 1.13
        {15, Mansion, {29, 157}},
        {17, Outpost, {1, 2, 5, 12, 35}},
        {20, RuinedPortal, overworld},
        {20, RuinedPortalNether, NetherBiomes},
        {16, BuriedTreasure, Beaches},
        {15, Mineshaft, overworld},
        {15, DesertWell, {2, 17, 130}},
        {21, Geode, overworld},
        {15, Fortress, NetherBiomes},
        {20, Bastion, NetherBiomes - QSet<int>{173}}, // never in basalt deltas
        {15, EndCity, {41, 42}},
    };
}

StructureBiomes legacyRules(int rules)
{
    StructureBiomes built;
    for (const LegacyRow& row : legacyRows()) {
        if (rules >= row.firstRules)
            built.allow(row.type, row.biomes);
    }
    // Aquatic biomes all around; 1.12 had only the first ocean biomes.
    built.setMonumentSurroundings(rules >= 16 ? Oceans + Rivers : QSet<int>{0, 10, 24} + Rivers);
    built.setStrongholdBiomes(legacyOverworld() - Oceans - Rivers - Beaches);
    return built;
}

} // namespace

const StructureBiomes& constantStructureBiomes(int rules)
{
    static const QHash<int, StructureBiomes> byRules = [] {
        QHash<int, StructureBiomes> built;
        for (int id = OldestRules; id < FirstDataRules; ++id)
            built.insert(id, legacyRules(id));
        return built;
    }();
    static const StructureBiomes none;
    const auto found = byRules.constFind(rules);
    return found == byRules.constEnd() ? none : *found;
}

const StructureBiomes* structureBiomesFor(const Generator& g)
{
    if (g.mc < FirstDataRules)
        return &constantStructureBiomes(g.mc);
    return g.data ? g.data->structureBiomes.get() : nullptr;
}

} // namespace worldgen
