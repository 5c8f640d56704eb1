#pragma once

#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

// The requirement graph of a mods folder: what each jar's metadata says it is and
// needs, the boxes and arrows drawn from that, and where the boxes go. Plain data
// and functions, no widgets; the dependency-graph dialog draws the result.

struct ModDependency
{
    QString id;
    QString version; // the requirement as written (the first one when a list), else empty
};

// One jar of the folder.
struct ScannedMod
{
    QString path;
    QString id;   // from the metadata, else the jar's complete base name
    QString name; // from the metadata, else the jar's complete base name
    QString version;
    QString description;
    QStringList authors;
    QList<ModDependency> depends;
    // Further ids this jar satisfies: its "provides" list and the ids of the jars it nests.
    QStringList provides;
};

// One box; its index in the node vector is its identity.
struct GraphNode
{
    QString id;
    QString label;
    QVector<int> deps; // indices of the nodes this one requires
    int level = 0;     // longest requirement chain below it
    double x = 0;
    double y = 0;
    bool missing = false; // required, but no jar provides it
};

// (requiring node, required node).
using GraphEdge = QPair<int, int>;

struct ModGraph
{
    QVector<GraphNode> nodes;
    QVector<GraphEdge> edges;
};

// Where layOutModGraph put things, for the canvas and for checking the arithmetic.
struct GraphLayout
{
    double nodeWidth = 0;
    int columns = 0; // one per level, left to right, never wrapped: a wide graph is panned or zoomed
    int step = 0;    // from one column to the next
    int height = 0;  // rows of the fullest column × 52
    int top = 0;     // y of the columns' common top
};

namespace modgraph {

constexpr double kNodeHeight = 40;
constexpr int kRowPitch = 52; // a box and the gap below it
constexpr double kMinNodeWidth = 176;
constexpr double kMaxNodeWidth = 320;

// Platform ids (loader, game, Java): requirements on them are not drawn.
bool isHiddenId(const QString& id);

// One record per "*.jar" of modsDir (sorted by name), read from fabric.mod.json,
// else quilt.mod.json, else META-INF/mods.toml; a jar whose metadata is missing or
// broken still gives a record named after the file.
QList<ScannedMod> scanMods(const QString& modsDir);
ScannedMod scanJar(const QString& path);

// Nodes in scan order, then one red node per required id that nothing provides;
// levels by a depth-first search that cuts cycles.
ModGraph buildModGraph(const QList<ScannedMod>& mods);

// The box width for the widest label's advance in pixels.
double nodeWidthFor(double widestLabel);

// Places every node in bands of level columns inside area (the canvas less its margins).
GraphLayout layOutModGraph(QVector<GraphNode>& nodes, double nodeWidth, const QSizeF& area);

} // namespace modgraph
