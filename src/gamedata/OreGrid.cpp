#include "gamedata/OreGrid.h"

#include "gamedata/BlockTable.h"
#include "gamedata/CellHash.h"
#include "gamedata/VoxelScene.h"

#include <QVector>

namespace {

// The block-table rows the rules hand out, looked up once per process.
struct OreRows
{
    static int row(const char* id) { return blockTableRow(QLatin1String(id)); }

    int bedrock = row("minecraft:bedrock");
    int stone = row("minecraft:stone");
    int deepslate = row("minecraft:deepslate");
    int tuff = row("minecraft:tuff");
    int andesite = row("minecraft:andesite");
    int diorite = row("minecraft:diorite");
    int granite = row("minecraft:granite");
    int netherrack = row("minecraft:netherrack");
    int ancientDebris = row("minecraft:ancient_debris");
    int netherGold = row("minecraft:nether_gold_ore");
    int quartz = row("minecraft:nether_quartz_ore");
    int endStone = row("minecraft:end_stone");
    int emerald = row("minecraft:emerald_ore");
    int deepslateEmerald = row("minecraft:deepslate_emerald_ore");
    int deepslateDiamond = row("minecraft:deepslate_diamond_ore");
    int rawGold = row("minecraft:raw_gold_block");
    int rawIron = row("minecraft:raw_iron_block");
    int rawCopper = row("minecraft:raw_copper_block");
    int lapis = row("minecraft:lapis_ore");
    int deepslateLapis = row("minecraft:deepslate_lapis_ore");
    int deepslateRedstone = row("minecraft:deepslate_redstone_ore");
    int gold = row("minecraft:gold_ore");
    int deepslateGold = row("minecraft:deepslate_gold_ore");
    int iron = row("minecraft:iron_ore");
    int deepslateIron = row("minecraft:deepslate_iron_ore");
    int copper = row("minecraft:copper_ore");
    int deepslateCopper = row("minecraft:deepslate_copper_ore");
    int coal = row("minecraft:coal_ore");
};

const OreRows& oreRows()
{
    static const OreRows rows;
    return rows;
}

// The hash terms of one coordinate at the fine, coarse (div 3) and quarter
// (div 4) scales; a cell's terms are the xor of its axes' terms and the seed's.
struct ScaledTerms
{
    quint64 fine = 0;
    quint64 coarse = 0;
    quint64 quarter = 0;

    static ScaledTerms axis(int coordinate, quint64 multiplier)
    {
        using cellhash::axisTerm;
        return {axisTerm(coordinate, multiplier), axisTerm(coordinate / 3, multiplier),
                axisTerm(coordinate / 4, multiplier)};
    }
    ScaledTerms operator^(const ScaledTerms& other) const
    {
        return {fine ^ other.fine, coarse ^ other.coarse, quarter ^ other.quarter};
    }
};

// One cell's values; each salt is mixed in only when a rule asks for it.
class CellValues
{
public:
    explicit CellValues(const ScaledTerms& terms) : m_terms(terms) {}

    double fine(int salt) const { return value(m_terms.fine, salt); }
    double coarse(int salt) const { return value(m_terms.coarse, salt); }
    double quarter(int salt) const { return value(m_terms.quarter, salt); }

private:
    static double value(quint64 terms, int salt) { return cellhash::finish(terms ^ cellhash::saltTerm(salt)); }

