#include "seedmap/worldgen/DensityGraph.h"
#include "seedmap/worldgen/NoiseRouter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <array>
#include <cmath>

using namespace worldgen;

// The noise maths and the density-function compiler over handmade fixtures.
class TestNoise : public QObject
{
    Q_OBJECT

private slots:
    void gradientNoiseIsZeroOnTheLattice();
    void gradientNoiseIsContinuousAcrossCells();
    void cachedLatticeCellsAnswerAsFreshSamples_data();
    void cachedLatticeCellsAnswerAsFreshSamples();
    void octaveInputsWrapWithoutAJump();
    void octaveSumsAreDeterministicAndBounded_data();
    void octaveSumsAreDeterministicAndBounded();
    void splines_data();
    void splines();
    void nodeTypes_data();
    void nodeTypes();
    void noiseNodesReadTheNoiseWhereTheGameDoes();
    void terrainShaperFoldsWeirdnessAndShiftsTheOffset();
    void refusals_data();
    void refusals();
    void surfaceSearch_data();
    void surfaceSearch();
};

namespace {

QJsonValue json(const char* text)
{
    const QByteArray wrapped = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

// A small noise file, as the data keeps them.
QJsonObject noiseFile(int firstOctave, const QVector<double>& amplitudes)
{
    QJsonArray a;
    for (double v : amplitudes)
        a.append(v);
    return QJsonObject{{QStringLiteral("firstOctave"), firstOctave}, {QStringLiteral("amplitudes"), a}};
}

struct Fixture
{
    QHash<QString, QJsonValue> functions;
    QHash<QString, QJsonObject> noises;

    DensitySources sources() const
    {
        DensitySources s;
        s.functions = &functions;
        s.noises = &noises;
        return s;
    }
};

double evaluate(const Fixture& fixture, const QJsonValue& function, int x, int y, int z, QString* error = nullptr)
{
    const auto graph = DensityGraph::compile({function}, fixture.sources(), error);
    if (!graph)
        return std::nan("");
    const DensityNoises noises(*graph, 42);
    DensityEvaluator evaluator(*graph, noises);
    return evaluator.sample(0, x, y, z);
}

} // namespace

void TestNoise::gradientNoiseIsZeroOnTheLattice()
{
    for (qint64 seed : {0LL, 1LL, -7LL}) {
        Xoroshiro random(seed);
        const ImprovedNoise noise(random);
        const auto& o = noise.origin();
        for (int i = -3; i <= 3; ++i) {
            for (int j = -3; j <= 3; ++j) {
                for (int k = -3; k <= 3; ++k)
                    QVERIFY(std::abs(noise.sample(i - o[0], j - o[1], k - o[2])) < 1e-9);
            }
        }
    }
}

void TestNoise::gradientNoiseIsContinuousAcrossCells()
{
    Xoroshiro random(5);
    const ImprovedNoise noise(random);
    const auto& o = noise.origin();
    const double eps = 1e-9;
    for (int border = -4; border <= 4; ++border) {
        for (double u : {0.13, 0.5, 0.91}) {
            // Across an x, a y and a z border of the lattice.
            const double bx = border - o[0], by = border - o[1], bz = border - o[2];
            QVERIFY(std::abs(noise.sample(bx - eps, u, u) - noise.sample(bx + eps, u, u)) < 1e-6);
            QVERIFY(std::abs(noise.sample(u, by - eps, u) - noise.sample(u, by + eps, u)) < 1e-6);
            QVERIFY(std::abs(noise.sample(u, u, bz - eps) - noise.sample(u, u, bz + eps)) < 1e-6);
        }
    }
}

void TestNoise::cachedLatticeCellsAnswerAsFreshSamples_data()
{
    // A walk of 400 steps from `start` by `step` (block units of the noise's input).
    QTest::addColumn<QVector<double>>("start");
    QTest::addColumn<QVector<double>>("step");
    QTest::newRow("a row of 1:4 cells") << QVector<double>{-200, 0, 37} << QVector<double>{1, 0, 0};
    QTest::newRow("across every axis") << QVector<double>{-3.3, -2.2, -1.1} << QVector<double>{0.37, 0.29, 0.41};
    // Whole periods of the permutation: the same packed cell, so every step hits.
    QTest::newRow("whole periods") << QVector<double>{0.5, 0.25, 0.75} << QVector<double>{256, 256, -256};
    QTest::newRow("far out, inputs wrapped") << QVector<double>{3.0e7, 5, -3.0e7} << QVector<double>{97.5, 0, -13.25};
}

// Neighbouring samples share a sampler's cached lattice cells; whatever the
// walk, each must answer exactly as a sample with nothing cached.
void TestNoise::cachedLatticeCellsAnswerAsFreshSamples()
{
    QFETCH(QVector<double>, start);
    QFETCH(QVector<double>, step);
    Xoroshiro r1(114514), r2(114514);
    const ImprovedNoise gradient(r1);
    const NormalNoise normal(r2, NoiseParameters{-9, {1, 1, 2, 2, 2, 1, 1, 1, 1}});
    LatticeCell gradientCell;
    std::vector<LatticeCell> normalCells(size_t(normal.latticeCellCount()));
    for (int i = 0; i < 400; ++i) {
        const double x = start[0] + i * step[0], y = start[1] + i * step[1], z = start[2] + i * step[2];
        QCOMPARE(gradient.sample(x, y, z, &gradientCell), gradient.sample(x, y, z));
        QCOMPARE(normal.sample(x, y, z, normalCells.data()), normal.sample(x, y, z));
    }
}

// Inputs near the origin skip the wrap's arithmetic; one period further out
// they take it, and must land on the very same value.
void TestNoise::octaveInputsWrapWithoutAJump()
{
    Xoroshiro random(7);
    const OctaveNoise octaves(random, NoiseParameters{0, {1.0}});
    constexpr double Period = 33554432.0;
    for (double x : {0.375, -5.75, 1000.125, 8388607.5, -8388607.5}) {
        QCOMPARE(octaves.sample(x + Period, 0.5, -x), octaves.sample(x, 0.5, -x));
        QCOMPARE(octaves.sample(x - Period, 0.5, x + 2 * Period), octaves.sample(x, 0.5, x));
    }
}

void TestNoise::octaveSumsAreDeterministicAndBounded_data()
{
    QTest::addColumn<int>("firstOctave");
    QTest::addColumn<QVector<double>>("amplitudes");
    QTest::newRow("one octave") << 0 << QVector<double>{1.0};
    QTest::newRow("gaps and a heavy top") << -9 << QVector<double>{1, 1, 2, 2, 2, 1, 1, 1, 1};
    QTest::newRow("trailing zeros") << -7 << QVector<double>{1, 2, 1, 0, 0, 0};
    QTest::newRow("leading zero") << -4 << QVector<double>{0, 1.5, 0, 1};
    QTest::newRow("sixteen octaves") << -16 << QVector<double>(16, 1.0);
}

void TestNoise::octaveSumsAreDeterministicAndBounded()
{
    QFETCH(int, firstOctave);
    QFETCH(QVector<double>, amplitudes);
    const NoiseParameters parameters{firstOctave, amplitudes};
    Xoroshiro r1(114514), r2(114514), r3(114514), r4(114514), other(1);
    const OctaveNoise octaves(r1, parameters), octavesAgain(r2, parameters);
    const NormalNoise normal(r3, parameters), normalAgain(r4, parameters), normalOther(other, parameters);

    bool differsFromOtherSeed = false;
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            const double x = (i - 128) * 3.7, y = 11.0, z = (j - 128) * 5.3;
            const double o = octaves.sample(x, y, z);
            const double n = normal.sample(x, y, z);
            QCOMPARE(octavesAgain.sample(x, y, z), o);
            QCOMPARE(normalAgain.sample(x, y, z), n);
            QVERIFY2(std::abs(o) <= octaves.maxValue(), qPrintable(QString::number(o)));
            QVERIFY2(std::abs(n) <= normal.maxValue(), qPrintable(QString::number(n)));
            differsFromOtherSeed = differsFromOtherSeed || normalOther.sample(x, y, z) != n;
        }
    }
    QVERIFY(differsFromOtherSeed);
}

