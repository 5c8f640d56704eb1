#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

// The game's damage reduction in three stages: armour (weakened by breach), the enchantment
// protection factor of the protection enchantments and feather falling, and resistance.
namespace damage {

// The four worn pieces, always in this order.
enum Slot { Helmet, Chestplate, Leggings, Boots, SlotCount };

struct ArmorMaterial
{
    const char* name; // UTF-8
    int armor;
    int toughness;
};

// The materials one slot offers, in radio-button order (row 0 is "no piece").
const QVector<ArmorMaterial>& armorMaterials(int slot);
// The slot's title ("头盔" …) and its one-character tag in the breakdown ("盔" …).
QString slotTitle(int slot);
QString slotTag(int slot);

// The flags of a damage source: which stage or enchantment reduces it.
enum Flag {
    Armor,
    Protection,
    FireProtection,
    BlastProtection,
    ProjectileProtection,
    FeatherFalling,
    Resistance,
    FlagCount
};

struct DamageSource
{
    const char* name;    // UTF-8
    const char* toolTip; // UTF-8
    std::array<bool, FlagCount> flags;

    bool has(Flag flag) const { return flags[flag]; }
};

// The nine sources, in the order of the source combo.
const QVector<DamageSource>& damageSources();

// One entry of a slot's protection combo; index 0 adds nothing.
struct ProtectionKind
{
    const char* text;          // UTF-8, the combo item
    const char* toolTip;       // UTF-8
    const char* breakdownName; // UTF-8; empty for "无"
    int weight;
    Flag flag;
};

const QVector<ProtectionKind>& protectionKinds();

constexpr int featherFallingWeight = 3;

struct DamageInput
{
    double damage = 20;
    int source = 0;
    std::array<int, SlotCount> materials{};
    std::array<int, SlotCount> kinds{};
    std::array<int, SlotCount> levels{};
    int breach = 0;
    int resistance = 0;
    int featherFalling = 0;
};

// Every number of the three stages, and the EPF terms in slot order.
struct DamageResult
{
    int armorPoints = 0;
    int armorToughness = 0;
    double weakenedArmor = 0;     // E: armour points after breach
    double armorFactor = 0;       // x: what of E holds against this hit
    double armorShare = 0;        // p
    double afterArmor = 0;        // D1
    int epf = 0;                  // as reported: at most 20
    double epfShare = 0;          // q
    double afterEnchantments = 0; // D2
    QStringList terms;
    double resistanceShare = 0; // t
    double finalDamage = 0;     // D3
};

// Sums of the chosen materials; each material index is clamped to its slot's table.
int armorPoints(const std::array<int, SlotCount>& materials);
int armorToughness(const std::array<int, SlotCount>& materials);

DamageResult computeDamage(const DamageInput& input);
// The final damage as the result label shows it ("20.00").
QString resultText(const DamageResult& result);
// The four-line breakdown under the result.
QString detailText(const DamageInput& input, const DamageResult& result);

} // namespace damage
