#include "KeptRelease.h"

#include "seedmap/worldgen/BiomeIds.h"
#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/StructureBiomes.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QtConcurrent>
#include <QtTest>

#include <cmath>

using namespace worldgen;

// Structure viability: which biomes each kind accepts (through a generator
// pinned to one biome at a time), the kinds' further rules, and the kinds
// and dimensions that never generate.
class TestViability : public QObject
{
    Q_OBJECT

private slots:
    void releaseBiomeTables_data();
    void releaseBiomeTables();
    void neverViable_data();
    void neverViable();
    void withoutDataNothingIsViable();
    void outpostsKeepAwayFromVillages();
    void outpostsOfTheRealMapKeepAwayFromViableVillages();
    void netherCellsSplitByWeight();
    void monumentsNeedWaterAround();
    void endCitiesNeedHighIslands();
    void legacyBiomeTables_data();
    void legacyBiomeTables();
    void legacyMapAttempts_data();
    void legacyMapAttempts();
    void strongholdsSnapNearTheirRing();
    void strongholdsMoveOnlyToPreferredBiomes_data();
    void strongholdsMoveOnlyToPreferredBiomes();
    void snappedStrongholdsStandInPreferredBiomes_data();
    void snappedStrongholdsStandInPreferredBiomes();
    void strongholdSnappingIsDeterministicAcrossThreads();
};

namespace {

constexpr quint64 Seed = 114514;

QSet<int> biomeIds(const QStringList& names)
{
    QSet<int> ids;
    for (const QString& name : names)
        ids.insert(biomeIdOf(QStringLiteral("minecraft:") + name));
    return ids;
}

// Every biome the layer has a name for.
QList<int> knownBiomes()
{
    QList<int> ids;
    for (int id = 0; id <= biome::LastKnown; ++id) {
        if (!biomeResourceName(id).isEmpty())
            ids << id;
    }
    return ids;
}

Generator seeded(int mc, const ReleaseDataPtr& data, int dim, quint64 seed = Seed)
{
    Generator g;
    setupGenerator(&g, mc, 0, data);
    applySeed(&g, dim, seed);
    return g;
}

int dimensionOf(int type)
{
    switch (type) {
    case Fortress:
    case Bastion:
    case RuinedPortalNether:
        return Nether;
    case EndCity:
        return End;
    default:
        return Overworld;
    }
}

// The approximate surface (blocks) at a block's 1:4 column.
float surfaceAt(const Generator& g, Pos pos)
{
    SurfaceNoise noise;
    float height = 0.0f;
    initSurfaceNoise(&noise, g.mc, g.dim, g.seed);
    mapApproxHeight(&height, nullptr, g, noise, int(floorDiv(pos.x, 4)), int(floorDiv(pos.z, 4)), 1, 1);
    return height;
}

// An end block whose island is high enough for an end city.
Pos highIsland(const Generator& g)
{
    for (int x = 1200; x < 20000; x += 16) {
        if (g.endTerrain->height(x, x / 3) >= 70.0f)
            return Pos{x, x / 3};
    }
    return Pos{0, 0};
}

// An attempt of `type` in a cell that falls to that kind (the shared nether
// cell), checked with every cell answering `biome`.
Pos cellOfKind(int type, Generator g, int biome)
{
    g.pinnedBiome = biome;
    StructureConfig config;
    getStructureConfig(type, g.mc, g.data.get(), &config);
    for (int region = 0; region < 100; ++region) {
        Pos pos;
        if (getStructurePos(config, g.seed, region, 0, &pos) && isViableStructurePos(type, g, pos.x, pos.z, 0))
            return pos;
    }
    return Pos{0, 0};
}

// A block whose chunk has no village attempt within 10 chunks, where an
// outpost depends on its own biome alone.
Pos farFromVillages(int mc, const ReleaseData* data, quint64 seed)
{
    StructureConfig villages;
    getStructureConfig(Village, mc, data, &villages);
    for (int chunkX = 0; chunkX < 4096; chunkX += 3) {
        bool near = false;
        for (int rz = -1; rz <= 1 && !near; ++rz) {
            for (int rx = floorDiv(chunkX - 10, villages.regionSize); rx <= floorDiv(chunkX + 10, villages.regionSize);
                 ++rx) {
                Pos village;
                if (getStructurePos(villages, seed, rx, rz, &village) && qAbs(floorDiv(village.x, 16) - chunkX) <= 10 &&
                    qAbs(floorDiv(village.z, 16)) <= 10)
                    near = true;
            }
        }
        if (!near)
            return Pos{chunkX * 16, 0};
    }
    return Pos{0, 0};
}

// The first `count` strongholds of a world, snapped with g or not at all.
QVector<Pos> strongholds(int mc, quint64 seed, const ReleaseData* data, const Generator* g, int count)
{
    StrongholdIter it;
    initFirstStronghold(&it, mc, seed, data);
    QVector<Pos> found;
    while (found.size() < count && nextStronghold(&it, g) > 0)
        found << it.pos;
    return found;
}

// Which answer each biome gets for `type` at (x, z).
QStringList wrongAnswers(Generator g, int type, Pos at, const QSet<int>& expected)
{
    QStringList wrong;
    for (int biome : knownBiomes()) {
        g.pinnedBiome = biome;
        if (isViableStructurePos(type, g, at.x, at.z, 0) != expected.contains(biome))
            wrong << QString::number(biome);
    }
    return wrong;
}

} // namespace

