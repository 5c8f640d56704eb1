#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace worldgen {

class ClimateIndex;
class StructureBiomes;
struct NoiseRouter;

// One climate parameter's range; a single number in the file gives min == max.
struct ParameterRange
{
    double min = 0;
    double max = 0;
};

// One entry of a biome parameter list: a biome and the climate it claims.
struct BiomeParameters
{
    QString biome; // "minecraft:plains"
    ParameterRange temperature;
    ParameterRange humidity;
    ParameterRange continentalness;
    ParameterRange erosion;
    ParameterRange depth;
    ParameterRange weirdness;
    double offset = 0;
};

// The world-generation tables of one game release as its data generator wrote
// them, read once and shared read-only by every generator of that release.
// Tables hold the files' JSON by resource id ("minecraft:overworld/continents");
// what the JSON means is left to the code that uses each table. Every
// reference between tables has been checked to resolve, without cycles.
struct ReleaseData
{
    QString layout; // "1.18" or "1.19+"
    QVector<BiomeParameters> overworldBiomes;
    QVector<BiomeParameters> netherBiomes;
    QHash<QString, QJsonObject> noises;
    QHash<QString, QJsonValue> densityFunctions; // an object, or a plain number
    QHash<QString, QJsonObject> noiseSettings;
    QHash<QString, QJsonObject> structureSets;
    QHash<QString, QJsonObject> structures; // configured structure features in the 1.18 layout
    // Biome tags by tag id ("minecraft:has_structure/village_plains"): the raw
    // values, nested tags with their leading "#".
    QHash<QString, QStringList> biomeTags;
    // The noise routers of the overworld and the nether compiled from the
    // tables above; null when the noise settings lack a router entry.
    std::shared_ptr<const NoiseRouter> overworldRouter;
    std::shared_ptr<const NoiseRouter> netherRouter;
    // The two parameter lists prepared for the biome search.
    std::shared_ptr<const ClimateIndex> overworldIndex;
    std::shared_ptr<const ClimateIndex> netherIndex;
    // The biomes each structure kind may start in, flattened from the tags.
    std::shared_ptr<const StructureBiomes> structureBiomes;
};

using ReleaseDataPtr = std::shared_ptr<const ReleaseData>;

// Reads the generator's output kept in folder, in either layout (told apart by
// its files). Null, with the reason naming the file in *error, when a file is
// missing, too large, not JSON, lacks a field or has one of another type, or
// when a reference is unknown or circular.
ReleaseDataPtr loadData(const QString& folder, QString* error = nullptr);

// The folder holding one folder per release (default: gameDataDir() + "/worldgen").
// Setting it forgets every release read so far.
void setDataRoot(const QString& dir);
QString dataRoot();
// The folder of one release's data below dataRoot().
QString releaseFolder(const QString& release);

// The data of release below dataRoot(), read on first use and kept for the
// process. Thread-safe; null with the reason when it cannot be read.
ReleaseDataPtr releaseData(const QString& release, QString* error = nullptr);
// Drops the kept data of release (after it was rebuilt), so the next call reads it again.
void forgetReleaseData(const QString& release);
// Serves `data` as the data of release for this process, as if read from its
// folder: a copy the developer tool or a test was given.
void keepReleaseData(const QString& release, ReleaseDataPtr data);

} // namespace worldgen
