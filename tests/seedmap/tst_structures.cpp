#include "FakeDataGenerator.h"
#include "KeptRelease.h"

#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

using namespace worldgen;

// Structure placement: the public vectors through both sources of numbers
// (the constant table of the older versions and a release's structure sets),
// the release data itself, and the contracts the map and the finder rely on.
class TestStructures : public QObject
{
    Q_OBJECT

private slots:
    void attempts_data();
    void attempts();
    void unusableSetsAreUnsupported_data();
    void unusableSetsAreUnsupported();
    void availabilityBeforeTheData_data();
    void availabilityBeforeTheData();
    void unknownTypesAnswerNothing();
    void perChunkKindsUseSingleChunkRegions();
    void attemptsStayInTheirRegion();
    void frequencyThinsAttempts();
    void mineshaftRoomIsNeverOverrun();
    void endIslandsAgreeWithType22();
    void strongholdRings_data();
    void strongholdRings();
    void strongholdCountsDown();
    void releaseConfigs_data();
    void releaseConfigs();
    void releaseAvailability_data();
    void releaseAvailability();
    void releaseVillagesMatchTheGame();
};

namespace {

// Structure sets written by hand in the 1.19+ layout, with the public numbers.
const char* const HandmadeSets[][2] = {
    {"minecraft:villages", R"({"placement": {"type": "minecraft:random_spread", "salt": 10387312, "separation": 8,
        "spacing": 34}, "structures": [{"structure": "minecraft:village_plains", "weight": 1}]})"},
    {"minecraft:end_cities", R"({"placement": {"type": "minecraft:random_spread", "salt": 10387313, "separation": 11,
        "spacing": 20, "spread_type": "triangular"}, "structures": [{"structure": "minecraft:end_city", "weight": 1}]})"},
    {"minecraft:nether_complexes", R"({"placement": {"type": "minecraft:random_spread", "salt": 30084232,
        "separation": 4, "spacing": 27}, "structures": [{"structure": "minecraft:fortress", "weight": 2},
        {"structure": "minecraft:bastion_remnant", "weight": 3}]})"},
    {"minecraft:pillager_outposts", R"({"placement": {"type": "minecraft:random_spread", "salt": 165745296,
        "separation": 8, "spacing": 32, "frequency": 0.2, "frequency_reduction_method": "legacy_type_1",
        "exclusion_zone": {"chunk_count": 10, "other_set": "minecraft:villages"}},
        "structures": [{"structure": "minecraft:pillager_outpost", "weight": 1}]})"},
    {"minecraft:buried_treasures", R"({"placement": {"type": "minecraft:random_spread", "salt": 0, "separation": 0,
        "spacing": 1, "frequency": 0.01, "frequency_reduction_method": "legacy_type_2", "locate_offset": [9, 0, 9]},
        "structures": [{"structure": "minecraft:buried_treasure", "weight": 1}]})"},
    {"minecraft:strongholds", R"({"placement": {"type": "minecraft:concentric_rings", "distance": 32, "spread": 3,
        "count": 128, "salt": 0, "preferred_biomes": "#minecraft:stronghold_biased_to"},
        "structures": [{"structure": "minecraft:stronghold", "weight": 1}]})"},
};

QJsonObject parsed(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

std::shared_ptr<ReleaseData> handmadeRelease()
{
    auto data = std::make_shared<ReleaseData>();
    data->layout = QStringLiteral("1.19+");
    for (const auto& set : HandmadeSets)
        data->structureSets.insert(QLatin1String(set[0]), parsed(set[1]));
    return data;
}

} // namespace