void TestViability::releaseBiomeTables_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("allowed");

    const QStringList igloo{"snowy_taiga", "snowy_plains", "snowy_slopes"};
    const QStringList endCity{"end_highlands", "end_midlands"};
    const QStringList beaches{"beach", "snowy_beach"};
    const QStringList nether{"nether_wastes", "soul_sand_valley", "crimson_forest", "warped_forest", "basalt_deltas"};
    const QStringList bastion{"nether_wastes", "soul_sand_valley", "crimson_forest", "warped_forest"};
    const struct
    {
        const char* release;
        int mc;
    } releases[] = {{"1.18.2", 22}, {"1.21.4", 28}};
    for (const auto& r : releases) {
        const QString release = QLatin1String(r.release);
        const auto row = [&](const char* kind, int type, const QStringList& allowed) {
            QTest::addRow("%s %s", r.release, kind) << release << r.mc << type << allowed;
        };
        row("desert pyramid", DesertPyramid, {"desert"});
        row("igloo", Igloo, igloo);
        row("end city", EndCity, endCity);
        row("buried treasure", BuriedTreasure, beaches);
        row("desert well", DesertWell, {"desert"});
        row("fortress", Fortress, nether);
        row("bastion", Bastion, bastion);
        row("nether ruined portal", RuinedPortalNether, nether);
        // Ancient cities came with 1.19.
        row("ancient city", AncientCity, r.mc >= 24 ? QStringList{"deep_dark"} : QStringList());
    }
}

void TestViability::releaseBiomeTables()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    QFETCH(int, type);
    QFETCH(QStringList, allowed);
    KEPT_RELEASE_OR_SKIP(data, release);

    Generator g = seeded(mc, data, dimensionOf(type));
    Pos at{1000, -2000};
    if (type == EndCity)
        at = highIsland(g);
    else if (type == Fortress || type == Bastion)
        at = cellOfKind(type, g, biomeIdOf(QStringLiteral("minecraft:nether_wastes")));

    const QStringList wrong = wrongAnswers(g, type, at, biomeIds(allowed));
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("wrong answer in biomes ") + wrong.join(QStringLiteral(", "))));
}

