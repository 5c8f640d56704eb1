#include "seedmap/worldgen/BiomeIds.h"

#include <QCryptographicHash>
#include <QHash>

namespace worldgen {

namespace {

// Names of 1.16 and later to the seed map's numbers.
constexpr struct
{
    const char* name;
    int id;
} Names[] = {
    {"ocean", 0},
    {"plains", 1},
    {"desert", 2},
    {"windswept_hills", 3},
    {"forest", 4},
    {"taiga", 5},
    {"swamp", 6},
    {"river", 7},
    {"nether_wastes", 8},
    {"the_end", 9},
    {"frozen_ocean", 10},
    {"frozen_river", 11},
    {"snowy_plains", 12},
    {"mushroom_fields", 14},
    {"beach", 16},
    {"jungle", 21},
    {"sparse_jungle", 23},
    {"deep_ocean", 24},
    {"stony_shore", 25},
    {"snowy_beach", 26},
    {"birch_forest", 27},
    {"dark_forest", 29},
    {"snowy_taiga", 30},
    {"old_growth_pine_taiga", 32},
    {"windswept_forest", 34},
    {"savanna", 35},
    {"savanna_plateau", 36},
    {"badlands", 37},
    {"wooded_badlands", 38},
    {"small_end_islands", 40},
    {"end_midlands", 41},
    {"end_highlands", 42},
    {"end_barrens", 43},
    {"warm_ocean", 44},
    {"lukewarm_ocean", 45},
    {"cold_ocean", 46},
    {"deep_lukewarm_ocean", 48},
    {"deep_cold_ocean", 49},
    {"deep_frozen_ocean", 50},
    {"the_void", 127},
    {"sunflower_plains", 129},
    {"windswept_gravelly_hills", 131},
    {"flower_forest", 132},
    {"ice_spikes", 140},
    {"old_growth_birch_forest", 155},
    {"old_growth_spruce_taiga", 160},
    {"windswept_savanna", 163},
    {"eroded_badlands", 165},
    {"bamboo_jungle", 168},
    {"soul_sand_valley", 170},
    {"crimson_forest", 171},
    {"warped_forest", 172},
    {"basalt_deltas", 173},
    {"dripstone_caves", 174},
    {"lush_caves", 175},
    {"meadow", 177},
    {"grove", 178},
    {"snowy_slopes", 179},
    {"jagged_peaks", 180},
    {"frozen_peaks", 181},
    {"stony_peaks", 182},
    {"deep_dark", 183},
    {"mangrove_swamp", 184},
    {"cherry_grove", 185},
    {"pale_garden", 186},
};

const QLatin1String Namespace("minecraft:");

// Numbers for names outside the table start here and spread over this many.
constexpr int UnknownBase = biome::LastKnown + 1;
constexpr quint32 UnknownSpread = 1u << 20;

const QHash<QString, int>& idsByName()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> ids;
        for (const auto& row : Names)
            ids.insert(Namespace + QLatin1String(row.name), row.id);
        return ids;
    }();
    return table;
}

} // namespace

int biomeIdOf(const QString& name)
{
    const auto known = idsByName().constFind(name);
    if (known != idsByName().constEnd())
        return *known;
    // A digest rather than qHash, whose seed may change between runs.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    const quint32 bits = quint32(quint8(digest[0])) | quint32(quint8(digest[1])) << 8 |
                         quint32(quint8(digest[2])) << 16 | quint32(quint8(digest[3])) << 24;
    return UnknownBase + int(bits % UnknownSpread);
}

QString biomeResourceName(int id)
{
    for (const auto& row : Names) {
        if (row.id == id)
            return Namespace + QLatin1String(row.name);
    }
    return QString();
}

bool biome::isOceanic(int id)
{
    // ocean, frozen ocean, deep ocean, then the warm, lukewarm and cold ones and their deep forms
    return id == 0 || id == 10 || id == 24 || (id >= 44 && id <= 50);
}

} // namespace worldgen
