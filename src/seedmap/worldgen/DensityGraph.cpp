#include "seedmap/worldgen/DensityGraph.h"

#include "seedmap/worldgen/NoiseChoices.h"

#include <QJsonArray>
#include <QStringList>

#include <functional>

namespace worldgen {

namespace {

const QString Namespace = QStringLiteral("minecraft:");

// Far deeper than any release's data; keeps hostile data from exhausting the
// stack while compiling or sampling.
constexpr int MaxDepth = 256;

QString withNamespace(const QString& id)
{
    return id.contains(QLatin1Char(':')) ? id : Namespace + id;
}

QString withoutNamespace(const QString& type)
{
    return type.startsWith(Namespace) ? type.mid(Namespace.size()) : type;
}

} // namespace

// Turns density-function JSON into graph nodes, one node per distinct function.
class DensityCompiler
{
public:
    DensityCompiler(DensityGraph* graph, const DensitySources& sources) : m_graph(graph), m_sources(sources) {}

    int function(const QJsonValue& json, const QString& where);
    const QString& error() const { return m_error; }

private:
    using Node = DensityGraph::Node;
    using Op = DensityGraph::Op;
    // Compiles a spline's coordinate, a density function or (1.18 layout) a name.
    using CoordinateResolver = std::function<int(const QJsonValue&, const QString&)>;

    int reference(const QString& id);
    int object(const QJsonObject& json, const QString& where);
    int terrainShaper(const QJsonObject& json, const QString& where);
    int splineFunction(const QJsonValue& json, const QString& where, const CoordinateResolver& coordinate);
    int spline(const QJsonObject& json, const QString& where, const CoordinateResolver& coordinate);
    bool splineUsesY(int spline) const;
    int noise(const QString& id, const QString& where);
    int argument(const QJsonObject& json, const char* key, const QString& where);
    bool number(const QJsonObject& json, const char* key, const QString& where, double* out);
    int add(Node node);
    int constant(double value);
    int unary(Op op, int a);
    int fail(const QString& reason);

    DensityGraph* m_graph;
    const DensitySources& m_sources;
    QHash<QString, int> m_functions;
    QHash<QString, int> m_noises;
    QStringList m_open; // references being compiled, outermost first
    int m_depth = 0;    // functions and splines being compiled, one inside the other
    QString m_error;
};

int DensityCompiler::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    return -1;
}

int DensityCompiler::add(Node node)
{
    m_graph->m_nodes.push_back(node);
    return int(m_graph->m_nodes.size()) - 1;
}

int DensityCompiler::constant(double value)
{
    Node node;
    node.p[0] = value;
    return add(node);
}

int DensityCompiler::unary(Op op, int a)
{
    if (a < 0)
        return -1;
    Node node;
    node.op = op;
    node.a = a;
    node.usesY = m_graph->m_nodes[size_t(a)].usesY;
    return add(node);
}

int DensityCompiler::function(const QJsonValue& json, const QString& where)
{
    if (json.isDouble())
        return constant(json.toDouble());
    if (m_depth >= MaxDepth)
        return fail(QStringLiteral("%1 中的密度函数嵌套过深").arg(where));
    ++m_depth;
    int node = -1;
    if (json.isString())
        node = reference(withNamespace(json.toString()));
    else if (json.isObject())
        node = object(json.toObject(), where);
    else
        fail(QStringLiteral("%1 中的密度函数既不是数值、引用也不是对象").arg(where));
    --m_depth;
    return node;
}

int DensityCompiler::reference(const QString& id)
{
    const auto done = m_functions.constFind(id);
    if (done != m_functions.constEnd())
        return done.value();
    if (m_open.contains(id))
        return fail(QStringLiteral("密度函数引用成环：%1 → %2").arg(m_open.mid(m_open.indexOf(id)).join(QStringLiteral(" → ")), id));
    if (!m_sources.functions || !m_sources.functions->contains(id)) {
        const QString from = m_open.isEmpty() ? QString() : QStringLiteral("（被 %1 引用）").arg(m_open.last());
        return fail(QStringLiteral("缺少密度函数 %1%2").arg(id, from));
    }
    m_open.append(id);
    const int node = function(m_sources.functions->value(id), id);
    m_open.removeLast();
    if (node >= 0)
        m_functions.insert(id, node);
    return node;
}

