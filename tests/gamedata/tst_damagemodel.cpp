/*
 * Checks the damage calculation without any dialog. An input passes through armour, then
 * enchantments, then resistance, where a stage takes its share of what the previous one left, and
 * the source decides which stages apply. The small helpers build an input by changing a copy, so
 * they can be nested inside a table row. The main table compares the numbers of the stages and
 * also the texts made from them, and the remaining tests cover breach, the full text and the
 * clamping of material indexes.
 */
#include "gamedata/DamageModel.h"

#include <QTest>

// Lets a DamageInput travel through a test column, which stores its values as QVariant. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(damage::DamageInput)

namespace {

using damage::DamageInput;

// Source indexes of the source combo.
enum { Other, Starvation, WardenRanged, Magic, OnFire, Lava, Explosion, Projectile, Fall };
// Protection kinds of a slot's combo.
enum { NoKind, ProtectionKind, FireKind, BlastKind, ProjectileKind };

// The remaining fields keep their defaults, which reduce nothing, as the "defaults" row shows. The
// source is not checked, so a test may pass one out of range.
DamageInput hit(double damage, int source)
{
    DamageInput input;
    input.damage = damage;
    input.source = source;
    return input;
}

// The four indexes run from helmet to boots.
DamageInput withMaterials(DamageInput input, std::array<int, damage::SlotCount> materials)
{
    input.materials = materials;
    return input;
}

// The helmet's list has an extra material before diamond, so its index is one higher than in the
// other slots. Together these pieces give 20 points and 8 toughness.
const std::array<int, damage::SlotCount> diamond = {7, 6, 6, 6};
const std::array<int, damage::SlotCount> netherite = {8, 7, 7, 7};

// Puts the same kind and level on all four pieces, so a total is four times the EPF of one piece.
DamageInput enchanted(DamageInput input, int kind, int level)
{
    input.kinds.fill(kind);
    input.levels.fill(level);
    return input;
}

// Sets all three values at once, so a second call around the first would overwrite them. Zero
// means that the effect is absent.
DamageInput with(DamageInput input, int breach, int resistance, int featherFalling)
{
    input.breach = breach;
    input.resistance = resistance;
    input.featherFalling = featherFalling;
    return input;
}

// value() gives an empty string for a line that does not exist, so a text that is too short fails
// the comparison instead of stopping the program.
QString line(const QString& text, int index)
{
    return text.split(QLatin1Char('\n')).value(index);
}

} // namespace

