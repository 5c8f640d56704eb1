/*
 * Takes a hit through armour, enchantments and resistance in turn, each stage working on the
 * damage the stage before left over. The tables come first: their row order gives the meaning of
 * the indices in DamageInput, so inserting or moving a row changes what a stored index selects.
 * computeDamage() clamps those indices, sums the worn pieces and records the intermediate numbers
 * in DamageResult. resultText() and detailText() then only format that record. The tables are
 * function-local statics, built on first use and shared by reference afterwards.
 */
#include "gamedata/DamageModel.h"

#include <algorithm>

namespace damage {

namespace {

constexpr bool Y = true;
constexpr bool N = false;

// An index of -1, as from an empty selection, becomes row 0, and one past the end becomes the last
// row. The count must be at least 1, because std::clamp needs its lower bound not to exceed the
// upper.
int clampedIndex(int index, int count)
{
    return std::clamp(index, 0, count - 1);
}

// The tables differ in length: helmets have nine rows, the other slots eight. The same index can
// therefore mean different materials: 6 is the turtle shell for a helmet but diamond for the rest.
const ArmorMaterial& chosenMaterial(int slot, int index)
{
    const QVector<ArmorMaterial>& table = armorMaterials(slot);
    return table.at(clampedIndex(index, table.size()));
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

const QVector<ArmorMaterial>& armorMaterials(int slot)
{
    static const QVector<ArmorMaterial> tables[SlotCount] = {
        {{"无头盔", 0, 0},
         {"皮革帽子", 1, 0},
         {"铜头盔", 2, 0},
         {"金头盔", 2, 0},
         {"锁链头盔", 2, 0},
         {"铁头盔", 2, 0},
         {"海龟壳", 2, 0},
         {"钻石头盔", 3, 2},
         {"下界合金头盔", 3, 3}},
        {{"无胸甲", 0, 0},
         {"皮革外套", 3, 0},
         {"铜胸甲", 4, 0},
         {"金胸甲", 5, 0},
         {"锁链胸甲", 5, 0},
         {"铁胸甲", 6, 0},
         {"钻石胸甲", 8, 2},
         {"下界合金胸甲", 8, 3}},
        {{"无护腿", 0, 0},
         {"皮革裤子", 2, 0},
         {"铜护腿", 3, 0},
         {"金护腿", 3, 0},
         {"锁链护腿", 4, 0},
         {"铁护腿", 5, 0},
         {"钻石护腿", 6, 2},
         {"下界合金护腿", 6, 3}},
        {{"无靴子", 0, 0},
         {"皮革靴子", 1, 0},
         {"铜靴子", 1, 0},
         {"金靴子", 1, 0},
         {"锁链靴子", 1, 0},
         {"铁靴子", 2, 0},
         {"钻石靴子", 3, 2},
         {"下界合金靴子", 3, 3}},
    };
    return tables[clampedIndex(slot, SlotCount)];
}

QString slotTitle(int slot)
{
    static const char* const titles[SlotCount] = {"头盔", "胸甲", "护腿", "靴子"};
    return QString::fromUtf8(titles[clampedIndex(slot, SlotCount)]);
}

QString slotTag(int slot)
{
    static const char* const tags[SlotCount] = {"盔", "甲", "腿", "靴"};
    return QString::fromUtf8(tags[clampedIndex(slot, SlotCount)]);
}

const QVector<DamageSource>& damageSources()
{
    // Flags: armour, protection, fire, blast, projectile, feather falling, resistance.
    static const QVector<DamageSource> sources = {
        {"其他", "除下列项外的所有伤害类型", {Y, Y, N, N, N, N, Y}},
        {"饥饿 / 虚空 / kill", "饥饿、虚空、/kill 命令", {N, N, N, N, N, N, N}},
        {"监守者（远程）", "监守者的远程音波攻击", {N, N, N, N, N, N, Y}},
        {"窒息 / 魔法 / 冰冻", "窒息、溺水、魔法、动能伤害、冰冻", {N, Y, N, N, N, N, Y}},
        {"着火", "着火（火焰持续伤害）", {N, Y, Y, N, N, N, Y}},
        {"熔岩 / 岩浆块", "熔岩、岩浆块、小火球", {Y, Y, Y, N, N, N, Y}},
        {"爆炸", "爆炸", {Y, Y, N, Y, N, N, Y}},
        {"弹射物", "弹射物（箭、三叉戟等）", {Y, Y, N, N, Y, N, Y}},
        {"摔落", "摔落伤害", {N, Y, N, N, N, Y, Y}},
    };
    return sources;
}

// Row 0 carries FlagCount as its flag, which lies one past the end of DamageSource::flags. It must
// never reach has(), so computeDamage() skips this row first.
const QVector<ProtectionKind>& protectionKinds()
{
    static const QVector<ProtectionKind> kinds = {
        {"无", "这一件不附加保护类魔咒", "", 0, FlagCount},
        {"保护", "保护：对除饥饿·虚空·监守者远程·/kill 外的所有伤害生效，权重 1", "保护", 1, Protection},
        {"火焰", "火焰保护：仅对着火·熔岩·岩浆块·小火球生效，权重 2", "火焰保护", 2, FireProtection},
        {"爆炸", "爆炸保护：仅对爆炸生效，权重 2", "爆炸保护", 2, BlastProtection},
        {"弹射物", "弹射物保护：仅对箭·三叉戟等弹射物生效，权重 2", "弹射物保护", 2, ProjectileProtection},
    };
    return kinds;
}

// Full diamond is {7, 6, 6, 6} in table rows and gives 3 + 8 + 6 + 3 = 20 points; armorToughness()
// gives 8 for the same set.
int armorPoints(const std::array<int, SlotCount>& materials)
{
    int sum = 0;
    for (int slot = 0; slot < SlotCount; ++slot)
        sum += chosenMaterial(slot, materials[slot]).armor;
    return sum;
}

int armorToughness(const std::array<int, SlotCount>& materials)
{
    int sum = 0;
    for (int slot = 0; slot < SlotCount; ++slot)
        sum += chosenMaterial(slot, materials[slot]).toughness;
    return sum;
}

DamageResult computeDamage(const DamageInput& input)
{
    const DamageSource& source = damageSources().at(clampedIndex(input.source, damageSources().size()));
    const double raw = input.damage;
    DamageResult result;
    result.armorPoints = armorPoints(input.materials);
    result.armorToughness = armorToughness(input.materials);

    // Armour: breach weakens the points, never the toughness.
    result.afterArmor = raw;
    // A source without the armour flag leaves the shares at 0 and passes the raw damage on
    // unchanged.
    if (source.has(Armor)) {
        // Breach 4 leaves 40% of the points, so 20 become 8. From level 7 the product is no longer
        // positive for an armoured wearer, and the check below then skips the reduction.
        result.weakenedArmor = (1 - 0.15 * input.breach) * result.armorPoints;
        if (result.weakenedArmor > 0) {
            // With 20 points, toughness 8 and a hit of 20, the factor is 20 - 20 / 4 = 15, the
            // share 0.6 and 8 damage remains. A hit of 100 would give -5, so the floor of a fifth
            // of the points applies: 4, a share of 0.16 and 84 damage.
            result.armorFactor =
                std::max(result.weakenedArmor - raw / (2 + result.armorToughness * 0.25), result.weakenedArmor / 5);
            result.armorShare = result.armorFactor > 20 ? 0.8 : result.armorFactor / 25;
            result.afterArmor = (1 - result.armorShare) * raw;
        }
    }

    // Enchantments: each piece's protection kind counts only against the sources of its flag.
    int epf = 0;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const int kindIndex = clampedIndex(input.kinds[slot], protectionKinds().size());
        const int level = input.levels[slot];
        // Has to come before the flag test, because row 0 has no valid flag. It also keeps
        // zero-level pieces out of the listed terms.
        if (kindIndex == 0 || level <= 0)
            continue;
        const ProtectionKind& kind = protectionKinds().at(kindIndex);
        if (!source.has(kind.flag))
            continue;
        epf += kind.weight * level;
        result.terms << QStringLiteral("%1%2·%3=%4")
                            .arg(slotTag(slot), QString::fromUtf8(kind.breakdownName), QString::number(level),
                                 QString::number(kind.weight * level));
    }
    if (source.has(FeatherFalling) && input.featherFalling > 0) {
        epf += featherFallingWeight * input.featherFalling;
        result.terms << QStringLiteral("摔落缓冲%1·%2")
                            .arg(input.featherFalling)
                            .arg(featherFallingWeight * input.featherFalling);
    }
    // Protection 4 on all four pieces gives 16, a share of 0.64. Feather falling 4 adds 12 on a
    // fall, and the total of 28 is cut to 20, a share of 0.8. The terms still list the uncut
    // contributions, so they can add up to more than the reported EPF.
    if (epf <= 20) {
        result.epf = epf;
        result.epfShare = epf / 25.0;
    } else {
        result.epf = 20;
        result.epfShare = 0.8;
    }
    result.afterEnchantments = (1 - result.epfShare) * result.afterArmor;

    // Resistance: five levels and more take the whole hit.
    result.finalDamage = result.afterEnchantments;
    if (source.has(Resistance)) {
        if (input.resistance >= 5) {
            result.resistanceShare = 1;
            result.finalDamage = 0;
        } else {
            result.resistanceShare = 0.2 * input.resistance;
            result.finalDamage = (1 - result.resistanceShare) * result.afterEnchantments;
        }
    }
    return result;
}

QString resultText(const DamageResult& result)
{
    return fixed(result.finalDamage, 2);
}

// The raw damage and resistance level are read from the input because the result does not hold
// them, so both arguments must belong to the same calculation. Shares are fractions and are
// multiplied by 100 for display.
QString detailText(const DamageInput& input, const DamageResult& result)
{
    const QString terms =
        result.terms.isEmpty() ? QStringLiteral("无生效附魔") : result.terms.join(QStringLiteral("  "));
    // One pass per group of placeholders, so that no inserted text is read as a placeholder.
    return QStringLiteral(
               "护甲 %1（韧性 %2）减免 %3%　·　原始 %4 → 护甲后 %5\n附魔 EPF %6/20 减免 %7%　→　保护后 %8\n%9\n"
               "抗性 %10 级减免 %11%　→　最终 %12")
        .arg(QString::number(result.armorPoints), QString::number(result.armorToughness),
             fixed(result.armorShare * 100, 1), fixed(input.damage, 1), fixed(result.afterArmor, 2),
             QString::number(result.epf), fixed(result.epfShare * 100, 1), fixed(result.afterEnchantments, 2), terms)
        .arg(QString::number(input.resistance), fixed(result.resistanceShare * 100, 0), fixed(result.finalDamage, 2));
}

} // namespace damage