void TestNoise::splines_data()
{
    QTest::addColumn<QString>("spline");
    QTest::addColumn<double>("expected");
    // Hermite on [0, 1] from (0, 0) to (1, 1) with flat ends is the smoothstep 3t² − 2t³.
    const char* smooth = R"({"coordinate": %1, "points": [
        {"location": 0, "value": 0, "derivative": 0}, {"location": 1, "value": 1, "derivative": 0}]})";
    QTest::newRow("constant") << "2.5" << 2.5;
    QTest::newRow("one point, on it") << R"({"coordinate": 0, "points": [{"location": 0, "value": 2, "derivative": 0.5}]})" << 2.0;
    QTest::newRow("one point, right of it") << R"({"coordinate": 1, "points": [{"location": 0, "value": 2, "derivative": 0.5}]})" << 2.5;
    QTest::newRow("one point, left of it") << R"({"coordinate": -2, "points": [{"location": 0, "value": 2, "derivative": 0.5}]})" << 1.0;
    QTest::newRow("two points, middle") << QString::fromLatin1(smooth).arg(0.5) << 0.5;
    QTest::newRow("two points, quarter") << QString::fromLatin1(smooth).arg(0.25) << 0.15625;
    QTest::newRow("two points, on the second") << QString::fromLatin1(smooth).arg(1) << 1.0;
    QTest::newRow("matching slopes make a line") << R"({"coordinate": 0.3, "points": [
        {"location": 0, "value": 0, "derivative": 1}, {"location": 1, "value": 1, "derivative": 1}]})" << 0.3;
    QTest::newRow("slope at the start only") << R"({"coordinate": 0.5, "points": [
        {"location": 0, "value": 0, "derivative": 2}, {"location": 1, "value": 0, "derivative": 0}]})" << 0.25;
    QTest::newRow("wide segment") << R"({"coordinate": 3, "points": [
        {"location": 2, "value": 1, "derivative": 0}, {"location": 6, "value": 5, "derivative": 0}]})" << 1.625;
    QTest::newRow("before the first point") << R"({"coordinate": -1, "points": [
        {"location": 0, "value": 1, "derivative": 2}, {"location": 1, "value": 3, "derivative": 1}]})" << -1.0;
    QTest::newRow("after the last point") << R"({"coordinate": 3, "points": [
        {"location": 0, "value": 1, "derivative": 2}, {"location": 1, "value": 3, "derivative": 1}]})" << 5.0;
    QTest::newRow("nested") << R"({"coordinate": 0.5, "points": [
        {"location": 0, "value": {"coordinate": 1, "points": [{"location": 0, "value": 3, "derivative": 1}]},
         "derivative": 2}]})" << 5.0;
    QTest::newRow("nested at both ends") << R"({"coordinate": 0.5, "points": [
        {"location": 0, "value": {"coordinate": 7, "points": [{"location": 0, "value": 0, "derivative": 0}]}, "derivative": 0},
        {"location": 1, "value": {"coordinate": 7, "points": [{"location": 5, "value": 1, "derivative": 0.5}]}, "derivative": 0}]})"
                                          << 1.0;
}