class DamageModelTest : public QObject
{
    Q_OBJECT

private slots:
    // The expected numbers are strings with the decimals shown to the user, which avoids comparing
    // raw floating-point values. Shares are percentages, and the EPF is the total after its cap of
    // 20.
    void stages_data()
    {
        QTest::addColumn<DamageInput>("input");
        QTest::addColumn<QString>("armorShare");
        QTest::addColumn<QString>("afterArmor");
        QTest::addColumn<int>("epf");
        QTest::addColumn<QString>("epfShare");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("resistanceShare");
        QTest::addColumn<QString>("result");

        QTest::newRow("defaults") << hit(20, Other) << "0.0"
                                  << "20.00" << 0 << "0.0"
                                  << "无生效附魔"
                                  << "0"
                                  << "20.00";
        // x = max(20 − 20 / 4, 4) = 15.
        QTest::newRow("full diamond") << withMaterials(hit(20, Other), diamond) << "60.0"
                                      << "8.00" << 0 << "0.0"
                                      << "无生效附魔"
                                      << "0"
                                      << "8.00";
        // Toughness 12 makes the divisor 2 + 12 / 4 = 5, so x = max(20 − 20 / 5, 4) = 16. That is
        // 16 / 25 = 64%, and 7.20 is left.
        QTest::newRow("full netherite") << withMaterials(hit(20, Other), netherite) << "64.0"
                                        << "7.20" << 0 << "0.0"
                                        << "无生效附魔"
                                        << "0"
                                        << "7.20";
        // Breach weakens the points only: E = 8, x = max(8 − 20 / 4, 1.6) = 3.
        QTest::newRow("diamond with breach 4") << with(withMaterials(hit(20, Other), diamond), 4, 0, 0) << "12.0"
                                               << "17.60" << 0 << "0.0"
                                               << "无生效附魔"
                                               << "0"
                                               << "17.60";
        // Protection counts one EPF per level: 4 pieces × 4 = 16, and 16 / 25 = 64%.
        QTest::newRow("protection IV on four pieces") << enchanted(hit(20, Other), ProtectionKind, 4) << "0.0"
                                                      << "20.00" << 16 << "64.0"
                                                      << "盔保护·4=4  甲保护·4=4  腿保护·4=4  靴保护·4=4"
                                                      << "0"
                                                      << "7.20";
        // The sum is 16 + 12 = 28, of which 20 count. The terms still show the full 12 for feather
        // falling, because the cap applies to the total.
        QTest::newRow("plus feather falling IV against a fall: capped")
            << with(enchanted(hit(20, Fall), ProtectionKind, 4), 0, 0, 4) << "0.0"
            << "20.00" << 20 << "80.0"
            << "盔保护·4=4  甲保护·4=4  腿保护·4=4  靴保护·4=4  摔落缓冲4·12"
            << "0"
            << "4.00";
        // An enchantment that does not apply leaves no term, so the text says that none is active.
        QTest::newRow("feather falling only against falls") << with(hit(20, Other), 0, 0, 4) << "0.0"
                                                            << "20.00" << 0 << "0.0"
                                                            << "无生效附魔"
                                                            << "0"
                                                            << "20.00";
        // Fire protection weighs 2 per level, so level 2 gives 4 a piece and 16 in all.
        QTest::newRow("fire protection while burning")
            << enchanted(hit(20, OnFire), FireKind, 2) << "0.0"
            << "20.00" << 16 << "64.0"
            << "盔火焰保护·2=4  甲火焰保护·2=4  腿火焰保护·2=4  靴火焰保护·2=4"
            << "0"
            << "7.20";
        // Lava lets armour work, unlike being on fire. The enchantments then reduce the 8.00 left
        // by the armour and not the original 20: 8 × 0.36 = 2.88.
        QTest::newRow("fire protection in lava, with armour")
            << withMaterials(enchanted(hit(20, Lava), FireKind, 2), diamond) << "60.0"
            << "8.00" << 16 << "64.0"
            << "盔火焰保护·2=4  甲火焰保护·2=4  腿火焰保护·2=4  靴火焰保护·2=4"
            << "0"
            << "2.88";
        QTest::newRow("no fire protection against other damage") << enchanted(hit(20, Other), FireKind, 4) << "0.0"
                                                                 << "20.00" << 0 << "0.0"
                                                                 << "无生效附魔"
                                                                 << "0"
                                                                 << "20.00";
        QTest::newRow("blast protection against a projectile") << enchanted(hit(20, Projectile), BlastKind, 4) << "0.0"
                                                               << "20.00" << 0 << "0.0"
                                                               << "无生效附魔"
                                                               << "0"
                                                               << "20.00";
        // Weight 2 at level 1 gives 2 a piece, 8 in all: 8 / 25 = 32%, and 10 × 0.68 = 6.80.
        QTest::newRow("projectile protection against a projectile")
            << enchanted(hit(10, Projectile), ProjectileKind, 1) << "0.0"
            << "10.00" << 8 << "32.0"
            << "盔弹射物保护·1=2  甲弹射物保护·1=2  腿弹射物保护·1=2  靴弹射物保护·1=2"
            << "0"
            << "6.80";
        // The diamond set is worn but the source skips the armour stage, so the share is 0 and not
        // 60%.
        QTest::newRow("no armour while burning") << withMaterials(hit(20, OnFire), diamond) << "0.0"
                                                 << "20.00" << 0 << "0.0"
                                                 << "无生效附魔"
                                                 << "0"
                                                 << "20.00";
        QTest::newRow("no armour in a fall") << withMaterials(hit(20, Fall), diamond) << "0.0"
                                             << "20.00" << 0 << "0.0"
                                             << "无生效附魔"
                                             << "0"
                                             << "20.00";
        QTest::newRow("no armour against magic") << withMaterials(hit(20, Magic), diamond) << "0.0"
                                                 << "20.00" << 0 << "0.0"
                                                 << "无生效附魔"
                                                 << "0"
                                                 << "20.00";
        // Armour, Protection, feather falling and resistance 5 are all set, so a stage that failed
        // to check the source would show up here.
        QTest::newRow("starvation ignores everything")
            << with(withMaterials(enchanted(hit(20, Starvation), ProtectionKind, 4), netherite), 0, 5, 4) << "0.0"
            << "20.00" << 0 << "0.0"
            << "无生效附魔"
            << "0"
            << "20.00";
        QTest::newRow("resistance 5 takes everything") << with(hit(20, Other), 0, 5, 0) << "0.0"
                                                       << "20.00" << 0 << "0.0"
                                                       << "无生效附魔"
                                                       << "100"
                                                       << "0.00";
        // Three levels of 20% take 60%, which leaves 8 of 20.
        QTest::newRow("resistance 3") << with(hit(20, Explosion), 0, 3, 0) << "0.0"
                                      << "20.00" << 0 << "0.0"
                                      << "无生效附魔"
                                      << "60"
                                      << "8.00";
        // Netherite and Protection IV are worn but give nothing. The single level of resistance
        // takes 20%.
        QTest::newRow("warden: only resistance")
            << with(withMaterials(enchanted(hit(20, WardenRanged), ProtectionKind, 4), netherite), 0, 1, 0) << "0.0"
            << "20.00" << 0 << "0.0"
            << "无生效附魔"
            << "20"
            << "16.00";
        QTest::newRow("warden with resistance 5") << with(hit(20, WardenRanged), 0, 5, 0) << "0.0"
                                                  << "20.00" << 0 << "0.0"
                                                  << "无生效附魔"
                                                  << "100"
                                                  << "0.00";
        // Without damage x = E: the share is min(E, 20) / 25.
        QTest::newRow("no damage, diamond") << withMaterials(hit(0, Other), diamond) << "80.0"
                                            << "0.00" << 0 << "0.0"
                                            << "无生效附魔"
                                            << "0"
                                            << "0.00";
        // The 15 points of iron give 15 / 25 = 60%. The share is reported even though there is no
        // damage to reduce.
        QTest::newRow("no damage, iron") << withMaterials(hit(0, Other), {5, 5, 5, 5}) << "60.0"
                                         << "0.00" << 0 << "0.0"
                                         << "无生效附魔"
                                         << "0"
                                         << "0.00";
        // A level without a kind, and a kind without a level, add nothing.
        QTest::newRow("level without kind") << enchanted(hit(20, Other), NoKind, 4) << "0.0"
                                            << "20.00" << 0 << "0.0"
                                            << "无生效附魔"
                                            << "0"
                                            << "20.00";
        // The counterpart of the row above: the kind applies to this source, but zero levels times
        // its weight is zero.
        QTest::newRow("kind without level") << enchanted(hit(20, Other), ProtectionKind, 0) << "0.0"
                                            << "20.00" << 0 << "0.0"
                                            << "无生效附魔"
                                            << "0"
                                            << "20.00";
        // Indexes out of their tables are clamped: source 99 is the last one, "摔落".
        QTest::newRow("clamped source") << with(hit(20, 99), 0, 0, 1) << "0.0"
                                        << "20.00" << 3 << "12.0"
                                        << "摔落缓冲1·3"
                                        << "0"
                                        << "17.60";
        // Kind 7 becomes the last one, projectile protection, which does not count against this
        // source.
        QTest::newRow("clamped kinds") << enchanted(hit(20, Other), 7, 1) << "0.0"
                                       << "20.00" << 0 << "0.0"
                                       << "无生效附魔"
                                       << "0"
                                       << "20.00";
    }