void TestViability::neverViable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("dim");
    QTest::addColumn<QString>("biome");

    QTest::newRow("end gateway") << int(EndGateway) << int(End) << "end_highlands";
    QTest::newRow("end island") << int(EndIsland) << int(End) << "small_end_islands";
    QTest::newRow("type 25") << 25 << int(Overworld) << "plains";
    QTest::newRow("stronghold") << int(Stronghold) << int(Overworld) << "plains";
    QTest::newRow("type -1") << -1 << int(Overworld) << "plains";
    QTest::newRow("type 0") << 0 << int(Overworld) << "plains";
    QTest::newRow("village in the nether") << int(Village) << int(Nether) << "plains";
    QTest::newRow("fortress in the overworld") << int(Fortress) << int(Overworld) << "nether_wastes";
    QTest::newRow("end city in the overworld") << int(EndCity) << int(Overworld) << "end_highlands";
    QTest::newRow("overworld portal in the nether") << int(RuinedPortal) << int(Nether) << "nether_wastes";
    QTest::newRow("nether portal in the overworld") << int(RuinedPortalNether) << int(Overworld) << "plains";
}

void TestViability::neverViable()
{
    QFETCH(int, type);
    QFETCH(int, dim);
    QFETCH(QString, biome);
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));

    Generator g = seeded(28, data, dim);
    g.pinnedBiome = biomeIdOf(QStringLiteral("minecraft:") + biome);
    for (int x = -4000; x <= 4000; x += 800)
        QVERIFY(!isViableStructurePos(type, g, x, 1600 + x / 2, 0));
}

void TestViability::withoutDataNothingIsViable()
{
    Generator g = seeded(28, nullptr, Overworld);
    for (int type = DesertPyramid; type <= TrialChambers; ++type)
        QVERIFY2(!isViableStructurePos(type, g, 0, 0, 0), qPrintable(QString::number(type)));
    QCOMPARE(structureSampleBiome(Village, g, 0, 0), -1);
}

void TestViability::outpostsKeepAwayFromVillages()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    // Plains everywhere: every village attempt generates, so an outpost
    // stands exactly where no village attempt lies within 10 chunks.
    Generator g = seeded(28, data, Overworld);
    g.pinnedBiome = biomeIdOf(QStringLiteral("minecraft:plains"));
    StructureConfig outposts;
    StructureConfig villages;
    QVERIFY(getStructureConfig(Outpost, 28, data.get(), &outposts));
    QVERIFY(getStructureConfig(Village, 28, data.get(), &villages));

    int kept = 0;
    int dropped = 0;
    for (int rz = -6; rz <= 6; ++rz) {
        for (int rx = -6; rx <= 6; ++rx) {
            Pos outpost;
            if (!getStructurePos(outposts, Seed, rx, rz, &outpost))
                continue;
            bool villageNear = false;
            for (int vz = rz - 2; vz <= rz + 2; ++vz) {
                for (int vx = rx - 2; vx <= rx + 2; ++vx) {
                    Pos village;
                    if (getStructurePos(villages, Seed, vx, vz, &village) &&
                        qAbs(floorDiv(village.x, 16) - floorDiv(outpost.x, 16)) <= 10 &&
                        qAbs(floorDiv(village.z, 16) - floorDiv(outpost.z, 16)) <= 10)
                        villageNear = true;
                }
            }
            QCOMPARE(isViableStructurePos(Outpost, g, outpost.x, outpost.z, 0), !villageNear);
            ++(villageNear ? dropped : kept);
        }
    }
    // The area holds both cases, so the comparison above saw each.
    QVERIFY(kept > 0);
    QVERIFY(dropped > 0);
}

void TestViability::outpostsOfTheRealMapKeepAwayFromViableVillages()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    const Generator g = seeded(28, data, Overworld);
    StructureConfig outposts;
    StructureConfig villages;
    QVERIFY(getStructureConfig(Outpost, 28, data.get(), &outposts));
    QVERIFY(getStructureConfig(Village, 28, data.get(), &villages));

    int viableOutposts = 0;
    for (int rz = -4; rz <= 4; ++rz) {
        for (int rx = -4; rx <= 4; ++rx) {
            Pos outpost;
            if (!getStructurePos(outposts, Seed, rx, rz, &outpost) ||
                !isViableStructurePos(Outpost, g, outpost.x, outpost.z, 0))
                continue;
            ++viableOutposts;
            for (int vz = rz - 2; vz <= rz + 2; ++vz) {
                for (int vx = rx - 2; vx <= rx + 2; ++vx) {
                    Pos village;
                    if (!getStructurePos(villages, Seed, vx, vz, &village))
                        continue;
                    const bool near = qAbs(floorDiv(village.x, 16) - floorDiv(outpost.x, 16)) <= 10 &&
                                      qAbs(floorDiv(village.z, 16) - floorDiv(outpost.z, 16)) <= 10;
                    QVERIFY(!near || !isViableStructurePos(Village, g, village.x, village.z, 0));
                }
            }
        }
    }
    QVERIFY(viableOutposts > 0);
}