void TestNoise::splines()
{
    QFETCH(QString, spline);
    QFETCH(double, expected);
    const QJsonValue function = QJsonObject{{QStringLiteral("type"), QStringLiteral("minecraft:spline")},
                                            {QStringLiteral("spline"), json(spline.toUtf8().constData())}};
    QString error;
    const double value = evaluate(Fixture(), function, 0, 0, 0, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(std::abs(value - expected) < 1e-6, qPrintable(QString::number(value, 'g', 10)));
}

void TestNoise::nodeTypes_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("y");
    QTest::addColumn<double>("expected");
    const char* gradient = R"({"type": "minecraft:y_clamped_gradient", "from_y": -64, "to_y": 320,
                               "from_value": 1.5, "to_value": -1.5})";
    QTest::newRow("number") << "2.5" << 0 << 2.5;
    QTest::newRow("constant") << R"({"type": "minecraft:constant", "argument": -3})" << 0 << -3.0;
    QTest::newRow("add") << R"({"type": "minecraft:add", "argument1": 1, "argument2": 2})" << 0 << 3.0;
    QTest::newRow("mul") << R"({"type": "minecraft:mul", "argument1": 2, "argument2": -4})" << 0 << -8.0;
    QTest::newRow("abs") << R"({"type": "minecraft:abs", "argument": -3})" << 0 << 3.0;
    QTest::newRow("clamp above") << R"({"type": "minecraft:clamp", "input": 5, "min": -1, "max": 1})" << 0 << 1.0;
    QTest::newRow("clamp below") << R"({"type": "minecraft:clamp", "input": -5, "min": -1, "max": 1})" << 0 << -1.0;
    QTest::newRow("clamp inside") << R"({"type": "minecraft:clamp", "input": 0.3, "min": -1, "max": 1})" << 0 << 0.3;
    QTest::newRow("quarter_negative of a negative") << R"({"type": "minecraft:quarter_negative", "argument": -2})"
                                                    << 0 << -0.5;
    QTest::newRow("quarter_negative of a positive") << R"({"type": "minecraft:quarter_negative", "argument": 2})"
                                                    << 0 << 2.0;
    QTest::newRow("gradient at from_y") << gradient << -64 << 1.5;
    QTest::newRow("gradient below from_y") << gradient << -100 << 1.5;
    QTest::newRow("gradient in the middle") << gradient << 128 << 0.0;
    QTest::newRow("gradient at a quarter") << gradient << 32 << 0.75;
    QTest::newRow("gradient at to_y") << gradient << 320 << -1.5;
    QTest::newRow("gradient above to_y") << gradient << 400 << -1.5;
    QTest::newRow("reference") << R"("minecraft:two")" << 0 << 2.0;
    QTest::newRow("reference without namespace, twice")
        << R"({"type": "add", "argument1": "two", "argument2": "minecraft:two"})" << 0 << 4.0;
    QTest::newRow("reference to a function file") << R"("minecraft:folder/half_y")" << 10 << 5.0;
    QTest::newRow("caches evaluate their argument")
        << R"({"type": "minecraft:flat_cache", "argument": {"type": "minecraft:cache_2d",
              "argument": {"type": "minecraft:cache_once", "argument": 7}}})" << 0 << 7.0;
    QTest::newRow("blend_alpha") << R"({"type": "minecraft:blend_alpha"})" << 0 << 1.0;
    QTest::newRow("blend_offset") << R"({"type": "minecraft:blend_offset"})" << 0 << 0.0;
}