    void stages()
    {
        QFETCH(DamageInput, input);
        QFETCH(QString, armorShare);
        QFETCH(QString, afterArmor);
        QFETCH(int, epf);
        QFETCH(QString, epfShare);
        QFETCH(QString, terms);
        QFETCH(QString, resistanceShare);
        QFETCH(QString, result);

        // The text below needs both the input and this result, so the two must belong together.
        const damage::DamageResult computed = damage::computeDamage(input);
        // Shares are fractions from 0 to 1 and become percentages here: 0.6 gives "60.0".
        QCOMPARE(QString::number(computed.armorShare * 100, 'f', 1), armorShare);
        QCOMPARE(QString::number(computed.afterArmor, 'f', 2), afterArmor);
        QCOMPARE(computed.epf, epf);
        QCOMPARE(QString::number(computed.epfShare * 100, 'f', 1), epfShare);
        QCOMPARE(QString::number(computed.resistanceShare * 100, 'f', 0), resistanceShare);
        QCOMPARE(damage::resultText(computed), result);

        const QString detail = damage::detailText(input, computed);
        // Three line breaks make four lines, so the indexes 1 to 3 used below exist.
        QCOMPARE(detail.count(QLatin1Char('\n')), 3);
        QCOMPARE(line(detail, 2), terms);
        // Only the start of the line is compared, because the damage left after this stage follows
        // it. The last percent sign in the pattern is plain text and not a place marker.
        QVERIFY2(line(detail, 1).startsWith(QStringLiteral("附魔 EPF %1/20 减免 %2%").arg(epf).arg(epfShare)),
                 qPrintable(detail));
        // Ties the last line to resultText(), so the label and the details cannot show different
        // results.
        QVERIFY2(line(detail, 3).endsWith(QStringLiteral("最终 ") + result), qPrintable(detail));
    }

