#include "seedmap/StructureSearch.h"

#include "seedmap/DataReady.h"
#include "seedmap/SeedMapTables.h"
#include "seedmap/StructureWalk.h"
#include "seedmap/worldgen/WorldGen.h"

#include <algorithm>
#include <vector>

namespace SeedMap {

namespace {

using namespace worldgen;

constexpr int MinRadius = 64;
constexpr int MaxRadius = 6000;
constexpr qint64 MaxMineshaftRoom = 8192;
// Per-chunk kinds try at most this many chunks along each axis (plus one).
constexpr qint64 ChunkSpanLimit = 260;

struct SearchHit
{
    int type = 0;
    int x = 0;
    int z = 0;
    double distSq = 0.0;
};

bool placedPerChunk(int type)
{
    return type == BuriedTreasure || type == DesertWell || type == Geode || type == EndGateway || type == EndIsland;
}

// One search: its circle, its generator and the hits found so far.
class Search
{
public:
    Search(quint64 seed, int mc, int dim, int centreX, int centreZ, int radius, const std::atomic<bool>* stop)
        : m_seed(seed), m_mc(mc), m_dim(dim), m_centreX(centreX), m_centreZ(centreZ), m_radius(radius),
          m_radiusSq(double(radius) * radius), m_stop(stop)
    {
        setupGenerator(&m_g, mc, 0);
        applySeed(&m_g, dim, seed);
        m_cx0 = floorDiv(qint64(centreX) - radius, 16);
        m_cx1 = floorDiv(qint64(centreX) + radius, 16);
        m_cz0 = floorDiv(qint64(centreZ) - radius, 16);
        m_cz1 = floorDiv(qint64(centreZ) + radius, 16);
    }

    void searchKind(int type)
    {
        if (type == Stronghold)
            strongholds();
        else if (type == Mineshaft)
            mineshafts();
        else if (isKitType(type))
            attempts(type);
    }

    std::vector<SearchHit>& hits() { return m_hits; }

private:
    double distSq(qint64 x, qint64 z) const
    {
        const double dx = double(x) - m_centreX;
        const double dz = double(z) - m_centreZ;
        return dx * dx + dz * dz;
    }

    // Keeps the position when it lies in the circle (its rim included) and,
    // asked last because it costs most, when `viable` says a structure is there.
    template <typename Viable> void test(int type, qint64 x, qint64 z, Viable viable)
    {
        const double d = distSq(x, z);
        if (d <= m_radiusSq && viable())
            m_hits.push_back(SearchHit{type, int(x), int(z), d});
    }

    void test(int type, qint64 x, qint64 z)
    {
        test(type, x, z, [] { return true; });
    }

    void strongholds()
    {
        if (m_dim != Overworld)
            return;
        walkStrongholds(m_g, m_mc, m_seed, qint64(m_centreX) - m_radius, qint64(m_centreX) + m_radius,
                        qint64(m_centreZ) - m_radius, qint64(m_centreZ) + m_radius, [this](Pos pos) {
            test(Stronghold, pos.x, pos.z);
            return true;
        });
    }

    void mineshafts()
    {
        if (m_dim != Overworld)
            return;
        const qint64 room = qMin((m_cx1 - m_cx0 + 1) * (m_cz1 - m_cz0 + 1), MaxMineshaftRoom);
        if (room <= 0)
            return;
        std::vector<Pos> found(static_cast<size_t>(room));
        const int count =
            getMineshafts(m_mc, m_seed, int(m_cx0), int(m_cz0), int(m_cx1), int(m_cz1), found.data(), int(room));
        for (int i = 0; i < qMin<qint64>(count, room); ++i)
            test(Mineshaft, qint64(found[size_t(i)].x) + 8, qint64(found[size_t(i)].z) + 8);
    }

    void attempts(int type)
    {
        StructureConfig config;
        if (!getStructureConfig(type, m_mc, &config))
            return;
        if (placedPerChunk(type))
            chunkAttempts(type, config);
        else
            regionAttempts(type, config);
    }

    // Beyond a span of ChunkSpanLimit chunks only every step-th chunk is tried.
    void chunkAttempts(int type, const StructureConfig& config)
    {
        const qint64 span = qMax(m_cx1 - m_cx0, m_cz1 - m_cz0);
        const qint64 step = span <= ChunkSpanLimit ? 1 : (span + ChunkSpanLimit - 1) / ChunkSpanLimit;
        // Gateways and islands are taken as they come; the layer has no viability for them.
        const bool checkViable = type != EndGateway && type != EndIsland;
        for (qint64 cz = m_cz0; cz <= m_cz1; cz += step) {
            if (stopRequested(m_stop))
                return;
            for (qint64 cx = m_cx0; cx <= m_cx1; cx += step) {
                Pos pos;
                if (getStructurePos(config, m_seed, int(cx), int(cz), &pos))
                    test(type, pos.x, pos.z,
                         [&] { return !checkViable || isViableStructurePos(type, m_g, pos.x, pos.z, 0); });
            }
        }
    }

    void regionAttempts(int type, const StructureConfig& config)
    {
        const qint64 regionBlocks = qMax<qint64>(qint64(config.regionSize) * 16, 16);
        walkRegionAttempts(config, regionBlocks, m_seed, qint64(m_centreX) - m_radius, qint64(m_centreX) + m_radius,
                           qint64(m_centreZ) - m_radius, qint64(m_centreZ) + m_radius, m_stop, [&](Pos pos) {
                               test(type, pos.x, pos.z,
                                    [&] { return isViableStructurePos(type, m_g, pos.x, pos.z, 0); });
                           });
    }

    Generator m_g;
    const quint64 m_seed;
    const int m_mc;
    const int m_dim;
    const int m_centreX;
    const int m_centreZ;
    const int m_radius;
    const double m_radiusSq;
    const std::atomic<bool>* m_stop;
    qint64 m_cx0 = 0;
    qint64 m_cx1 = 0;
    qint64 m_cz0 = 0;
    qint64 m_cz1 = 0;
    std::vector<SearchHit> m_hits;
};

QList<int> kindsFor(int type, int dim)
{
    if (type >= 0)
        return {type};
    QList<int> kinds;
    for (const CatalogueEntry& entry : structureCatalogue(dim))
        kinds.append(entry.type);
    return kinds;
}

} // namespace

QList<StructureHit> findStructures(quint64 seed, int mc, int dim, int type, int centreX, int centreZ, int radius,
                                   int maxCount, const std::atomic<bool>* stop)
{
    QList<StructureHit> result;
    if (maxCount < 1 || !dataReady(mc))
        return result;
    Search search(seed, mc, dim, centreX, centreZ, qBound(MinRadius, radius, MaxRadius), stop);
    for (int kind : kindsFor(type, dim)) {
        if (stopRequested(stop))
            break;
        search.searchKind(kind);
    }

    std::vector<SearchHit>& hits = search.hits();
    std::sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) { return a.distSq < b.distSq; });
    // The same hit has the same distance, so a duplicate can only sit in the
    // run of equal distances the result is filling now.
    double runDistSq = -1.0;
    int runStart = 0;
    for (const SearchHit& hit : hits) {
        if (hit.distSq != runDistSq) {
            runDistSq = hit.distSq;
            runStart = result.size();
        }
        const StructureHit found{hit.type, hit.x, hit.z};
        if (std::find(result.cbegin() + runStart, result.cend(), found) != result.cend())
            continue;
        result.append(found);
        if (result.size() >= maxCount)
            break;
    }
    return result;
}

} // namespace SeedMap
