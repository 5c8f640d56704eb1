// Voxel scenes: "voxel" prints the underground ore section's size, origin and
// census, or with --surface a structure's scene on the ground (its template or
// its procedural model); with --view it shows the scene in the 3D view.

#include "DevCommand.h"
#include "VoxelViewCommand.h"

#include "gamedata/StructureNotes.h"
#include "gamedata/StructureScene.h"
#include "seedmap/SeedText.h"

#include <QTextStream>

#include <climits>

namespace {

const char kUsage[] = "voxel --seed S --dim D --at X Z | voxel --surface --type T [--seed S] [--dim D] [--at X Z]; "
                      "either with --view --script \"hover:X,Y;click:X,Y\" | --view --show | --view --png FILE";

// The world border; a centre beyond it is a typing error, not a place.
constexpr qint64 kWorldLimit = 30000000;

bool onTheWorld(const QList<qint64>& at)
{
    return qAbs(at.at(0)) <= kWorldLimit && qAbs(at.at(1)) <= kWorldLimit;
}

int usage(QTextStream& err)
{
    err << "usage: varn-devtool " << kUsage << '\n';
    return 2;
}

// The scene in the 3D view with --view, else its size, origin and census.
int showScene(const VoxelScene& scene, const DevArgs& args, QTextStream& out, QTextStream& err)
{
    if (args.flag(QStringLiteral("--view")))
        return runVoxelView(scene, args, out, err);
    out << scene.sizeX << QStringLiteral("×") << scene.sizeY << QStringLiteral("×") << scene.sizeZ << ", "
        << scene.blocks.size() << " blocks\n";
    out << "origin (" << scene.originX << ", " << scene.originY << ", " << scene.originZ << ")\n";
    for (const auto& count : blockCounts(scene))
        out << count.first << ' ' << count.second << '\n';
    return 0;
}

int runSurface(const DevArgs& args, QTextStream& out, QTextStream& err)
{
    qint64 type = 0;
    qint64 dimension = 0;
    QString seedWord = QStringLiteral("0");
    QList<qint64> at = {0, 0};
    // --seed, --dim and --at may be left out, but not given badly.
    if (!args.integer(QStringLiteral("--type"), &type) || type < INT_MIN || type > INT_MAX ||
        (args.flag(QStringLiteral("--dim")) && !args.integer(QStringLiteral("--dim"), &dimension)) ||
        (args.flag(QStringLiteral("--seed")) && !args.text(QStringLiteral("--seed"), &seedWord)) ||
        (args.flag(QStringLiteral("--at")) && !args.integers(QStringLiteral("--at"), 2, &at)) || !onTheWorld(at))
        return usage(err);
    const quint64 seed = quint64(SeedMap::parseSeed(seedWord));
    const VoxelScene scene =
        buildStructureScene(int(type), seed, int(dimension), int(at.at(0)), int(at.at(1)), 64, false);
    out << (scene.title == structureTemplateTitle(int(type)) ? "template\n" : "procedural\n");
    return showScene(scene, args, out, err);
}

int runVoxel(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    if (args.flag(QStringLiteral("--surface")))
        return runSurface(args, out, err);
    QString seedWord;
    qint64 dimension = 0;
    QList<qint64> at;
    if (!args.text(QStringLiteral("--seed"), &seedWord) || !args.integer(QStringLiteral("--dim"), &dimension) ||
        !args.integers(QStringLiteral("--at"), 2, &at) || !onTheWorld(at))
        return usage(err);
    const quint64 seed = quint64(SeedMap::parseSeed(seedWord));
    return showScene(buildStructureScene(0, seed, int(dimension), int(at.at(0)), int(at.at(1)), 64, true), args, out,
                     err);
}

} // namespace

VARN_DEVTOOL_COMMAND("voxel", kUsage, runVoxel);