void TestNoise::nodeTypes()
{
    QFETCH(QString, function);
    QFETCH(int, y);
    QFETCH(double, expected);
    Fixture fixture;
    fixture.functions.insert(QStringLiteral("minecraft:two"), 2.0);
    fixture.functions.insert(QStringLiteral("minecraft:folder/half_y"),
                             json(R"({"type": "minecraft:y_clamped_gradient", "from_y": 0, "to_y": 100,
                                      "from_value": 0, "to_value": 50})"));
    QString error;
    const double value = evaluate(fixture, json(function.toUtf8().constData()), 3, y, -5, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(std::abs(value - expected) < 1e-12, qPrintable(QString::number(value, 'g', 17)));
}

void TestNoise::noiseNodesReadTheNoiseWhereTheGameDoes()
{
    Fixture fixture;
    const NoiseParameters parameters{-3, {1, 1, 0.5}};
    fixture.noises.insert(QStringLiteral("minecraft:n"), noiseFile(-3, {1, 1, 0.5}));
    const char* shifted = R"({"type": "minecraft:shifted_noise", "noise": "minecraft:n", "xz_scale": 0.25,
        "y_scale": 0.5, "shift_x": 3, "shift_y": -1, "shift_z": {"type": "minecraft:shift_b", "argument": "n"}})";
    const auto graph = DensityGraph::compile({json(R"({"type": "minecraft:shift_a", "argument": "minecraft:n"})"),
                                              json(R"({"type": "minecraft:shift_b", "argument": "minecraft:n"})"),
                                              json(shifted)},
                                             fixture.sources(), nullptr);
    QVERIFY(graph);
    QCOMPARE(graph->noiseIds(), QVector<QString>{QStringLiteral("minecraft:n")});

    // The world's noise "minecraft:n", made by hand from the world seed.
    const quint64 seed = 114514;
    Xoroshiro world{qint64(seed)};
    const NormalNoise n = NormalNoise::forWorld(world.forkPositional(), QStringLiteral("minecraft:n"), parameters);
    const DensityNoises noises(*graph, seed);
    DensityEvaluator evaluator(*graph, noises);
    const std::array<int, 3> points[] = {{0, 0, 0}, {37, 64, -211}, {-1024, -40, 4000}};
    for (const auto& p : points) {
        const int x = p[0], y = p[1], z = p[2];
        const double shiftB = n.sample(z * 0.25, x * 0.25, 0.0) * 4.0;
        QCOMPARE(evaluator.sample(0, x, y, z), n.sample(x * 0.25, 0.0, z * 0.25) * 4.0);
        QCOMPARE(evaluator.sample(1, x, y, z), shiftB);
        QCOMPARE(evaluator.sample(2, x, y, z), n.sample(x * 0.25 + 3.0, y * 0.5 - 1.0, z * 0.25 + shiftB));
    }
}

