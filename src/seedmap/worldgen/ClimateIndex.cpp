#include "seedmap/worldgen/ClimateIndex.h"

#include "seedmap/worldgen/BiomeIds.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace worldgen {

namespace {

// Ten-thousandths are finer than any value the lists write; the game's answers
// at the test data's cells agree with this step. Far-out values are clamped so
// that a sum of squares always fits in 64 bits.
constexpr double Steps = 10000.0;
constexpr double Limit = double(1 << 24);

// Entries per leaf: few enough to scan, enough to keep the tree shallow.
constexpr int LeafSize = 8;

qint32 quantise(double value)
{
    if (std::isnan(value))
        return 0;
    return qint32(std::llround(std::min(std::max(value * Steps, -Limit), Limit)));
}

// How far v lies outside [min, max].
qint64 outside(qint32 v, qint32 min, qint32 max)
{
    return v < min ? qint64(min) - v : (v > max ? qint64(v) - max : 0);
}

} // namespace

ClimatePoint quantiseClimate(const ClimateSample& c)
{
    return {quantise(c.temperature), quantise(c.humidity), quantise(c.continentalness),
            quantise(c.erosion),     quantise(c.depth),    quantise(c.weirdness)};
}

ClimateIndex::ClimateIndex(const QVector<BiomeParameters>& list)
{
    m_entries.reserve(size_t(list.size()));
    for (const BiomeParameters& p : list) {
        const ParameterRange* ranges[] = {&p.temperature, &p.humidity, &p.continentalness,
                                          &p.erosion,     &p.depth,    &p.weirdness};
        Entry e;
        for (int k = 0; k < 6; ++k) {
            e.min[size_t(k)] = quantise(ranges[k]->min);
            e.max[size_t(k)] = quantise(ranges[k]->max);
        }
        const qint64 offset = quantise(p.offset);
        e.offsetSquared = offset * offset;
        e.biome = biomeIdOf(p.biome);
        m_entries.push_back(e);
    }
    m_order.resize(m_entries.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    if (!m_entries.empty())
        build(0, int(m_entries.size()));
}

// Splits the entries across the axis along which their centres spread most,
// half on each side, until a run fits a leaf.
int ClimateIndex::build(int begin, int end)
{
    const int index = int(m_nodes.size());
    m_nodes.emplace_back();
    Node node;
    node.begin = begin;
    node.end = end;
    node.min.fill(std::numeric_limits<qint32>::max());
    node.max.fill(std::numeric_limits<qint32>::min());
    node.offsetSquared = std::numeric_limits<qint64>::max();
    node.firstEntry = std::numeric_limits<int>::max();
    Box lowCentre;
    Box highCentre;
    lowCentre.fill(std::numeric_limits<qint32>::max());
    highCentre.fill(std::numeric_limits<qint32>::min());
    for (int i = begin; i < end; ++i) {
        const Entry& e = m_entries[size_t(m_order[size_t(i)])];
        for (size_t k = 0; k < 6; ++k) {
            node.min[k] = std::min(node.min[k], e.min[k]);
            node.max[k] = std::max(node.max[k], e.max[k]);
            const qint32 centre = qint32((qint64(e.min[k]) + e.max[k]) / 2);
            lowCentre[k] = std::min(lowCentre[k], centre);
            highCentre[k] = std::max(highCentre[k], centre);
        }
        node.offsetSquared = std::min(node.offsetSquared, e.offsetSquared);
        node.firstEntry = std::min(node.firstEntry, m_order[size_t(i)]);
    }
    if (end - begin > LeafSize) {
        size_t axis = 0;
        for (size_t k = 1; k < 6; ++k) {
            if (qint64(highCentre[k]) - lowCentre[k] > qint64(highCentre[axis]) - lowCentre[axis])
                axis = k;
        }
        const auto centre = [this, axis](int entry) {
            const Entry& e = m_entries[size_t(entry)];
            return qint64(e.min[axis]) + e.max[axis];
        };
        const int middle = begin + (end - begin) / 2;
        std::nth_element(m_order.begin() + begin, m_order.begin() + middle, m_order.begin() + end,
                         [&](int a, int b) { return centre(a) < centre(b) || (centre(a) == centre(b) && a < b); });
        node.left = build(begin, middle);
        node.right = build(middle, end);
    }
    m_nodes[size_t(index)] = node;
    return index;
}

qint64 ClimateIndex::distance(const ClimatePoint& point, int entry) const
{
    const Entry& e = m_entries[size_t(entry)];
    qint64 sum = e.offsetSquared;
    for (size_t k = 0; k < 6; ++k) {
        const qint64 d = outside(point[k], e.min[k], e.max[k]);
        sum += d * d;
    }
    return sum;
}

// No entry below `node` is nearer than this.
qint64 ClimateIndex::lowerBound(const ClimatePoint& point, const Node& node) const
{
    qint64 sum = node.offsetSquared;
    for (size_t k = 0; k < 6; ++k) {
        const qint64 d = outside(point[k], node.min[k], node.max[k]);
        sum += d * d;
    }
    return sum;
}

int ClimateIndex::nearestByScan(const ClimatePoint& point) const
{
    Best best{std::numeric_limits<qint64>::max(), -1};
    for (int i = 0; i < size(); ++i) {
        const qint64 d = distance(point, i);
        if (d < best.distance)
            best = {d, i};
    }
    return best.entry;
}

int ClimateIndex::nearest(const ClimatePoint& point, int hint) const
{
    if (m_nodes.empty())
        return -1;
    Best best{std::numeric_limits<qint64>::max(), std::numeric_limits<int>::max()};
    if (hint >= 0 && hint < size())
        best = {distance(point, hint), hint};
    search(point, 0, &best);
    return best.entry;
}

// Visits the nearer child first; skips a box that cannot hold an entry nearer
// than the best so far, or as near and earlier in the list.
void ClimateIndex::search(const ClimatePoint& point, int index, Best* best) const
{
    const Node& node = m_nodes[size_t(index)];
    if (node.left < 0) {
        for (int i = node.begin; i < node.end; ++i) {
            const int entry = m_order[size_t(i)];
            const qint64 d = distance(point, entry);
            if (best->beatenBy(d, entry))
                *best = {d, entry};
        }
        return;
    }
    int first = node.left;
    int second = node.right;
    qint64 firstBound = lowerBound(point, m_nodes[size_t(first)]);
    qint64 secondBound = lowerBound(point, m_nodes[size_t(second)]);
    if (secondBound < firstBound) {
        std::swap(first, second);
        std::swap(firstBound, secondBound);
    }
    if (best->beatenBy(firstBound, m_nodes[size_t(first)].firstEntry))
        search(point, first, best);
    if (best->beatenBy(secondBound, m_nodes[size_t(second)].firstEntry))
        search(point, second, best);
}

} // namespace worldgen
