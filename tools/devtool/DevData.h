#pragma once

#include "seedmap/worldgen/ReleaseData.h"
#include "seedmap/worldgen/WorldGen.h"

class DevArgs;
class QTextStream;

// Reads the release data named by "--data DIR" (an unpacked data-generator
// output) when the option is given; *data stays null without it. False, with
// the reason on err, when the folder cannot be read.
bool readDataOption(const DevArgs& args, worldgen::ReleaseDataPtr* data, QTextStream& err);

// Serves "--data DIR" as the data of mc's release. False, with the reason on
// err, when the folder cannot be read or the release's data is missing without it.
bool serveDataOption(const DevArgs& args, int mc, QTextStream& err);

// A generator for version `mc` seeded for (dim, seed), over the release data
// of "--data DIR" when given, else over the data the launcher keeps. False,
// with the reason on err, when "--data" cannot be read.
bool seededGenerator(const DevArgs& args, int mc, int dim, quint64 seed, worldgen::Generator* g, QTextStream& err);

// "minecraft:plains", or the number of a biome without a name.
QString biomeLabel(int id);