void TestStructures::attempts_data()
{
    QTest::addColumn<bool>("fromSets");
    QTest::addColumn<int>("type");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<QPoint>("region");
    QTest::addColumn<QPoint>("chunk");

    // Through the constant table of the older versions (id 20): 32/8 villages, end cities.
    QTest::newRow("V11 seed 0 village 32/8") << false << 5 << quint64(0) << QPoint(0, 0) << QPoint(19, 20);
    QTest::newRow("V11 seed 114514 village 32/8") << false << 5 << quint64(114514) << QPoint(0, 0) << QPoint(12, 12);
    QTest::newRow("V11 seed 123456789 village 32/8")
        << false << 5 << quint64(123456789) << QPoint(0, 0) << QPoint(9, 11);
    QTest::newRow("V10 table (0,0)") << false << 20 << quint64(0) << QPoint(0, 0) << QPoint(3, 4);
    QTest::newRow("V10 table (-1,0)") << false << 20 << quint64(0) << QPoint(-1, 0) << QPoint(-16, 3);
    QTest::newRow("V10 table (-1,-1)") << false << 20 << quint64(0) << QPoint(-1, -1) << QPoint(-18, -17);
    QTest::newRow("V10 table (0,-1)") << false << 20 << quint64(0) << QPoint(0, -1) << QPoint(3, -16);
    // Through a release's structure sets (handmade, 1.19+ layout).
    QTest::newRow("V9 (0,0)") << true << 5 << quint64(0) << QPoint(0, 0) << QPoint(15, 2);
    QTest::newRow("V9 (-1,0)") << true << 5 << quint64(0) << QPoint(-1, 0) << QPoint(-27, 1);
    QTest::newRow("V9 (-1,-1)") << true << 5 << quint64(0) << QPoint(-1, -1) << QPoint(-9, -34);
    QTest::newRow("V9 (0,-1)") << true << 5 << quint64(0) << QPoint(0, -1) << QPoint(19, -15);
    QTest::newRow("V10 sets (0,0)") << true << 20 << quint64(0) << QPoint(0, 0) << QPoint(3, 4);
    QTest::newRow("V10 sets (-1,0)") << true << 20 << quint64(0) << QPoint(-1, 0) << QPoint(-16, 3);
    QTest::newRow("V10 sets (-1,-1)") << true << 20 << quint64(0) << QPoint(-1, -1) << QPoint(-18, -17);
    QTest::newRow("V10 sets (0,-1)") << true << 20 << quint64(0) << QPoint(0, -1) << QPoint(3, -16);
    QTest::newRow("V11 seed 114514 village 34/8") << true << 5 << quint64(114514) << QPoint(0, 0) << QPoint(24, 24);
    QTest::newRow("V11 seed 123456789 village 34/8")
        << true << 5 << quint64(123456789) << QPoint(0, 0) << QPoint(21, 23);
}

void TestStructures::attempts()
{
    QFETCH(bool, fromSets);
    QFETCH(int, type);
    QFETCH(quint64, seed);
    QFETCH(QPoint, region);
    QFETCH(QPoint, chunk);

    Pos pos;
    if (fromSets) {
        const auto data = handmadeRelease();
        StructureConfig config;
        QVERIFY(getStructureConfig(type, 28, data.get(), &config));
        QVERIFY(getStructurePos(config, seed, region.x(), region.y(), &pos));
    } else {
        QVERIFY(getStructurePos(type, 20, seed, region.x(), region.y(), &pos));
    }
    QCOMPARE(QPoint(pos.x, pos.z), chunk * 16);
}

void TestStructures::unusableSetsAreUnsupported_data()
{
    QTest::addColumn<QByteArray>("placement");

    QTest::newRow("separation fills the region")
        << QByteArray(R"({"type": "minecraft:random_spread", "salt": 1, "separation": 34, "spacing": 34})");
    QTest::newRow("negative separation") << QByteArray(
        R"({"type": "minecraft:random_spread", "salt": 1, "separation": -1, "spacing": 34})");
    QTest::newRow("zero spacing") << QByteArray(
        R"({"type": "minecraft:random_spread", "salt": 1, "separation": 0, "spacing": 0})");
    QTest::newRow("salt missing") << QByteArray(
        R"({"type": "minecraft:random_spread", "separation": 8, "spacing": 34})");
    QTest::newRow("spacing as text") << QByteArray(
        R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8, "spacing": "34"})");
    QTest::newRow("huge spacing") << QByteArray(
        R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8, "spacing": 1e300})");
    QTest::newRow("huge offset") << QByteArray(R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8,
        "spacing": 34, "locate_offset": [9, 0, 1e300]})");
    QTest::newRow("fractional spacing") << QByteArray(
        R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8, "spacing": 34.5})");
    QTest::newRow("unknown spread") << QByteArray(
        R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8, "spacing": 34, "spread_type": "spiral"})");
    QTest::newRow("unknown method") << QByteArray(R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8,
        "spacing": 34, "frequency": 0.5, "frequency_reduction_method": "legacy_type_9"})");
    QTest::newRow("frequency above one") << QByteArray(
        R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8, "spacing": 34, "frequency": 1.5})");
    QTest::newRow("short offset") << QByteArray(
        R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8, "spacing": 34, "locate_offset": [9, 0]})");
    QTest::newRow("exclusion zone too wide")
        << QByteArray(R"({"type": "minecraft:random_spread", "salt": 1, "separation": 8, "spacing": 34,
            "exclusion_zone": {"chunk_count": 17, "other_set": "minecraft:villages"}})");
    QTest::newRow("other placement") << QByteArray(R"({"type": "minecraft:concentric_rings", "distance": 32})");
    QTest::newRow("no placement") << QByteArray("null");
}

