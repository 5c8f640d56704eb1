// Voxel scenes: "voxel" prints the underground ore section's size, origin and
// census, or with --surface what the structure's template gives.

#include "DevCommand.h"
#include "VoxelViewCommand.h"

#include "gamedata/StructureScene.h"
#include "gamedata/StructureTemplates.h"
#include "seedmap/SeedText.h"

#include <QTextStream>

namespace {

// The world border; a centre beyond it is a typing error, not a place.
constexpr qint64 kWorldLimit = 30000000;

bool onTheWorld(const QList<qint64>& at)
{
    return qAbs(at.at(0)) <= kWorldLimit && qAbs(at.at(1)) <= kWorldLimit;
}

int runSurface(const DevArgs& args, QTextStream& out, QTextStream& err)
{
    qint64 type = 0;
    QList<qint64> at;
    if (!args.integer(QStringLiteral("--type"), &type) || !args.integers(QStringLiteral("--at"), 2, &at) ||
        !onTheWorld(at)) {
        err << "usage: varn-devtool voxel --surface --type T --at X Z\n";
        return 2;
    }
    const VoxelScene scene =
        loadStructureTemplate(structureTemplatePath(int(type)), 0, 0, int(at.at(0)), int(at.at(1)), 64);
    if (scene.blocks.isEmpty()) {
        out << "no template\n";
        return 0;
    }
    out << "template: " << scene.sizeX << QStringLiteral("×") << scene.sizeY << QStringLiteral("×") << scene.sizeZ
        << " origin (" << scene.originX << ", " << scene.originY << ", " << scene.originZ << "), "
        << scene.blocks.size() << " blocks\n";
    return 0;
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
        !args.integers(QStringLiteral("--at"), 2, &at) || !onTheWorld(at)) {
        err << "usage: varn-devtool voxel --seed S --dim D --at X Z | voxel --surface --type T --at X Z\n";
        return 2;
    }
    const quint64 seed = quint64(SeedMap::parseSeed(seedWord));
    const VoxelScene scene = buildStructureScene(0, seed, int(dimension), int(at.at(0)), int(at.at(1)), 64, true);
    if (args.flag(QStringLiteral("--view")))
        return runVoxelView(scene, args, out, err);
    out << scene.sizeX << QStringLiteral("×") << scene.sizeY << QStringLiteral("×") << scene.sizeZ << ", "
        << scene.blocks.size() << " blocks\n";
    out << "origin (" << scene.originX << ", " << scene.originY << ", " << scene.originZ << ")\n";
    for (const auto& count : blockCounts(scene))
        out << count.first << ' ' << count.second << '\n';
    return 0;
}

} // namespace

VARN_DEVTOOL_COMMAND("voxel",
                     "voxel --seed S --dim D --at X Z [--view --script \"hover:X,Y;click:X,Y\" | --view --show] | "
                     "voxel --surface --type T --at X Z",
                     runVoxel);