void TestNoise::terrainShaperFoldsWeirdnessAndShiftsTheOffset()
{
    // 1.18 layout: the splines live in the noise settings and name their inputs.
    const QJsonObject shaper = json(R"({
        "offset": {"coordinate": "ridges", "points": [{"location": 0, "value": 0, "derivative": 1}]},
        "factor": {"coordinate": "continents", "points": [{"location": 0, "value": 1, "derivative": 2}]},
        "jaggedness": {"coordinate": "erosion", "points": [{"location": 0, "value": 0, "derivative": 1}]}})")
                                   .toObject();
    const auto shaped = [](const char* spline, double weirdness) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("minecraft:terrain_shaper_spline")},
                           {QStringLiteral("spline"), QLatin1String(spline)},
                           {QStringLiteral("continentalness"), 0.25},
                           {QStringLiteral("erosion"), 9.0},
                           {QStringLiteral("weirdness"), weirdness},
                           {QStringLiteral("min_value"), -0.81},
                           {QStringLiteral("max_value"), 2.5}};
    };
    const QJsonObject settings{
        {QStringLiteral("noise"), QJsonObject{{QStringLiteral("terrain_shaper"), shaper}}},
        {QStringLiteral("noise_router"),
         QJsonObject{{QStringLiteral("temperature"), shaped("offset", 0.0)},
                     {QStringLiteral("vegetation"), shaped("offset", 0.5)},
                     {QStringLiteral("continents"), shaped("factor", 0.0)},
                     {QStringLiteral("erosion"), shaped("jaggedness", 0.0)},
                     {QStringLiteral("ridges"), shaped("offset", -0.9)},
                     {QStringLiteral("depth"), 0.0},
                     {QStringLiteral("initial_density_without_jaggedness"), 0.0}}}};
    QString error;
    const auto graph = DensityGraph::compileRouter(settings, Fixture().sources(), &error);
    QVERIFY2(graph, qPrintable(error));
    const DensityNoises noises(*graph, 0);
    DensityEvaluator evaluator(*graph, noises);
    const double shift = -0.5037500262260437;
    // Weirdness 0 folds to −1: the spline gives −1, clamped to −0.81, then shifted.
    QVERIFY(std::abs(evaluator.sample(int(RouterEntry::Temperature), 0, 0, 0) - (-0.81 + shift)) < 1e-6);
    // 0.5 folds to 0.5 (−3 · (−1/3 + |0.5 − 2/3|)).
    QVERIFY(std::abs(evaluator.sample(int(RouterEntry::Vegetation), 0, 0, 0) - (0.5 + shift)) < 1e-6);
    // −0.9 folds to −3 · (−1/3 + 0.9 − 2/3) = 0.3.
    QVERIFY(std::abs(evaluator.sample(int(RouterEntry::Ridges), 0, 0, 0) - (0.3 + shift)) < 1e-6);
    // Factor and jaggedness are clamped but not shifted: 1 + 2 · 0.25; 9 clamped to 2.5.
    QVERIFY(std::abs(evaluator.sample(int(RouterEntry::Continents), 0, 0, 0) - 1.5) < 1e-6);
    QVERIFY(std::abs(evaluator.sample(int(RouterEntry::Erosion), 0, 0, 0) - 2.5) < 1e-6);
}