void TestStructures::unusableSetsAreUnsupported()
{
    QFETCH(QByteArray, placement);
    ReleaseData data;
    const QByteArray set =
        R"({"structures": [{"structure": "minecraft:village_plains", "weight": 1}], "placement": )" + placement + "}";
    data.structureSets.insert(QStringLiteral("minecraft:villages"), QJsonDocument::fromJson(set).object());
    StructureConfig config;
    QVERIFY(!getStructureConfig(Village, 28, &data, &config));
}

void TestStructures::availabilityBeforeTheData_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("available");

    QTest::newRow("village") << 5 << QList<int>{15, 16, 17, 18, 20, 21};
    QTest::newRow("ocean ruin") << 6 << QList<int>{16, 17, 18, 20, 21};
    QTest::newRow("shipwreck") << 7 << QList<int>{16, 17, 18, 20, 21};
    QTest::newRow("outpost") << 10 << QList<int>{17, 18, 20, 21};
    QTest::newRow("ruined portal") << 11 << QList<int>{20, 21};
    QTest::newRow("nether ruined portal") << 12 << QList<int>{20, 21};
    QTest::newRow("ancient city") << 13 << QList<int>{};
    QTest::newRow("buried treasure") << 14 << QList<int>{16, 17, 18, 20, 21};
    QTest::newRow("mineshaft") << 15 << QList<int>{15, 16, 17, 18, 20, 21};
    QTest::newRow("desert well") << 16 << QList<int>{15, 16, 17, 18, 20, 21};
    QTest::newRow("geode") << 17 << QList<int>{21};
    QTest::newRow("fortress") << 18 << QList<int>{15, 16, 17, 18, 20, 21};
    QTest::newRow("bastion") << 19 << QList<int>{20, 21};
    QTest::newRow("end city") << 20 << QList<int>{15, 16, 17, 18, 20, 21};
    QTest::newRow("end gateway") << 21 << QList<int>{15, 16, 17, 18, 20, 21};
    QTest::newRow("trail ruins") << 23 << QList<int>{};
    QTest::newRow("trial chambers") << 24 << QList<int>{};
}

void TestStructures::availabilityBeforeTheData()
{
    QFETCH(int, type);
    QFETCH(QList<int>, available);
    QList<int> found;
    for (const int mc : {15, 16, 17, 18, 20, 21}) {
        StructureConfig config;
        if (getStructureConfig(type, mc, &config)) {
            found.append(mc);
            QCOMPARE(config.type, type);
        }
    }
    QCOMPARE(found, available);
}

void TestStructures::unknownTypesAnswerNothing()
{
    const auto data = handmadeRelease();
    for (const int type : {0, -1, 25, 999, 1000, 1001}) {
        for (const int mc : {15, 20, 28, 1201}) {
            StructureConfig config;
            Pos pos;
            QVERIFY(!getStructureConfig(type, mc, &config));
            QVERIFY(!getStructureConfig(type, mc, data.get(), &config));
            QVERIFY(!getStructurePos(type, mc, 1, 0, 0, &pos));
        }
    }
    // A data-driven id without its release's data places nothing from a set.
    StructureConfig config;
    QVERIFY(!getStructureConfig(Village, 28, nullptr, &config));
}

void TestStructures::perChunkKindsUseSingleChunkRegions()
{
    const auto data = handmadeRelease();
    for (const int type : {14, 15, 16, 17, 21, 22}) {
        StructureConfig config;
        const bool fromSets = type == BuriedTreasure;
        QVERIFY2(fromSets ? getStructureConfig(type, 28, data.get(), &config) : getStructureConfig(type, 21, &config),
                 qPrintable(QString::number(type)));
        QCOMPARE(config.regionSize, 1);
    }
    StructureConfig treasure;
    QVERIFY(getStructureConfig(BuriedTreasure, 28, data.get(), &treasure));
    QCOMPARE(treasure.offsetX, 9);
    QCOMPARE(treasure.offsetZ, 9);
    QCOMPARE(treasure.frequencyMethod, FrequencyMethod::LegacyType2);
    StructureConfig outpost;
    QVERIFY(getStructureConfig(Outpost, 28, data.get(), &outpost));
    QCOMPARE(outpost.exclusionType, int(Village));
    QCOMPARE(outpost.exclusionChunks, 10);
}