void TestViability::netherCellsSplitByWeight()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    Generator g = seeded(28, data, Nether);
    g.pinnedBiome = biomeIdOf(QStringLiteral("minecraft:nether_wastes"));
    StructureConfig cell;
    QVERIFY(getStructureConfig(Fortress, 28, data.get(), &cell));

    int fortresses = 0;
    int cells = 0;
    for (int rz = 0; rz < 100; ++rz) {
        for (int rx = 0; rx < 100; ++rx) {
            Pos pos;
            QVERIFY(getStructurePos(cell, Seed, rx - 50, rz - 50, &pos));
            const bool fortress = isViableStructurePos(Fortress, g, pos.x, pos.z, 0);
            // Every cell holds exactly one of the two.
            QCOMPARE(isViableStructurePos(Bastion, g, pos.x, pos.z, 0), !fortress);
            fortresses += fortress ? 1 : 0;
            ++cells;
        }
    }
    // 2 : 3 is 40 % fortresses; 0.02 is four standard deviations over 10 000 cells.
    QVERIFY2(qAbs(double(fortresses) / cells - 0.4) < 0.02, qPrintable(QString::number(fortresses)));
}

void TestViability::monumentsNeedWaterAround()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    const Generator g = seeded(28, data, Overworld);
    const QSet<int> water =
        biomeIds({"ocean", "deep_ocean", "warm_ocean", "lukewarm_ocean", "deep_lukewarm_ocean", "cold_ocean",
                  "deep_cold_ocean", "frozen_ocean", "deep_frozen_ocean", "river", "frozen_river"});
    const QSet<int> deep = biomeIds({"deep_ocean", "deep_lukewarm_ocean", "deep_cold_ocean", "deep_frozen_ocean"});

    // A grid rather than the attempts: deep ocean next to land is rare.
    int viable = 0;
    int shore = 0;
    for (int z = -4096; z < 4096; z += 128) {
        for (int x = -4096; x < 4096; x += 128) {
            const Pos pos{x, z};
            if (!deep.contains(structureSampleBiome(Monument, g, pos.x, pos.z)))
                continue;
            // Land anywhere within 29 blocks (at 1:4, at the centre's sample
            // height) keeps a deep-ocean monument away.
            const int qy = int(floorDiv(int(std::floor(surfaceAt(g, pos))), 4));
            bool allWater = true;
            for (int qz = int(floorDiv(pos.z - 29, 4)); qz <= floorDiv(pos.z + 29, 4); ++qz) {
                for (int qx = int(floorDiv(pos.x - 29, 4)); qx <= floorDiv(pos.x + 29, 4); ++qx)
                    allWater = allWater && water.contains(getBiomeAt(g, 4, qx, qy, qz));
            }
            QCOMPARE(isViableStructurePos(Monument, g, pos.x, pos.z, 0), allWater);
            ++(allWater ? viable : shore);
        }
    }
    QVERIFY(viable > 0);
    QVERIFY(shore > 0);
}

void TestViability::endCitiesNeedHighIslands()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    Generator g = seeded(28, data, End);
    g.pinnedBiome = biome::EndHighlands;
    const Pos high = highIsland(g);
    QVERIFY(isViableStructurePos(EndCity, g, high.x, high.z, 0));

    int lowChecked = 0;
    for (int x = 1200; x < 20000 && lowChecked < 20; x += 16) {
        if (g.endTerrain->height(x, -x / 2) >= 60.0f)
            continue;
        QVERIFY(!isViableStructurePos(EndCity, g, x, -x / 2, 0));
        ++lowChecked;
    }
    QCOMPARE(lowChecked, 20);
}

