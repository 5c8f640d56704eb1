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

std::array<double, 6> asBox(const ClimatePoint& point)
{
    std::array<double, 6> box;
    for (size_t k = 0; k < 6; ++k)
        box[k] = point[k];
    return box;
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
        const double offset = quantise(p.offset);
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
    constexpr double Huge = std::numeric_limits<double>::infinity();
    node.min.fill(Huge);
    node.max.fill(-Huge);
    node.offsetSquared = Huge;
    node.firstEntry = std::numeric_limits<int>::max();
    Box lowCentre;
    Box highCentre;
    lowCentre.fill(Huge);
    highCentre.fill(-Huge);
    for (int i = begin; i < end; ++i) {
        const Entry& e = m_entries[size_t(m_order[size_t(i)])];
        for (size_t k = 0; k < 6; ++k) {
            node.min[k] = std::min(node.min[k], e.min[k]);
            node.max[k] = std::max(node.max[k], e.max[k]);
            const double centre = e.min[k] + e.max[k];
            lowCentre[k] = std::min(lowCentre[k], centre);
            highCentre[k] = std::max(highCentre[k], centre);
        }
        node.offsetSquared = std::min(node.offsetSquared, e.offsetSquared);
        node.firstEntry = std::min(node.firstEntry, m_order[size_t(i)]);
    }
    if (end - begin > LeafSize) {
        size_t axis = 0;
        for (size_t k = 1; k < 6; ++k) {
            if (highCentre[k] - lowCentre[k] > highCentre[axis] - lowCentre[axis])
                axis = k;
        }
        const auto centre = [this, axis](int entry) {
            const Entry& e = m_entries[size_t(entry)];
            return e.min[axis] + e.max[axis];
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

// The squared distance of `point` to a box, plus the offset term; for a
// node's box no entry below it is nearer.
double ClimateIndex::distance(const Box& point, const Box& min, const Box& max, double offsetSquared)
{
    double sum = offsetSquared;
    for (size_t k = 0; k < 6; ++k) {
        const double d = std::max(min[k] - point[k], 0.0) + std::max(point[k] - max[k], 0.0);
        sum += d * d;
    }
    return sum;
}

double ClimateIndex::distance(const Box& point, int entry) const
{
    const Entry& e = m_entries[size_t(entry)];
    return distance(point, e.min, e.max, e.offsetSquared);
}

int ClimateIndex::nearestByScan(const ClimatePoint& point) const
{
    const Box p = asBox(point);
    Best best{std::numeric_limits<double>::infinity(), -1};
    for (int i = 0; i < size(); ++i) {
        const double d = distance(p, i);
        if (d < best.distance)
            best = {d, i};
    }
    return best.entry;
}

int ClimateIndex::nearest(const ClimatePoint& point, int hint) const
{
    if (m_nodes.empty())
        return -1;
    const Box p = asBox(point);
    Best best{std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()};
    if (hint >= 0 && hint < size())
        best = {distance(p, hint), hint};
    search(p, 0, &best);
    return best.entry;
}

// Visits the nearer child first; skips a box that cannot hold an entry nearer
// than the best so far, or as near and earlier in the list.
void ClimateIndex::search(const Box& point, int index, Best* best) const
{
    const Node& node = m_nodes[size_t(index)];
    if (node.left < 0) {
        for (int i = node.begin; i < node.end; ++i) {
            const int entry = m_order[size_t(i)];
            const double d = distance(point, entry);
            if (best->beatenBy(d, entry))
                *best = {d, entry};
        }
        return;
    }
    const Node* first = &m_nodes[size_t(node.left)];
    const Node* second = &m_nodes[size_t(node.right)];
    double firstBound = distance(point, first->min, first->max, first->offsetSquared);
    double secondBound = distance(point, second->min, second->max, second->offsetSquared);
    int firstIndex = node.left;
    int secondIndex = node.right;
    if (secondBound < firstBound) {
        std::swap(first, second);
        std::swap(firstBound, secondBound);
        std::swap(firstIndex, secondIndex);
    }
    if (best->beatenBy(firstBound, first->firstEntry))
        search(point, firstIndex, best);
    if (best->beatenBy(secondBound, second->firstEntry))
        search(point, secondIndex, best);
}

} // namespace worldgen
