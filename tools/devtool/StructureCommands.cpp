// Structure placement: "structures" (attempts around a point), "viable"
// (those attempts judged with their biomes) and "strongholds" (the ring
// walk), as text or CSV for other programs.

#include "DevCommand.h"
#include "DevData.h"

#include "seedmap/SeedText.h"
#include "seedmap/worldgen/WorldGen.h"

#include <QTextStream>

namespace {

// The arguments "structures" and "viable" share.
struct AttemptArgs
{
    QString seedWord;
    qint64 mc = 0;
    qint64 type = 0;
    qint64 regions = 0;
    QList<qint64> around;

    bool read(const DevArgs& args)
    {
        return args.text(QStringLiteral("--seed"), &seedWord) && args.integer(QStringLiteral("--mc"), &mc) &&
               args.integer(QStringLiteral("--type"), &type) && args.integers(QStringLiteral("--around"), 2, &around) &&
               args.integer(QStringLiteral("--regions"), &regions) && regions >= 0 && regions <= 1000;
    }
};

int notPlaced(const AttemptArgs& a, bool haveData, QTextStream& err)
{
    err << "varn-devtool: type " << a.type << " is not placed under version " << a.mc
        << (worldgen::rulesFor(int(a.mc)) >= worldgen::FirstDataRules && !haveData ? " (no release data; try --data)"
                                                                                   : "")
        << '\n';
    return 1;
}

// Calls visit(regionX, regionZ, pos) for each attempt of the regions within
// a.regions of the one holding a.around, row by row.
template <typename Visit>
void forEachAttempt(const AttemptArgs& a, const worldgen::StructureConfig& config, quint64 seed, Visit visit)
{
    const qint64 centreX = worldgen::floorDiv(worldgen::floorDiv(a.around.at(0), 16), config.regionSize);
    const qint64 centreZ = worldgen::floorDiv(worldgen::floorDiv(a.around.at(1), 16), config.regionSize);
    for (qint64 rz = centreZ - a.regions; rz <= centreZ + a.regions; ++rz) {
        for (qint64 rx = centreX - a.regions; rx <= centreX + a.regions; ++rx) {
            worldgen::Pos pos;
            if (worldgen::getStructurePos(config, seed, int(rx), int(rz), &pos))
                visit(rx, rz, pos);
        }
    }
}

int runStructures(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    AttemptArgs a;
    if (!a.read(args)) {
        err << "usage: varn-devtool structures --seed S --mc V --type T --around X Z --regions N [--data DIR] "
               "[--csv]\n";
        return 2;
    }
    worldgen::ReleaseDataPtr data;
    if (!readDataOption(args, &data, err))
        return 1;
    const quint64 seed = quint64(SeedMap::parseSeed(a.seedWord));
    worldgen::StructureConfig config;
    const bool known = data ? worldgen::getStructureConfig(int(a.type), int(a.mc), data.get(), &config)
                            : worldgen::getStructureConfig(int(a.type), int(a.mc), &config);
    if (!known)
        return notPlaced(a, bool(data), err);

    const bool csv = args.flag(QStringLiteral("--csv"));
    if (csv)
        out << "type,region_x,region_z,block_x,block_z\n";
    forEachAttempt(a, config, seed, [&](qint64 rx, qint64 rz, const worldgen::Pos& pos) {
        if (csv)
            out << a.type << ',' << rx << ',' << rz << ',' << pos.x << ',' << pos.z << '\n';
        else
            out << a.type << " region (" << rx << ", " << rz << QStringLiteral(") → (") << pos.x << ", " << pos.z
                << ")\n";
    });
    return 0;
}

int runViable(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    AttemptArgs a;
    if (!a.read(args)) {
        err << "usage: varn-devtool viable --seed S --mc V --type T --around X Z --regions N [--data DIR]\n";
        return 2;
    }
    const quint64 seed = quint64(SeedMap::parseSeed(a.seedWord));
    worldgen::Generator g;
    if (!seededGenerator(args, int(a.mc), worldgen::Overworld, seed, &g, err))
        return 1;
    worldgen::StructureConfig config;
    if (!worldgen::getStructureConfig(int(a.type), int(a.mc), g.data.get(), &config))
        return notPlaced(a, bool(g.data), err);
    worldgen::applySeed(&g, config.dim, seed);

    const int type = int(a.type);
    forEachAttempt(a, config, seed, [&](qint64 rx, qint64 rz, const worldgen::Pos& pos) {
        const bool viable = worldgen::isViableStructurePos(type, g, pos.x, pos.z, 0);
        const int biome = worldgen::structureSampleBiome(type, g, pos.x, pos.z);
        out << type << " region (" << rx << ", " << rz << QStringLiteral(") → (") << pos.x << ", " << pos.z << ") "
            << (viable ? "yes " : "no ") << biomeLabel(biome) << '\n';
    });
    return 0;
}

int runStrongholds(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const DevArgs args(words);
    QString seedWord;
    qint64 mc = 0;
    qint64 count = 0;
    if (!args.text(QStringLiteral("--seed"), &seedWord) || !args.integer(QStringLiteral("--mc"), &mc) ||
        !args.integer(QStringLiteral("--count"), &count) || count < 0) {
        err << "usage: varn-devtool strongholds --seed S --mc V --count N [--data DIR] [--csv]\n";
        return 2;
    }
    worldgen::ReleaseDataPtr data;
    if (!readDataOption(args, &data, err))
        return 1;
    const quint64 seed = quint64(SeedMap::parseSeed(seedWord));
    worldgen::StrongholdIter it;
    const int total = data ? worldgen::initFirstStronghold(&it, int(mc), seed, data.get())
                           : worldgen::initFirstStronghold(&it, int(mc), seed);
    if (total <= 0) {
        err << "varn-devtool: no strongholds under version " << mc << '\n';
        return 1;
    }
    const bool csv = args.flag(QStringLiteral("--csv"));
    if (csv)
        out << "index,block_x,block_z\n";
    for (qint64 index = 1; index <= count && worldgen::nextStronghold(&it, nullptr) > 0; ++index) {
        if (csv)
            out << index << ',' << it.pos.x << ',' << it.pos.z << '\n';
        else
            out << "stronghold " << index << QStringLiteral(" → (") << it.pos.x << ", " << it.pos.z << ")\n";
    }
    return 0;
}

} // namespace

VARN_DEVTOOL_COMMAND("structures", "structures --seed S --mc V --type T --around X Z --regions N [--data DIR] [--csv]",
                     runStructures);
VARN_DEVTOOL_COMMAND("viable", "viable --seed S --mc V --type T --around X Z --regions N [--data DIR]", runViable);
VARN_DEVTOOL_COMMAND("strongholds", "strongholds --seed S --mc V --count N [--data DIR] [--csv]", runStrongholds);