int DensityCompiler::argument(const QJsonObject& json, const char* key, const QString& where)
{
    const QString name = QLatin1String(key);
    if (!json.contains(name))
        return fail(QStringLiteral("%1 中缺少字段 %2").arg(where, name));
    return function(json.value(name), where);
}

bool DensityCompiler::number(const QJsonObject& json, const char* key, const QString& where, double* out)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isDouble()) {
        fail(QStringLiteral("%1 中的字段 %2 不是数值").arg(where, QLatin1String(key)));
        return false;
    }
    *out = value.toDouble();
    return true;
}

int DensityCompiler::noise(const QString& rawId, const QString& where)
{
    const QString id = withNamespace(rawId);
    const auto known = m_noises.constFind(id);
    if (known != m_noises.constEnd())
        return known.value();
    if (!m_sources.noises || !m_sources.noises->contains(id))
        return fail(QStringLiteral("缺少噪声 %1（被 %2 引用）").arg(id, where));
    NoiseParameters parameters;
    if (!NoiseParameters::fromJson(m_sources.noises->value(id), id, &parameters, &m_error))
        return -1;
    m_graph->m_noiseIds.append(id);
    m_graph->m_noiseParameters.append(parameters);
    m_noises.insert(id, m_graph->m_noiseIds.size() - 1);
    return m_graph->m_noiseIds.size() - 1;
}

int DensityCompiler::object(const QJsonObject& json, const QString& where)
{
    const QString type = withoutNamespace(json.value(QStringLiteral("type")).toString());
    Node node;
    if (type == QLatin1String("constant"))
        return number(json, "argument", where, &node.p[0]) ? add(node) : -1;
    if (type == QLatin1String("add") || type == QLatin1String("mul")) {
        node.op = type == QLatin1String("add") ? Op::Add : Op::Mul;
        node.a = argument(json, "argument1", where);
        node.b = argument(json, "argument2", where);
        if (node.a < 0 || node.b < 0)
            return -1;
        node.usesY = m_graph->m_nodes[size_t(node.a)].usesY || m_graph->m_nodes[size_t(node.b)].usesY;
        return add(node);
    }
    if (type == QLatin1String("abs"))
        return unary(Op::Abs, argument(json, "argument", where));
    if (type == QLatin1String("quarter_negative"))
        return unary(Op::QuarterNegative, argument(json, "argument", where));
    if (type == QLatin1String("clamp")) {
        const int input = argument(json, "input", where);
        if (input < 0 || !number(json, "min", where, &node.p[0]) || !number(json, "max", where, &node.p[1]))
            return -1;
        node.op = Op::Clamp;
        node.a = input;
        node.usesY = m_graph->m_nodes[size_t(input)].usesY;
        return add(node);
    }
    if (type == QLatin1String("y_clamped_gradient")) {
        node.op = Op::YClampedGradient;
        node.usesY = true;
        return number(json, "from_y", where, &node.p[0]) && number(json, "to_y", where, &node.p[1]) &&
                       number(json, "from_value", where, &node.p[2]) && number(json, "to_value", where, &node.p[3])
                   ? add(node)
                   : -1;
    }
    if (type == QLatin1String("shifted_noise")) {
        node.op = Op::ShiftedNoise;
        node.noise = noise(json.value(QStringLiteral("noise")).toString(), where);
        node.a = argument(json, "shift_x", where);
        node.b = argument(json, "shift_y", where);
        node.c = argument(json, "shift_z", where);
        if (node.noise < 0 || node.a < 0 || node.b < 0 || node.c < 0 ||
            !number(json, "xz_scale", where, &node.p[0]) || !number(json, "y_scale", where, &node.p[1]))
            return -1;
        const auto& nodes = m_graph->m_nodes;
        node.usesY = node.p[1] != 0.0 || nodes[size_t(node.a)].usesY || nodes[size_t(node.b)].usesY ||
                     nodes[size_t(node.c)].usesY;
        return add(node);
    }
    if (type == QLatin1String("shift_a") || type == QLatin1String("shift_b")) {
        node.op = type == QLatin1String("shift_a") ? Op::ShiftA : Op::ShiftB;
        node.noise = noise(json.value(QStringLiteral("argument")).toString(), where);
        return node.noise < 0 ? -1 : add(node);
    }
    if (type == QLatin1String("spline")) {
        const CoordinateResolver coordinate = [this](const QJsonValue& c, const QString& at) {
            return function(c, at);
        };
        return splineFunction(json.value(QStringLiteral("spline")), where, coordinate);
    }
    if (type == QLatin1String("terrain_shaper_spline"))
        return terrainShaper(json, where);
    // Caches change how often the game computes a value, never the value.
    if (type == QLatin1String("flat_cache") || type == QLatin1String("cache_2d") ||
        type == QLatin1String("cache_once"))
        return argument(json, "argument", where);
    // Blending with pre-1.18 chunks: a fresh world has none.
    if (type == QLatin1String("blend_alpha"))
        return constant(1.0);
    if (type == QLatin1String("blend_offset"))
        return constant(0.0);
    return fail(QStringLiteral("不支持的密度函数类型 %1（位于 %2）")
                    .arg(type.isEmpty() ? QStringLiteral("（无类型）") : Namespace + type, where));
}