    // Checks the values inside the armour stage that the table sees only as a share.
    void breachWeakensPointsNotToughness()
    {
        const damage::DamageResult result =
            damage::computeDamage(with(withMaterials(hit(20, Other), diamond), 4, 0, 0));
        // The points reported are those of the armour worn. The weakened value is kept apart, so
        // the display does not change with breach.
        QCOMPARE(result.armorPoints, 20);
        QCOMPARE(result.armorToughness, 8);
        // Four levels of breach take 60% of the 20 points, which leaves 8.
        QCOMPARE(result.weakenedArmor, 8.0);
        // Toughness is still 8, so the divisor stays 4: 8 − 20 / 4 = 3, above the lower limit of 8
        // / 5 = 1.6.
        QCOMPARE(result.armorFactor, 3.0);
    }

    void detailText()
    {
        // A fall skips the armour, yet the text still names the 20 points worn beside a share of
        // 0.0%. EPF 28 is capped at 20 and leaves 4.00, and resistance 2 takes 40% of that, which
        // gives 2.40.
        DamageInput input = with(withMaterials(enchanted(hit(20, Fall), ProtectionKind, 4), diamond), 0, 2, 4);
        QCOMPARE(damage::detailText(input, damage::computeDamage(input)),
                 QStringLiteral("护甲 20（韧性 8）减免 0.0%　·　原始 20.0 → 护甲后 20.00\n"
                                "附魔 EPF 20/20 减免 80.0%　→　保护后 4.00\n"
                                "盔保护·4=4  甲保护·4=4  腿保护·4=4  靴保护·4=4  摔落缓冲4·12\n"
                                "抗性 2 级减免 40%　→　最终 2.40"));
        // A source without resistance shows the level but no share.
        input = with(hit(7.5, Starvation), 0, 3, 0);
        QCOMPARE(line(damage::detailText(input, damage::computeDamage(input)), 3),
                 QStringLiteral("抗性 3 级减免 0%　→　最终 7.50"));
    }

    // An index outside its slot's list is moved to the nearest end, separately for each slot, so
    // one bad index does not affect the others.
    void armourSumsClampEachSlot()
    {
        QCOMPARE(damage::armorPoints({0, 0, 0, 0}), 0);
        QCOMPARE(damage::armorPoints(diamond), 20);
        // Netherite has 3 toughness a piece, and the four pieces add up.
        QCOMPARE(damage::armorToughness(netherite), 12);
        // Helmets have nine rows, the other slots eight.
        QCOMPARE(damage::armorPoints({8, 7, 7, 7}), damage::armorPoints({9, 8, 100, 7}));
        // Index 0 stands for no armour, so negative indexes end at 0 points.
        QCOMPARE(damage::armorPoints({-1, -1, -1, -1}), 0);
    }
};

// The model needs no widgets, so a GUI-less main is enough and the tests run without a display.
QTEST_GUILESS_MAIN(DamageModelTest)
#include "tst_damagemodel.moc"