void TestStructures::attemptsStayInTheirRegion()
{
    const auto data = handmadeRelease();
    for (const int type : {5, 9, 18, 20}) {
        StructureConfig config;
        QVERIFY(getStructureConfig(type, 20, &config));
        for (const quint64 seed : {quint64(0), quint64(-1), quint64(114514)}) {
            for (int rz = -3; rz <= 2; ++rz) {
                for (int rx = -3; rx <= 2; ++rx) {
                    Pos pos;
                    QVERIFY(getStructurePos(config, seed, rx, rz, &pos));
                    const qint64 chunkX = floorDiv(pos.x, 16);
                    const qint64 chunkZ = floorDiv(pos.z, 16);
                    QCOMPARE(floorDiv(chunkX, config.regionSize), qint64(rx));
                    QCOMPARE(floorDiv(chunkZ, config.regionSize), qint64(rz));
                    // Never in the padding at the region's far side.
                    QVERIFY(chunkX - qint64(rx) * config.regionSize < config.regionSize - config.separation);
                    QVERIFY(chunkZ - qint64(rz) * config.regionSize < config.regionSize - config.separation);
                }
            }
        }
    }
    // Far out, the block coordinates no longer fit: no position rather than a wrapped one.
    Pos pos;
    QVERIFY(!getStructurePos(Village, 20, 0, 2000000000, 0, &pos));
}

void TestStructures::frequencyThinsAttempts()
{
    // Over many chunks each kind keeps about its published share.
    const struct
    {
        int type;
        int mc;
        double share;
    } kinds[] = {{BuriedTreasure, 21, 0.01},
                 {Mineshaft, 21, 0.004},
                 {DesertWell, 21, 0.001},
                 {Geode, 21, 1.0 / 24},
                 {Outpost, 21, 0.2}};
    for (const auto& kind : kinds) {
        StructureConfig config;
        QVERIFY(getStructureConfig(kind.type, kind.mc, &config));
        const int side = kind.type == Outpost ? 120 : 400;
        int kept = 0;
        for (int z = 0; z < side; ++z) {
            for (int x = 0; x < side; ++x) {
                Pos pos;
                kept += getStructurePos(config, 42, x, z, &pos) ? 1 : 0;
            }
        }
        const double share = double(kept) / (side * side);
        QVERIFY2(share > kind.share * 0.7 && share < kind.share * 1.3,
                 qPrintable(QStringLiteral("type %1 kept %2").arg(kind.type).arg(share)));
    }
}

void TestStructures::mineshaftRoomIsNeverOverrun()
{
    const int guard = 0x5EED;
    QVector<Pos> all(4096, Pos{guard, guard});
    const int count = getMineshafts(21, 7, -40, -40, 39, 39, all.data(), all.size());
    QVERIFY(count > 3);
    QVERIFY(count < all.size());
    for (int i = 0; i < count; ++i) {
        // Inclusive bounds, positions at chunk · 16.
        QVERIFY(all[i].x % 16 == 0 && all[i].x >= -640 && all[i].x <= 39 * 16);
        QVERIFY(all[i].z % 16 == 0 && all[i].z >= -640 && all[i].z <= 39 * 16);
    }

    QVector<Pos> small(4, Pos{guard, guard});
    QCOMPARE(getMineshafts(21, 7, -40, -40, 39, 39, small.data(), 2), count);
    QCOMPARE(small[0].x, all[0].x);
    QCOMPARE(small[1].z, all[1].z);
    QCOMPARE(small[2].x, guard);
    QCOMPARE(small[3].z, guard);

    QCOMPARE(getMineshafts(21, 7, -40, -40, 39, 39, nullptr, 0), count);
    QCOMPARE(getMineshafts(21, 7, 5, 5, 4, 4, small.data(), 4), 0);
    // The edges count: a single-chunk query finds what the big one found there.
    const int cx = all[0].x / 16;
    const int cz = all[0].z / 16;
    QCOMPARE(getMineshafts(21, 7, cx, cz, cx, cz, small.data(), 4), 1);
}

