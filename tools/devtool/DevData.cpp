#include "DevData.h"

#include "DevCommand.h"

#include "seedmap/DataReady.h"
#include "seedmap/worldgen/BiomeIds.h"

#include <QTextStream>

bool readDataOption(const DevArgs& args, worldgen::ReleaseDataPtr* data, QTextStream& err)
{
    QString folder;
    if (!args.text(QStringLiteral("--data"), &folder))
        return true;
    QString error;
    *data = worldgen::loadData(folder, &error);
    if (!*data) {
        err << "varn-devtool: cannot read " << folder << ": " << error << '\n';
        return false;
    }
    return true;
}

bool serveDataOption(const DevArgs& args, int mc, QTextStream& err)
{
    worldgen::ReleaseDataPtr data;
    if (!readDataOption(args, &data, err))
        return false;
    const QString release = worldgen::releaseFor(mc);
    if (data && !release.isEmpty())
        worldgen::keepReleaseData(release, data);
    if (SeedMap::dataReady(mc))
        return true;
    err << "varn-devtool: no world data for version " << mc << " (release " << release
        << "): build it in the launcher, or give --data DIR\n";
    return false;
}

bool seededGenerator(const DevArgs& args, int mc, int dim, quint64 seed, worldgen::Generator* g, QTextStream& err)
{
    worldgen::ReleaseDataPtr data;
    if (!readDataOption(args, &data, err))
        return false;
    if (data)
        worldgen::setupGenerator(g, mc, 0, data);
    else
        worldgen::setupGenerator(g, mc, 0);
    worldgen::applySeed(g, dim, seed);
    return true;
}

QString biomeLabel(int id)
{
    const QString name = worldgen::biomeResourceName(id);
    return name.isEmpty() ? QString::number(id) : name;
}