// 1.18 layout: one of the noise settings' terrain-shaper splines over the
// named climate inputs, "ridges" being the peaks-and-valleys fold of the
// weirdness (the fold the 1.19 data spells out as overworld/ridges_folded).
int DensityCompiler::terrainShaper(const QJsonObject& json, const QString& where)
{
    const QString name = json.value(QStringLiteral("spline")).toString();
    if (!m_sources.terrainShaper.contains(name))
        return fail(QStringLiteral("噪声设置的 terrain_shaper 中缺少样条 %1（被 %2 引用）").arg(name, where));
    const int continents = argument(json, "continentalness", where);
    const int erosion = argument(json, "erosion", where);
    const int weirdness = argument(json, "weirdness", where);
    double minValue = 0.0;
    double maxValue = 0.0;
    if (continents < 0 || erosion < 0 || weirdness < 0 || !number(json, "min_value", where, &minValue) ||
        !number(json, "max_value", where, &maxValue))
        return -1;

    int ridges = -1; // made when a spline first asks for it
    const CoordinateResolver coordinate = [&](const QJsonValue& c, const QString& at) -> int {
        const QString input = c.toString();
        if (input == QLatin1String("continents"))
            return continents;
        if (input == QLatin1String("erosion"))
            return erosion;
        if (input == QLatin1String("weirdness"))
            return weirdness;
        if (input == QLatin1String("ridges")) {
            if (ridges < 0) {
                Node shift;
                shift.op = Op::Add;
                shift.a = unary(Op::Abs, weirdness);
                shift.b = constant(-2.0 / 3.0);
                shift.usesY = m_graph->m_nodes[size_t(weirdness)].usesY;
                Node lower = shift;
                lower.a = unary(Op::Abs, add(shift));
                lower.b = constant(-1.0 / 3.0);
                Node fold = shift;
                fold.op = Op::Mul;
                fold.a = add(lower);
                fold.b = constant(-3.0);
                ridges = add(fold);
            }
            return ridges;
        }
        return fail(QStringLiteral("terrain_shaper 样条的坐标 %1 未知（位于 %2）").arg(input, at));
    };
    const int shaped = splineFunction(m_sources.terrainShaper.value(name), where, coordinate);
    if (shaped < 0)
        return -1;
    Node clamp;
    clamp.op = Op::Clamp;
    clamp.a = shaped;
    clamp.p[0] = minValue;
    clamp.p[1] = maxValue;
    clamp.usesY = m_graph->m_nodes[size_t(shaped)].usesY;
    const int clamped = add(clamp);
    if (name != QLatin1String("offset"))
        return clamped;
    Node shifted = clamp;
    shifted.op = Op::Add;
    shifted.a = clamped;
    shifted.b = constant(noisechoice::TerrainShaperOffsetShift);
    return add(shifted);
}

int DensityCompiler::splineFunction(const QJsonValue& json, const QString& where,
                                   const CoordinateResolver& coordinate)
{
    if (json.isDouble())
        return constant(double(float(json.toDouble())));
    if (!json.isObject())
        return fail(QStringLiteral("%1 中的样条既不是数值也不是对象").arg(where));
    const int index = spline(json.toObject(), where, coordinate);
    if (index < 0)
        return -1;
    Node node;
    node.op = Op::Spline;
    node.noise = index;
    node.usesY = splineUsesY(index);
    return add(node);
}