void TestViability::legacyBiomeTables_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("allowed");

    // The "Biomes" rows of the structures' wiki pages, by the seed map's numbers.
    const QList<int> oceans{0, 10, 24, 44, 45, 46, 47, 48, 49, 50};
    const QList<int> nether{8, 170, 171, 172, 173};
    for (int mc : {15, 16, 17, 18, 20, 21}) {
        const auto row = [&](const char* kind, int type, const QList<int>& allowed) {
            QTest::addRow("%d %s", mc, kind) << mc << type << allowed;
        };
        row("desert pyramid", DesertPyramid, {2, 17});
        row("jungle temple", JungleTemple, mc >= 17 ? QList<int>{21, 22, 168, 169} : QList<int>{21, 22});
        row("swamp hut", SwampHut, {6});
        row("igloo", Igloo, {12, 30});
        row("village", Village, mc >= 17 ? QList<int>{1, 2, 5, 12, 35} : QList<int>{1, 2, 5, 35});
        row("mansion", Mansion, {29, 157});
        row("end city", EndCity, {41, 42});
        row("desert well", DesertWell, {2, 17, 130});
        // Kinds that came later allow nothing before.
        row("ocean ruin", OceanRuin, mc >= 16 ? oceans : QList<int>());
        row("shipwreck", Shipwreck, mc >= 16 ? oceans + QList<int>{16, 26} : QList<int>());
        row("buried treasure", BuriedTreasure, mc >= 16 ? QList<int>{16, 26} : QList<int>());
        row("monument", Monument, mc >= 16 ? QList<int>{24, 48, 49, 50} : QList<int>{24});
        row("outpost", Outpost, mc >= 17 ? QList<int>{1, 2, 5, 12, 35} : QList<int>());
        row("nether ruined portal", RuinedPortalNether, mc >= 20 ? nether : QList<int>());
        row("fortress", Fortress, mc >= 20 ? nether : QList<int>{8, 170, 171, 172, 173});
        row("bastion", Bastion, mc >= 20 ? QList<int>{8, 170, 171, 172} : QList<int>());
    }
}

void TestViability::legacyBiomeTables()
{
    QFETCH(int, mc);
    QFETCH(int, type);
    QFETCH(QList<int>, allowed);

    Generator g = seeded(mc, nullptr, dimensionOf(type));
    Pos at{1000, -2000};
    if (type == EndCity)
        at = highIsland(g);
    else if (type == Fortress || type == Bastion)
        at = cellOfKind(type, g, 8);
    else if (type == Outpost)
        at = farFromVillages(mc, nullptr, Seed);
    const QStringList wrong = wrongAnswers(g, type, at, QSet<int>(allowed.begin(), allowed.end()));
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("wrong answer in biomes ") + wrong.join(QStringLiteral(", "))));
}

void TestViability::legacyMapAttempts_data()
{
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("allowed");
    QTest::newRow("1.13.2 desert pyramid") << 16 << int(DesertPyramid) << QList<int>{2, 17};
    QTest::newRow("1.17.1 igloo") << 21 << int(Igloo) << QList<int>{12, 30};
    QTest::newRow("1.12.2 village") << 15 << int(Village) << QList<int>{1, 2, 5, 35};
    QTest::newRow("1.14.4 village") << 17 << int(Village) << QList<int>{1, 2, 5, 12, 35};
    QTest::newRow("1.15.2 swamp hut") << 18 << int(SwampHut) << QList<int>{6};
    QTest::newRow("1.16.5 jungle temple") << 20 << int(JungleTemple) << QList<int>{21, 22, 168, 169};
    QTest::newRow("1.13.2 monument") << 16 << int(Monument) << QList<int>{24, 48, 49, 50};
}

