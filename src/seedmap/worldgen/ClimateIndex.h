#pragma once

#include "seedmap/worldgen/NoiseRouter.h"

#include <QVector>

#include <array>
#include <vector>

namespace worldgen {

struct BiomeParameters;

// A climate as the biome search compares it: temperature, humidity,
// continentalness, erosion, depth and weirdness in whole ten-thousandths, so
// that distances are exact integers and equal distances really are equal.
using ClimatePoint = std::array<qint32, 6>;

ClimatePoint quantiseClimate(const ClimateSample& climate);

// A biome parameter list prepared for the nearest-entry search. Built once
// per list and shared read-only; every search is const.
class ClimateIndex
{
public:
    explicit ClimateIndex(const QVector<BiomeParameters>& list);

    int size() const { return int(m_entries.size()); }
    // The biome number of entry `entry` (list order).
    int biome(int entry) const { return m_entries[size_t(entry)].biome; }

    // The entry nearest to `point`: the smallest sum of squared distances of
    // the six values to the entry's ranges plus the square of its offset; of
    // equally near entries the first in the list. −1 for an empty list.
    // Looks at every entry: this is what the answer means.
    int nearestByScan(const ClimatePoint& point) const;
    // The same entry through a tree of bounding boxes. `hint` is any entry
    // likely to be near (the neighbouring cell's answer) or −1; it only makes
    // the search shorter.
    int nearest(const ClimatePoint& point, int hint = -1) const;

private:
    // Whole numbers held as doubles: below 2^25 each, their squares and sums
    // stay exact (below 2^53), and the compiler turns the distance into
    // branch-free vector code.
    using Box = std::array<double, 6>;

    struct Entry
    {
        Box min{};
        Box max{};
        double offsetSquared = 0;
        int biome = 0;
    };

    // A box around a run of entries: a leaf holds entries [begin, end) of
    // m_order, an inner node two children.
    struct Node
    {
        Box min{};
        Box max{};
        double offsetSquared = 0; // the least of its entries'
        int firstEntry = 0;       // the lowest list index below it
        int left = -1;
        int right = -1;
        int begin = 0;
        int end = 0;
    };

    struct Best
    {
        double distance;
        int entry;
        bool beatenBy(double d, int e) const { return d < distance || (d == distance && e < entry); }
    };

    int build(int begin, int end);
    static double distance(const Box& point, const Box& min, const Box& max, double offsetSquared);
    double distance(const Box& point, int entry) const;
    void search(const Box& point, int node, Best* best) const;

    std::vector<Entry> m_entries; // list order
    std::vector<int> m_order;     // entry numbers in tree order
    std::vector<Node> m_nodes;    // the root first
};

} // namespace worldgen