int DensityCompiler::spline(const QJsonObject& json, const QString& where, const CoordinateResolver& coordinate)
{
    DensityGraph::Spline result;
    result.coordinate = coordinate(json.value(QStringLiteral("coordinate")), where);
    if (result.coordinate < 0)
        return -1;
    const QJsonArray points = json.value(QStringLiteral("points")).toArray();
    if (points.isEmpty())
        return fail(QStringLiteral("%1 中有样条没有任何点").arg(where));
    for (const QJsonValue& p : points) {
        const QJsonObject point = p.toObject();
        double location = 0.0;
        double derivative = 0.0;
        if (!number(point, "location", where, &location) || !number(point, "derivative", where, &derivative))
            return -1;
        DensityGraph::SplinePoint out;
        out.location = float(location);
        out.derivative = float(derivative);
        const QJsonValue value = point.value(QStringLiteral("value"));
        if (value.isObject()) {
            if (m_depth >= MaxDepth)
                return fail(QStringLiteral("%1 中的样条嵌套过深").arg(where));
            ++m_depth;
            out.nested = spline(value.toObject(), where, coordinate);
            --m_depth;
            if (out.nested < 0)
                return -1;
        } else if (value.isDouble()) {
            out.value = float(value.toDouble());
        } else {
            return fail(QStringLiteral("%1 中有样条点的 value 既不是数值也不是样条").arg(where));
        }
        if (!result.points.empty() && out.location < result.points.back().location)
            return fail(QStringLiteral("%1 中有样条的 location 未按升序排列").arg(where));
        result.points.push_back(out);
    }
    m_graph->m_splines.push_back(std::move(result));
    return int(m_graph->m_splines.size()) - 1;
}

bool DensityCompiler::splineUsesY(int index) const
{
    const DensityGraph::Spline& s = m_graph->m_splines[size_t(index)];
    if (m_graph->m_nodes[size_t(s.coordinate)].usesY)
        return true;
    for (const DensityGraph::SplinePoint& p : s.points) {
        if (p.nested >= 0 && splineUsesY(p.nested))
            return true;
    }
    return false;
}

std::shared_ptr<const DensityGraph> DensityGraph::compile(const QVector<QJsonValue>& roots,
                                                          const DensitySources& sources, QString* error)
{
    auto graph = std::make_shared<DensityGraph>();
    DensityCompiler compiler(graph.get(), sources);
    for (int i = 0; i < roots.size(); ++i) {
        const int root = compiler.function(roots.at(i), QStringLiteral("根函数 %1").arg(i));
        if (root < 0) {
            if (error)
                *error = compiler.error();
            return nullptr;
        }
        graph->m_roots.append(root);
    }
    return graph;
}

QStringList DensityGraph::routerEntryNames()
{
    return {QStringLiteral("temperature"), QStringLiteral("vegetation"), QStringLiteral("continents"),
            QStringLiteral("erosion"),     QStringLiteral("ridges"),     QStringLiteral("depth"),
            QStringLiteral("initial_density_without_jaggedness")};
}

std::shared_ptr<const DensityGraph> DensityGraph::compileRouter(const QJsonObject& settings,
                                                                const DensitySources& sources, QString* error)
{
    const QJsonObject router = settings.value(QStringLiteral("noise_router")).toObject();
    QVector<QJsonValue> roots;
    for (const QString& name : routerEntryNames()) {
        if (!router.contains(name)) {
            if (error)
                *error = QStringLiteral("噪声设置的 noise_router 中缺少 %1").arg(name);
            return nullptr;
        }
        roots.append(router.value(name));
    }
    DensitySources withShaper = sources;
    withShaper.terrainShaper =
        settings.value(QStringLiteral("noise")).toObject().value(QStringLiteral("terrain_shaper")).toObject();
    return compile(roots, withShaper, error);
}

DensityNoises::DensityNoises(const DensityGraph& graph, quint64 seed)
{
    Xoroshiro world{qint64(seed)};
    const Xoroshiro::Positional positional = world.forkPositional();
    m_noises.reserve(size_t(graph.noiseIds().size()));
    for (int i = 0; i < graph.noiseIds().size(); ++i) {
        m_noises.push_back(NormalNoise::forWorld(positional, graph.noiseIds().at(i), graph.noiseParameters().at(i)));
        m_firstCell.push_back(m_cellCount);
        m_cellCount += m_noises.back().latticeCellCount();
    }
}