void TestNoise::refusals_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("named");
    QTest::newRow("cycle") << R"("minecraft:a")" << "minecraft:a → minecraft:b → minecraft:a";
    QTest::newRow("self reference") << R"("minecraft:self")" << "minecraft:self → minecraft:self";
    QTest::newRow("missing reference") << R"({"type": "add", "argument1": 1, "argument2": "minecraft:nope"})"
                                       << "minecraft:nope";
    QTest::newRow("missing reference deep down") << R"("minecraft:b_missing")" << "minecraft:gone";
    QTest::newRow("unknown type") << R"({"type": "minecraft:weird_cache", "argument": 1})" << "minecraft:weird_cache";
    QTest::newRow("unknown type in a file") << R"("minecraft:uses_weird")" << "minecraft:interpolated";
    QTest::newRow("missing noise") << R"({"type": "minecraft:shift_a", "argument": "minecraft:silence"})"
                                   << "minecraft:silence";
    QTest::newRow("missing field") << R"({"type": "minecraft:clamp", "input": 1, "min": 0})" << "max";
    QTest::newRow("spline out of order") << R"({"type": "minecraft:spline", "spline": {"coordinate": 0, "points": [
        {"location": 1, "value": 0, "derivative": 0}, {"location": 0, "value": 0, "derivative": 0}]}})"
                                         << "location";
}

void TestNoise::refusals()
{
    QFETCH(QString, function);
    QFETCH(QString, named);
    Fixture fixture;
    fixture.functions.insert(QStringLiteral("minecraft:a"), QStringLiteral("minecraft:b"));
    fixture.functions.insert(QStringLiteral("minecraft:b"),
                             json(R"({"type": "minecraft:abs", "argument": "minecraft:a"})"));
    fixture.functions.insert(QStringLiteral("minecraft:self"), QStringLiteral("minecraft:self"));
    fixture.functions.insert(QStringLiteral("minecraft:b_missing"), QStringLiteral("minecraft:gone"));
    fixture.functions.insert(QStringLiteral("minecraft:uses_weird"),
                             json(R"({"type": "minecraft:interpolated", "argument": 1})"));
    QString error;
    QVERIFY(!DensityGraph::compile({json(function.toUtf8().constData())}, fixture.sources(), &error));
    QVERIFY2(error.contains(named), qPrintable(error));
}

void TestNoise::surfaceSearch_data()
{
    QTest::addColumn<QString>("initialDensity");
    QTest::addColumn<double>("expected");
    // 1 at y 0 falling to −1 at y 100: above 25/64 up to y 30.47; cells of 8 blocks.
    QTest::newRow("crossing inside a cell") << R"({"type": "y_clamped_gradient", "from_y": 0, "to_y": 100,
        "from_value": 1, "to_value": -1})" << 100.0 * (1.0 - 25.0 / 64.0) / 2.0;
    QTest::newRow("never solid: sea level") << "-1" << 63.0;
    QTest::newRow("solid to the top") << "1" << 312.0;
}

void TestNoise::surfaceSearch()
{
    QFETCH(QString, initialDensity);
    QFETCH(double, expected);
    QJsonObject router;
    for (const char* entry : {"temperature", "vegetation", "continents", "erosion", "ridges", "depth"})
        router.insert(QLatin1String(entry), 0.0);
    router.insert(QStringLiteral("initial_density_without_jaggedness"), json(initialDensity.toUtf8().constData()));
    const QJsonObject settings{
        {QStringLiteral("sea_level"), 63},
        {QStringLiteral("noise"), QJsonObject{{QStringLiteral("min_y"), -64},
                                              {QStringLiteral("height"), 384},
                                              {QStringLiteral("size_vertical"), 2}}},
        {QStringLiteral("noise_router"), router}};
    NoiseRouter compiled;
    QString error;
    QVERIFY2(NoiseRouter::compile(settings, Fixture().sources(), &compiled, &error), qPrintable(error));
    const DensityNoises noises(*compiled.graph, 0);
    RouterSampler sampler(compiled, noises);
    QVERIFY(std::abs(sampler.surfaceHeight(10, -3) - expected) < 1e-4);
}

QTEST_GUILESS_MAIN(TestNoise)
#include "tst_noise.moc"
