#include "mods/ModGraph.h"

#include "app/Zip.h"
#include "app/ZipReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kHiddenIds = {
    QStringLiteral("fabricloader"), QStringLiteral("fabric-loader"), QStringLiteral("minecraft"),
    QStringLiteral("java"),         QStringLiteral("quilt_loader"),  QStringLiteral("quiltloader"),
    QStringLiteral("forge"),        QStringLiteral("neoforge"),
};

// A mod's metadata file is a few KiB; a bundled jar a few MiB. Anything
// larger is not read: the scan only needs ids, never whole archives.
constexpr qint64 kMetadataLimit = qint64(1) << 20;
constexpr qint64 kNestedJarLimit = qint64(32) << 20;

const int kBoxGap = 12;
const int kColumnLeft = 16;

QJsonObject parseObject(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// "provides" as fabric.mod.json (plain ids) and quilt.mod.json (ids or {"id": …}) write it.
QStringList providedIds(const QJsonObject& meta)
{
    QStringList ids;
    for (const QJsonValue& value : meta.value(QLatin1String("provides")).toArray()) {
        const QString id = value.isObject() ? value.toObject().value(QLatin1String("id")).toString() : value.toString();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

// The ids of the jars a Fabric mod bundles, read from memory, one level deep.
// Each bundled jar is read once, and all of them together inflate to no more
// than the sizes the jar's directory declares, within one budget.
QStringList nestedIds(QIODevice* jar, const QJsonObject& meta)
{
    QStringList ids;
    ZipDirectory directory;
    if (directory.read(jar) != ZipDirectory::Status::Ok)
        return ids;
    QHash<QString, qint64> declared;
    for (const ZipEntryInfo& entry : directory.entries())
        declared.insert(entry.name, entry.uncompressedSize);
    qint64 budget = kNestedJarLimit;
    for (const QJsonValue& value : meta.value(QLatin1String("jars")).toArray()) {
        const QString file = value.toObject().value(QLatin1String("file")).toString();
        const auto found = declared.find(file);
        if (found == declared.end())
            continue;
        const qint64 size = found.value();
        declared.erase(found); // a jar listed twice is read once
        if (size > budget)
            continue;
        budget -= size;
        QByteArray nested;
        if (!readZipEntry(jar, file, &nested, size))
            continue;
        QBuffer buffer(&nested);
        buffer.open(QIODevice::ReadOnly);
        QByteArray bytes;
        if (!readZipEntry(&buffer, QStringLiteral("fabric.mod.json"), &bytes, kMetadataLimit))
            continue;
        const QJsonObject nestedMeta = parseObject(bytes);
        const QString id = nestedMeta.value(QLatin1String("id")).toString();
        if (!id.isEmpty())
            ids << id;
        ids << providedIds(nestedMeta);
    }
    return ids;
}

void readJsonMeta(const QJsonObject& top, ScannedMod* mod)
{
    const QJsonObject meta =
        top.contains(QLatin1String("quilt_loader")) ? top.value(QLatin1String("quilt_loader")).toObject() : top;
    mod->id = meta.value(QLatin1String("id")).toString();
    const QString name = meta.value(QLatin1String("name")).toString();
    if (!name.isEmpty())
        mod->name = name;
    mod->version = meta.value(QLatin1String("version")).toString();
    mod->description = meta.value(QLatin1String("description")).toString();
    for (const QJsonValue& author : meta.value(QLatin1String("authors")).toArray()) {
        if (author.isString())
            mod->authors << author.toString();
        else if (author.isObject())
            mod->authors << author.toObject().value(QLatin1String("name")).toString();
    }
    const QJsonObject depends = meta.value(QLatin1String("depends")).toObject();
    for (auto it = depends.begin(); it != depends.end(); ++it) {
        ModDependency dependency;
        dependency.id = it.key();
        if (it.value().isString())
            dependency.version = it.value().toString();
        else if (it.value().isArray() && !it.value().toArray().isEmpty())
            dependency.version = it.value().toArray().first().toVariant().toString();
        mod->depends << dependency;
    }
    mod->provides = providedIds(meta);
}

// The first modId, displayName and version lines of a Forge mods.toml.
void readModsToml(const QByteArray& bytes, ScannedMod* mod)
{
    const int zero = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
    const auto valueAfter = [](const QString& line, int prefix) {
        return line.mid(prefix).remove(QLatin1Char('"')).trimmed();
    };
    bool haveDisplayName = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("modId="))) {
            if (mod->id.isEmpty())
                mod->id = valueAfter(line, 6);
        } else if (line.startsWith(QLatin1String("displayName="))) {
            if (!haveDisplayName) {
                mod->name = valueAfter(line, 12);
                haveDisplayName = true;
            }
        } else if (line.startsWith(QLatin1String("version="))) {
            if (mod->version.isEmpty())
                mod->version = valueAfter(line, 8);
        }
    }
}

int levelOf(QVector<GraphNode>& nodes, QVector<int>& state, int k)
{
    if (state[k] == 2)
        return nodes[k].level;
    if (state[k] == 1)
        return 0; // a cycle is cut here
    state[k] = 1;
    int level = 0;
    const QVector<int> deps = nodes[k].deps;
    for (int dep : deps)
        level = std::max(level, levelOf(nodes, state, dep) + 1);
    nodes[k].level = level;
    state[k] = 2;
    return level;
}

} // namespace

