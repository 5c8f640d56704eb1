#pragma once

#include "seedmap/worldgen/NormalNoise.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

namespace worldgen {

// The noise-router entries the seed map reads, in the order compileRouter
// makes its roots.
enum class RouterEntry { Temperature, Vegetation, Continents, Erosion, Ridges, Depth, InitialDensity };
constexpr int RouterEntryCount = 7;

// Where a graph's references lead: the release's density functions and noises
// by id ("minecraft:overworld/continents"), and for the 1.18 layout the noise
// settings' terrain shaper.
struct DensitySources
{
    const QHash<QString, QJsonValue>* functions = nullptr;
    const QHash<QString, QJsonObject>* noises = nullptr;
    QJsonObject terrainShaper;
};

// Density functions compiled into one immutable node graph: references by id
// resolved (each function compiled once, however often it is referenced), the
// noises it samples listed. Built once per release and shared read-only; the
// seeded noises live in DensityNoises and the evaluation in DensityEvaluator.
class DensityGraph
{
public:
    // Compiles each of `roots` (density functions as written in the data). A
    // type outside the supported set, a reference cycle or a missing
    // reference or noise gives null and a reason naming it.
    static std::shared_ptr<const DensityGraph> compile(const QVector<QJsonValue>& roots, const DensitySources& sources,
                                                       QString* error);
    // The RouterEntry entries of the noise settings `settings` (one file of
    // noise_settings/), in RouterEntry order.
    static std::shared_ptr<const DensityGraph> compileRouter(const QJsonObject& settings,
                                                             const DensitySources& sources, QString* error);

    // The noise_router keys of the RouterEntry entries, in their order.
    static QStringList routerEntryNames();

    int rootCount() const { return m_roots.size(); }
    // The noises the graph samples, by id, in the order DensityNoises seeds them.
    const QVector<QString>& noiseIds() const { return m_noiseIds; }
    const QVector<NoiseParameters>& noiseParameters() const { return m_noiseParameters; }

private:
    friend class DensityCompiler;
    friend class DensityEvaluator;

    enum class Op : quint8 {
        Constant,
        Add,
        Mul,
        Abs,
        Clamp,
        QuarterNegative,
        YClampedGradient,
        ShiftedNoise,
        ShiftA,
        ShiftB,
        Spline,
    };

    struct Node
    {
        Op op = Op::Constant;
        bool usesY = false; // false: the value is the same all down a column
        int a = -1;         // arguments: node indices
        int b = -1;
        int c = -1;
        int noise = -1;     // index into the noise lists, or the spline index
        double p[4] = {};   // constants of the op (value, bounds, scales, gradient ends)
    };

    struct SplinePoint
    {
        float location = 0.0f;
        float value = 0.0f;
        float derivative = 0.0f;
        int nested = -1; // a spline index standing in for `value`
    };

    struct Spline
    {
        int coordinate = -1; // node index
        std::vector<SplinePoint> points;
    };

    std::vector<Node> m_nodes;
    std::vector<Spline> m_splines;
    QVector<int> m_roots;
    QVector<QString> m_noiseIds;
    QVector<NoiseParameters> m_noiseParameters;
};

// The seeded noises of one graph for one world seed; plain values.
class DensityNoises
{
public:
    DensityNoises() = default;
    DensityNoises(const DensityGraph& graph, quint64 seed);

    bool isEmpty() const { return m_noises.empty(); }
    const NormalNoise& at(int index) const { return m_noises[size_t(index)]; }
    // Lattice cells a sampler keeps for all noises, and where noise `index`'s begin.
    int latticeCellCount() const { return m_cellCount; }
    int firstLatticeCell(int index) const { return m_firstCell[size_t(index)]; }

private:
    std::vector<NormalNoise> m_noises;
    std::vector<int> m_firstCell;
    int m_cellCount = 0;
};

// Samples a graph's roots at block positions. Values that stay the same down a
// column are kept for the last column asked, so a column walked from the top
// computes its climate once; the results are those of a plain evaluation. One
// evaluator per thread.
class DensityEvaluator
{
public:
    DensityEvaluator(const DensityGraph& graph, const DensityNoises& noises);

    double sample(int root, int x, int y, int z);

private:
    double value(int node);
    double compute(const DensityGraph::Node& node);
    double noise(int index, double x, double y, double z);
    float splineValue(int spline);

    const DensityGraph& m_graph;
    const DensityNoises& m_noises;
    std::vector<double> m_memo;
    std::vector<quint64> m_memoStamp;
    std::vector<LatticeCell> m_latticeCells;
    quint64 m_stamp = 0;
    quint64 m_columnStamp = 0;
    quint64 m_pointStamp = 0;
    bool m_haveColumn = false;
    int m_x = 0;
    int m_y = 0;
    int m_z = 0;
};

} // namespace worldgen