void TestViability::legacyMapAttempts()
{
    QFETCH(int, mc);
    QFETCH(int, type);
    QFETCH(QList<int>, allowed);
    // The older overworld's own map, no biome pinned: an attempt generates
    // exactly where the biome under it is one of the kind's (and, for a
    // monument, only water lies within 29 blocks).
    const Generator g = seeded(mc, nullptr, Overworld);
    const QSet<int> kinds(allowed.begin(), allowed.end());
    const QSet<int> water{0, 7, 10, 11, 24, 44, 45, 46, 47, 48, 49, 50};
    StructureConfig config;
    QVERIFY(getStructureConfig(type, mc, &config));
    int viable = 0;
    int refused = 0;
    for (int rz = -20; rz <= 20; ++rz) {
        for (int rx = -20; rx <= 20; ++rx) {
            Pos pos;
            if (!getStructurePos(config, Seed, rx, rz, &pos))
                continue;
            const int biome = getBiomeAt(g, 4, int(floorDiv(pos.x, 4)), 0, int(floorDiv(pos.z, 4)));
            bool expected = kinds.contains(biome);
            for (qint64 qz = floorDiv(pos.z - 29, 4); expected && type == Monument && qz <= floorDiv(pos.z + 29, 4);
                 ++qz) {
                for (qint64 qx = floorDiv(pos.x - 29, 4); expected && qx <= floorDiv(pos.x + 29, 4); ++qx)
                    expected = water.contains(getBiomeAt(g, 4, int(qx), 0, int(qz)));
            }
            const bool isViable = isViableStructurePos(type, g, pos.x, pos.z, 0);
            QVERIFY2(isViable == expected,
                     qPrintable(QStringLiteral("attempt %1, %2 in biome %3").arg(pos.x).arg(pos.z).arg(biome)));
            ++(isViable ? viable : refused);
        }
    }
    // The map holds both cases.
    QVERIFY(viable > 0);
    QVERIFY(refused > 0);
}

void TestViability::strongholdsSnapNearTheirRing()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    // Every biome preferred: each stronghold moves to a cell of its own
    // random's choosing. (The published snapped first ring of this seed,
    // chunks (-95,73) (-19,-108) (127,49), needs the game's search rule,
    // which is not public; ours keeps the contract instead.)
    Generator g = seeded(28, data, Overworld, 0);
    g.pinnedBiome = biomeIdOf(QStringLiteral("minecraft:plains"));
    const QVector<Pos> unsnapped = strongholds(28, 0, data.get(), nullptr, 128);
    const QVector<Pos> snapped = strongholds(28, 0, data.get(), &g, 128);
    QCOMPARE(snapped.size(), 128);

    const int ringSizes[] = {3, 6, 10, 15, 21, 28, 36, 9};
    int index = 0;
    int moved = 0;
    for (int ring = 0; ring < 8; ++ring) {
        // Chunks 88…168 from the origin on the first ring, 192 further out per ring.
        const double inner = (88.0 + 192.0 * ring) * 16 - 112.0 * std::sqrt(2.0) - 16;
        const double outer = (168.0 + 192.0 * ring) * 16 + 112.0 * std::sqrt(2.0) + 16;
        for (int i = 0; i < ringSizes[ring]; ++i, ++index) {
            const Pos s = snapped.at(index);
            const Pos u = unsnapped.at(index);
            QVERIFY2(qAbs(s.x - u.x) <= 112 && qAbs(s.z - u.z) <= 112, qPrintable(QString::number(index)));
            QCOMPARE(s.x % 16, 0);
            QCOMPARE(s.z % 16, 0);
            const double distance = std::hypot(double(s.x), double(s.z));
            QVERIFY2(distance >= inner && distance <= outer, qPrintable(QString::number(index)));
            moved += (s.x != u.x || s.z != u.z) ? 1 : 0;
        }
    }
    QVERIFY(moved > 100);
}

void TestViability::strongholdsMoveOnlyToPreferredBiomes_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::addColumn<QString>("biome");
    QTest::addColumn<bool>("moves");

    // 1.19 and later name their preferred biomes; before, any land but shores.
    QTest::newRow("1.21.4 plains") << "1.21.4" << 28 << "plains" << true;
    QTest::newRow("1.21.4 deep ocean") << "1.21.4" << 28 << "deep_ocean" << false;
    QTest::newRow("1.21.4 swamp") << "1.21.4" << 28 << "swamp" << false;
    QTest::newRow("1.18.2 swamp") << "1.18.2" << 22 << "swamp" << true;
    QTest::newRow("1.18.2 river") << "1.18.2" << 22 << "river" << false;
    QTest::newRow("1.18.2 beach") << "1.18.2" << 22 << "beach" << false;
    QTest::newRow("1.14.4 forest") << "" << 17 << "forest" << true;
    QTest::newRow("1.14.4 ocean") << "" << 17 << "ocean" << false;
}