DensityEvaluator::DensityEvaluator(const DensityGraph& graph, const DensityNoises& noises)
    : m_graph(graph), m_noises(noises), m_memo(graph.m_nodes.size()), m_memoStamp(graph.m_nodes.size(), 0),
      m_latticeCells(size_t(noises.latticeCellCount()))
{
}

double DensityEvaluator::sample(int root, int x, int y, int z)
{
    if (!m_haveColumn || x != m_x || z != m_z) {
        m_columnStamp = ++m_stamp;
        m_haveColumn = true;
    }
    m_pointStamp = ++m_stamp;
    m_x = x;
    m_y = y;
    m_z = z;
    return value(m_graph.m_roots.at(root));
}

double DensityEvaluator::value(int index)
{
    const DensityGraph::Node& node = m_graph.m_nodes[size_t(index)];
    const quint64 stamp = node.usesY ? m_pointStamp : m_columnStamp;
    if (m_memoStamp[size_t(index)] != stamp) {
        m_memo[size_t(index)] = compute(node);
        m_memoStamp[size_t(index)] = stamp;
    }
    return m_memo[size_t(index)];
}

double DensityEvaluator::compute(const DensityGraph::Node& node)
{
    using Op = DensityGraph::Op;
    switch (node.op) {
    case Op::Constant:
        return node.p[0];
    case Op::Add:
        return value(node.a) + value(node.b);
    case Op::Mul:
        return value(node.a) * value(node.b);
    case Op::Abs:
        return std::abs(value(node.a));
    case Op::Clamp: {
        const double v = value(node.a);
        return v < node.p[0] ? node.p[0] : (v > node.p[1] ? node.p[1] : v);
    }
    case Op::QuarterNegative: {
        const double v = value(node.a);
        return v < 0.0 ? v * 0.25 : v;
    }
    case Op::YClampedGradient: {
        const double fromY = node.p[0];
        const double toY = node.p[1];
        if (m_y <= fromY)
            return node.p[2];
        if (m_y >= toY)
            return node.p[3];
        return node.p[2] + (m_y - fromY) / (toY - fromY) * (node.p[3] - node.p[2]);
    }
    case Op::ShiftedNoise:
        return noise(node.noise, m_x * node.p[0] + value(node.a), m_y * node.p[1] + value(node.b),
                     m_z * node.p[0] + value(node.c));
    case Op::ShiftA:
        return noise(node.noise, m_x * 0.25, 0.0, m_z * 0.25) * 4.0;
    case Op::ShiftB:
        return noise(node.noise, m_z * 0.25, m_x * 0.25, 0.0) * 4.0;
    case Op::Spline:
        return splineValue(node.noise);
    }
    return 0.0;
}

double DensityEvaluator::noise(int index, double x, double y, double z)
{
    return m_noises.at(index).sample(x, y, z, &m_latticeCells[size_t(m_noises.firstLatticeCell(index))]);
}

// Cubic Hermite between neighbouring points, straight lines along the end
// points' derivatives outside them; in single precision like the data's numbers.
float DensityEvaluator::splineValue(int index)
{
    const DensityGraph::Spline& spline = m_graph.m_splines[size_t(index)];
    const auto& points = spline.points;
    const float c = float(value(spline.coordinate));
    const auto pointValue = [this](const DensityGraph::SplinePoint& p) {
        return p.nested >= 0 ? splineValue(p.nested) : p.value;
    };
    // The last point at or before c.
    int i = int(points.size()) - 1;
    while (i >= 0 && points[size_t(i)].location > c)
        --i;
    if (i < 0 || i == int(points.size()) - 1) {
        const DensityGraph::SplinePoint& end = points[i < 0 ? 0 : size_t(i)];
        return pointValue(end) + end.derivative * (c - end.location);
    }
    const DensityGraph::SplinePoint& p0 = points[size_t(i)];
    const DensityGraph::SplinePoint& p1 = points[size_t(i) + 1];
    const float width = p1.location - p0.location;
    const float t = (c - p0.location) / width;
    const float y0 = pointValue(p0);
    const float y1 = pointValue(p1);
    const float a = p0.derivative * width - (y1 - y0);
    const float b = -p1.derivative * width + (y1 - y0);
    return y0 + t * (y1 - y0) + t * (1.0f - t) * (a + t * (b - a));
}

} // namespace worldgen