    ScaledTerms m_terms;
};

int netherBlock(int y, const CellValues& v, const OreRows& r)
{
    if (y <= 13)
        return r.bedrock;
    if (y >= 50 && y <= 70 && v.coarse(55) < 0.022)
        return r.ancientDebris;
    if (v.coarse(54) < 0.05)
        return r.netherGold;
    if (v.coarse(51) >= 0.08)
        return r.netherrack;
    // Inside a quartz patch.
    return v.fine(52) > 0.35 ? r.quartz : r.netherrack;
}

int overworldBlock(int y, const CellValues& v, const OreRows& r)
{
    const bool deep = y <= 63;
    const int host = deep ? r.deepslate : r.stone;
    const auto variant = [deep](int plain, int deepslate) { return deep ? deepslate : plain; };

    if (y <= 1 && v.fine(31) > 0.18)
        return r.bedrock;
    if (y <= 4 && v.fine(32) > 0.55)
        return r.bedrock;
    if (v.fine(42) < 0.22)
        return host;

    if (y >= 64) {
        if (v.coarse(108) < 0.0004)
            return r.emerald;
    } else if (y <= 19) {
        if (v.coarse(107) < 0.0007)
            return r.deepslateDiamond;
    } else if (y >= 48) {
        if (v.coarse(108) < 0.0004)
            return r.deepslateEmerald;
    }

    if (v.coarse(111) < 0.0002)
        return r.rawGold;
    if (v.coarse(109) < 0.0002)
        return r.rawIron;
    if (v.coarse(110) < 0.0002)
        return r.rawCopper;

    if (y <= 128 && v.coarse(106) < 0.0013)
        return variant(r.lapis, r.deepslateLapis);

    if (y <= 56) {
        if (v.coarse(105) < 0.0037)
            return r.deepslateRedstone;
        if (v.coarse(104) < 0.0017)
            return r.deepslateGold;
        if (y >= 40 && v.coarse(103) < 0.0096)
            return r.deepslateIron;
        if (y >= 48 && v.coarse(102) < 0.0037)
            return r.deepslateCopper;
    } else if (y <= 96) {
        if (v.coarse(104) < 0.0017)
            return variant(r.gold, r.deepslateGold);
        if (v.coarse(103) < 0.0096)
            return variant(r.iron, r.deepslateIron);
        if (v.coarse(102) < 0.0037)
            return variant(r.copper, r.deepslateCopper);
        if (y >= 64 && v.coarse(101) < 0.0115)
            return r.coal;
    } else {
        if (v.coarse(103) < 0.0096)
            return r.iron;
        if (v.coarse(102) < 0.0037)
            return r.copper;
        if (v.coarse(101) < 0.0115)
            return r.coal;
    }

    if (v.coarse(43) < 0.08) {
        switch (int(v.coarse(44) * 4)) {
        case 0:
            return r.tuff;
        case 1:
            return r.andesite;
        case 2:
            return r.diorite;
        default:
            return r.granite;
        }
    }
    return host;
}

int blockAt(int dimension, int y, const CellValues& v, const OreRows& r)
{
    switch (dimension) {
    case -1:
        return netherBlock(y, v, r);
    case 1:
        return r.endStone;
    default:
        return overworldBlock(y, v, r);
    }
}

} // namespace

void generateOreGrid(SceneGrid& grid, quint64 seed, int dimension)
{
    const OreRows& rows = oreRows();
    const BlockInfo* table = blockTable();
    const ScaledTerms seedTerms{cellhash::seedTerm(seed), cellhash::seedTerm(seed), cellhash::seedTerm(seed)};

    // Every coordinate's product is worked out once: x for the whole grid, y per layer, z per row.
    QVector<ScaledTerms> xTerms(grid.sizeX);
    for (int x = 0; x < grid.sizeX; ++x)
        xTerms[x] = ScaledTerms::axis(x, cellhash::kMulX);

    int i = 0;
    for (int y = 0; y < grid.sizeY; ++y) {
        const ScaledTerms layer = seedTerms ^ ScaledTerms::axis(y, cellhash::kMulY);
        const bool holesLayer = y > 2 && y < grid.sizeY - 3;
        for (int z = 0; z < grid.sizeZ; ++z) {
            const ScaledTerms row = layer ^ ScaledTerms::axis(z, cellhash::kMulZ);
            for (int x = 0; x < grid.sizeX; ++x, ++i) {
                const CellValues values(row ^ xTerms.at(x));
                // A hole empties the cell whatever the rules would give, so they are not asked.
                if (holesLayer && values.quarter(61) > 0.93) {
                    grid.cells[i] = 0;
                    continue;
                }
                const int block = blockAt(dimension, y, values, rows);
                grid.cells[i] = table[block].category == kOreCategory ? block : 0;
            }
        }
    }
}