void TestViability::strongholdsMoveOnlyToPreferredBiomes()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    QFETCH(QString, biome);
    QFETCH(bool, moves);
    ReleaseDataPtr data;
    if (!release.isEmpty()) {
        KEPT_RELEASE_OR_SKIP(kept, release);
        data = kept;
    }
    Generator g = seeded(mc, data, Overworld);
    g.pinnedBiome = biomeIdOf(QStringLiteral("minecraft:") + biome);
    const QVector<Pos> unsnapped = strongholds(mc, Seed, data.get(), nullptr, 9);
    const QVector<Pos> snapped = strongholds(mc, Seed, data.get(), &g, 9);
    QCOMPARE(snapped.size(), 9);
    int moved = 0;
    for (int i = 0; i < snapped.size(); ++i)
        moved += (snapped.at(i).x != unsnapped.at(i).x || snapped.at(i).z != unsnapped.at(i).z) ? 1 : 0;
    if (moves)
        QVERIFY(moved > 0);
    else
        QCOMPARE(moved, 0);
}

void TestViability::snappedStrongholdsStandInPreferredBiomes_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::newRow("1.21.4") << "1.21.4" << 28;
    // Before 1.18 on the older overworld's own map.
    QTest::newRow("1.16.5") << "" << 20;
}

void TestViability::snappedStrongholdsStandInPreferredBiomes()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    ReleaseDataPtr data;
    if (!release.isEmpty()) {
        KEPT_RELEASE_OR_SKIP(kept, release);
        data = kept;
    }
    const Generator g = seeded(mc, data, Overworld);
    const StructureBiomes* rules = structureBiomesFor(g);
    QVERIFY(rules);
    const QVector<Pos> unsnapped = strongholds(mc, Seed, data.get(), nullptr, 19);
    const QVector<Pos> snapped = strongholds(mc, Seed, data.get(), &g, 19);
    const int qy = sampleHeight(Overworld) / 4;
    int moved = 0;
    for (int i = 0; i < snapped.size(); ++i) {
        const Pos s = snapped.at(i);
        if (s.x == unsnapped.at(i).x && s.z == unsnapped.at(i).z)
            continue;
        ++moved;
        // The chosen cell lies in the chunk the stronghold moved to.
        bool preferred = false;
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k)
                preferred = preferred || rules->strongholdPrefers(getBiomeAt(g, 4, s.x / 4 + k, qy, s.z / 4 + j));
        }
        QVERIFY2(preferred, qPrintable(QString::number(i)));
    }
    QVERIFY(moved > 0);
}

void TestViability::strongholdSnappingIsDeterministicAcrossThreads()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    const QVector<Pos> first = [&] {
        const Generator g = seeded(28, data, Overworld, 0);
        return strongholds(28, 0, data.get(), &g, 128);
    }();
    QCOMPARE(first.size(), 128);

    QThreadPool pool;
    pool.setMaxThreadCount(8);
    QList<QFuture<QVector<Pos>>> runs;
    for (int i = 0; i < 8; ++i) {
        runs << QtConcurrent::run(&pool, [data] {
            const Generator g = seeded(28, data, Overworld, 0);
            return strongholds(28, 0, data.get(), &g, 128);
        });
    }
    for (QFuture<QVector<Pos>>& run : runs) {
        const QVector<Pos> got = run.result();
        QCOMPARE(got.size(), first.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got.at(i).x, first.at(i).x);
            QCOMPARE(got.at(i).z, first.at(i).z);
        }
    }
}

QTEST_GUILESS_MAIN(TestViability)
#include "tst_viability.moc"