namespace modgraph {

bool isHiddenId(const QString& id)
{
    return kHiddenIds.contains(id);
}

ScannedMod scanJar(const QString& path)
{
    ScannedMod mod;
    mod.path = path;
    const QString baseName = QFileInfo(path).completeBaseName();
    mod.name = baseName;

    QFile jar(path);
    if (jar.open(QIODevice::ReadOnly)) {
        QByteArray bytes;
        const bool fabric = readZipEntry(&jar, QStringLiteral("fabric.mod.json"), &bytes, kMetadataLimit);
        if (fabric || readZipEntry(&jar, QStringLiteral("quilt.mod.json"), &bytes, kMetadataLimit)) {
            const QJsonObject top = parseObject(bytes);
            readJsonMeta(top, &mod);
            if (fabric)
                mod.provides << nestedIds(&jar, top);
        } else if (readZipEntry(&jar, QStringLiteral("META-INF/mods.toml"), &bytes, kMetadataLimit)) {
            readModsToml(bytes, &mod);
        }
    }
    if (mod.id.isEmpty())
        mod.id = baseName;
    return mod;
}

QList<ScannedMod> scanMods(const QString& modsDir)
{
    QList<ScannedMod> mods;
    const QDir dir(modsDir);
    if (!dir.exists())
        return mods;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.jar")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        // A link to a device or a pipe would never end, or never start.
        if (file.isFile())
            mods << scanJar(file.filePath());
    }
    return mods;
}

ModGraph buildModGraph(const QList<ScannedMod>& mods)
{
    ModGraph graph;
    QHash<QString, int> index;
    for (int i = 0; i < mods.size(); ++i) {
        GraphNode node;
        node.id = mods[i].id;
        node.label = mods[i].name.isEmpty() ? mods[i].id : mods[i].name;
        graph.nodes << node;
        index.insert(node.id, i); // a later jar of the same id takes the requirements
    }
    // Ids a jar provides or bundles count as installed, unless a jar of that id is there.
    for (int i = 0; i < mods.size(); ++i) {
        for (const QString& id : mods[i].provides) {
            if (!index.contains(id))
                index.insert(id, i);
        }
    }

    for (const ScannedMod& mod : mods) {
        const int i = index.value(mod.id);
        for (const ModDependency& dependency : mod.depends) {
            if (isHiddenId(dependency.id))
                continue;
            int j = index.value(dependency.id, -1);
            if (j < 0) {
                GraphNode missing;
                missing.id = dependency.id;
                missing.label = dependency.id;
                missing.missing = true;
                j = graph.nodes.size();
                graph.nodes << missing;
                index.insert(dependency.id, j);
            }
            if (i != j)
                graph.edges << GraphEdge(i, j);
            graph.nodes[i].deps << j;
        }
    }

    QVector<int> state(graph.nodes.size(), 0);
    for (int k = 0; k < graph.nodes.size(); ++k)
        levelOf(graph.nodes, state, k);
    return graph;
}

double nodeWidthFor(double widestLabel)
{
    return qBound(kMinNodeWidth, widestLabel + 26, kMaxNodeWidth);
}

GraphLayout layOutModGraph(QVector<GraphNode>& nodes, double nodeWidth, const QSizeF& area)
{
    GraphLayout layout;
    layout.nodeWidth = nodeWidth;
    if (nodes.isEmpty())
        return layout;
    const double W = area.width();
    const double H = area.height();

    int maxLevel = 0;
    for (const GraphNode& node : nodes)
        maxLevel = std::max(maxLevel, node.level);
    const int levels = maxLevel + 1;
    QVector<QVector<int>> columns(levels);
    for (int k = 0; k < nodes.size(); ++k)
        columns[nodes[k].level] << k;
    for (QVector<int>& column : columns) {
        std::stable_sort(column.begin(), column.end(),
                         [&nodes](int a, int b) { return nodes[a].label.toLower() < nodes[b].label.toLower(); });
    }

    // Every level keeps its own column: wrapped into a second band, a requiring mod would land
    // in the leftmost column as if nothing were below it.
    const double cell = nodeWidth + 26;
    layout.columns = levels;
    if (levels == 1 || int(cell) > 299) {
        layout.step = int(cell);
    } else {
        const int spread = int((W - 192) / (levels - 1));
        layout.step = qBound(int(cell), spread, 300);
    }

    int rows = 1;
    for (const QVector<int>& column : columns)
        rows = std::max(rows, int(column.size()));
    layout.height = rows * kRowPitch;
    const int total = layout.height + kBoxGap;
    layout.top = (int(H) - total > 21) ? (int(H) - total) / 2 : 10;

    for (int level = 0; level < levels; ++level) {
        const QVector<int>& column = columns[level];
        const double x = kColumnLeft + level * layout.step;
        double y = layout.top + (layout.height - (int(column.size()) * kRowPitch - kBoxGap)) / 2;
        for (int k : column) {
            nodes[k].x = x;
            nodes[k].y = y;
            y += kRowPitch;
        }
    }
    return layout;
}

} // namespace modgraph