void TestStructures::endIslandsAgreeWithType22()
{
    int chunksWithIslands = 0;
    int pairs = 0;
    for (int cz = -200; cz < 200; cz += 3) {
        for (int cx = -200; cx < 200; cx += 3) {
            EndIslandPos islands[2];
            const int count = getEndIslands(islands, 28, 99, cx, cz);
            QVERIFY(count >= 0 && count <= 2);
            Pos pos;
            const bool placed = getStructurePos(EndIsland, 28, 99, cx, cz, &pos);
            QCOMPARE(placed, count > 0);
            if (count == 0)
                continue;
            ++chunksWithIslands;
            pairs += count == 2 ? 1 : 0;
            QCOMPARE(pos.x, islands[0].x);
            QCOMPARE(pos.z, islands[0].z);
            for (int i = 0; i < count; ++i) {
                QVERIFY(islands[i].y >= 55 && islands[i].y <= 70);
                QVERIFY(islands[i].radius > 0);
                QCOMPARE(floorDiv(islands[i].x, 16), qint64(cx));
                QCOMPARE(floorDiv(islands[i].z, 16), qint64(cz));
            }
            // Never on the central island or in its void ring.
            QVERIFY(qint64(pos.x) * pos.x + qint64(pos.z) * pos.z > 1000LL * 1000LL);
        }
    }
    QVERIFY(chunksWithIslands > 0);
    QVERIFY(pairs > 0 && pairs < chunksWithIslands);
}

void TestStructures::strongholdRings_data()
{
    QTest::addColumn<bool>("fromSets");
    QTest::addColumn<int>("mc");

    QTest::newRow("constants, id 20") << false << 20;
    QTest::newRow("release sets, id 28") << true << 28;
}

void TestStructures::strongholdRings()
{
    QFETCH(bool, fromSets);
    QFETCH(int, mc);
    const auto data = handmadeRelease();
    StrongholdIter it;
    QCOMPARE(fromSets ? initFirstStronghold(&it, mc, 0, data.get()) : initFirstStronghold(&it, mc, 0), 128);

    // V12: the first ring of seed 0, unsnapped.
    const QList<QPoint> firstRing{{-13, -106}, {121, 52}, {-92, 69}};
    for (const QPoint& chunk : firstRing) {
        QVERIFY(nextStronghold(&it, nullptr) > 0);
        QCOMPARE(QPoint(it.pos.x, it.pos.z), chunk * 16);
    }
    // V13: the ring sizes.
    QList<int> sizes{3};
    int lastRing = 0;
    while (nextStronghold(&it, nullptr) > 0) {
        const int ring = it.inRing == 0 ? it.ring - 1 : it.ring;
        if (ring != lastRing)
            sizes.append(0);
        lastRing = ring;
        ++sizes.last();
    }
    QCOMPARE(sizes, QList<int>({3, 6, 10, 15, 21, 28, 36, 9}));
}

void TestStructures::strongholdCountsDown()
{
    StrongholdIter it;
    QCOMPARE(initFirstStronghold(&it, 15, 114514), 128);
    QList<int> counts;
    for (int i = 0; i < 130; ++i)
        counts.append(nextStronghold(&it, nullptr));
    for (int i = 0; i < 128; ++i)
        QCOMPARE(counts.at(i), 128 - i);
    QCOMPARE(counts.at(128), 0);
    QCOMPARE(counts.at(129), 0);

    // Without the release's data the shared rings stand in; data without them places none.
    StrongholdIter without;
    QCOMPARE(initFirstStronghold(&without, 28, 0, nullptr), 128);
    ReleaseData setsWithoutRings;
    StrongholdIter broken;
    QCOMPARE(initFirstStronghold(&broken, 28, 0, &setsWithoutRings), 0);
    QCOMPARE(nextStronghold(&broken, nullptr), 0);
}

void TestStructures::releaseConfigs_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<qint64>>("numbers"); // spacing, separation, salt, triangular, weight, total, offset
    QTest::addColumn<double>("frequency");

    for (const auto& [release, mc] : {std::pair<QString, int>{"1.18.2", 22}, {"1.21.4", 28}}) {
        const QByteArray tag = release.toLatin1();
        QTest::addRow("%s villages", tag.constData())
            << release << mc << 5 << QList<qint64>{34, 8, 10387312, 0, 1, 1, 0} << 1.0;
        QTest::addRow("%s end cities", tag.constData())
            << release << mc << 20 << QList<qint64>{20, 11, 10387313, 1, 1, 1, 0} << 1.0;
        QTest::addRow("%s monuments", tag.constData())
            << release << mc << 8 << QList<qint64>{32, 5, 10387313, 1, 1, 1, 0} << 1.0;
        QTest::addRow("%s fortress", tag.constData())
            << release << mc << 18 << QList<qint64>{27, 4, 30084232, 0, 2, 5, 0} << 1.0;
        QTest::addRow("%s bastion", tag.constData())
            << release << mc << 19 << QList<qint64>{27, 4, 30084232, 0, 3, 5, 0} << 1.0;
        // 1.18.2 gives no frequency; the 1.19 values stand in.
        QTest::addRow("%s buried treasure", tag.constData())
            << release << mc << 14 << QList<qint64>{1, 0, 0, 0, 1, 1, 9} << 0.01;
        QTest::addRow("%s mineshafts", tag.constData())
            << release << mc << 15 << QList<qint64>{1, 0, 0, 0, 1, 1, 0} << 0.004;
        QTest::addRow("%s outposts", tag.constData())
            << release << mc << 10 << QList<qint64>{32, 8, 165745296, 0, 1, 1, 0} << 0.2;
        QTest::addRow("%s nether ruined portals", tag.constData())
            << release << mc << 12 << QList<qint64>{40, 15, 34222645, 0, 1, 1, 0} << 1.0;
    }
}

void TestStructures::releaseConfigs()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    QFETCH(int, type);
    QFETCH(QList<qint64>, numbers);
    QFETCH(double, frequency);
    KEPT_RELEASE_OR_SKIP(data, release);

    StructureConfig config;
    QVERIFY(getStructureConfig(type, mc, data.get(), &config));
    const QList<qint64> read{
        config.regionSize, config.separation,  config.salt,   config.spread == Spread::Triangular ? 1 : 0,
        config.weight,     config.totalWeight, config.offsetX};
    QCOMPARE(read, numbers);
    QCOMPARE(config.offsetZ, config.offsetX);
    QCOMPARE(config.frequency, frequency);
    if (type == Outpost) {
        QCOMPARE(config.exclusionType, int(Village));
        QCOMPARE(config.exclusionChunks, 10);
    }
}

void TestStructures::releaseAvailability_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("mc");
    QTest::addColumn<QList<int>>("missing");

    QTest::newRow("1.18.2") << "1.18.2" << 22 << QList<int>{13, 23, 24};
    QTest::newRow("1.19.4") << "1.19.4" << 24 << QList<int>{23, 24};
    QTest::newRow("1.20.6") << "1.20.6" << 25 << QList<int>{24};
    QTest::newRow("1.21.1") << "1.21.1" << 26 << QList<int>{};
    QTest::newRow("1.21.3") << "1.21.3" << 27 << QList<int>{};
    QTest::newRow("1.21.4") << "1.21.4" << 28 << QList<int>{};
}

void TestStructures::releaseAvailability()
{
    QFETCH(QString, release);
    QFETCH(int, mc);
    QFETCH(QList<int>, missing);
    KEPT_RELEASE_OR_SKIP(data, release);

    QList<int> unsupported;
    for (int type = 1; type <= 24; ++type) {
        StructureConfig config;
        if (!getStructureConfig(type, mc, data.get(), &config))
            unsupported.append(type);
    }
    QCOMPARE(unsupported, missing);
    StrongholdIter it;
    QCOMPARE(initFirstStronghold(&it, mc, 0, data.get()), 128);
}

void TestStructures::releaseVillagesMatchTheGame()
{
    KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
    WORLDGEN_TESTDATA_OR_SKIP(vectors, QStringLiteral("vectors/structures-1.21.4-villages-seed0.csv"));
    StructureConfig config;
    QVERIFY(getStructureConfig(Village, 28, data.get(), &config));

    QFile file(vectors);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split(',');
        // version,seed,set,region_x,region_z,chunk_x,chunk_z,block_x,block_z,passes_frequency_and_exclusion
        if (cells.size() != 10 || cells.at(0).startsWith('#') || cells.at(0) == "version")
            continue;
        Pos pos;
        const bool placed =
            getStructurePos(config, cells.at(1).toULongLong(), cells.at(3).toInt(), cells.at(4).toInt(), &pos);
        QCOMPARE(placed, cells.at(9) == "1");
        if (placed)
            QCOMPARE(QPoint(pos.x, pos.z), QPoint(cells.at(7).toInt(), cells.at(8).toInt()));
        ++rows;
    }
    QCOMPARE(rows, 25);
}

QTEST_GUILESS_MAIN(TestStructures)
#include "tst_structures.moc"
