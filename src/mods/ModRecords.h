#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The records of the mod manager: what a search finds, which game version and
// loader a query is narrowed to, one file to install and one file of a local
// content folder. Content kinds are the plain strings "mod", "modpack",
// "datapack", "resourcepack" and "shader", compared case-sensitively.

// Narrows searches and version lists; an empty field means "any".
struct ModFilter
{
    QString gameVersion; // "1.20.1"
    QString loader;      // "fabric", "forge", "quilt", "neoforge"
};

// One search result.
struct ModHit
{
    QString projectId;
    QString slug;
    QString title;
    QString description;
    QString author;
    QString iconUrl;
    QString color;         // only a JSON string counts; numbers and null give ""
    qint64 downloads = 0;
    QStringList categories; // "display_categories", in order
};

// One file to install, taken from a version's primary file.
struct ModFile
{
    QString fileName;
    QString url;
    QString sha1;       // hex; empty when the service lists none
    qint64 size = -1;   // -1 when not given
    QString projectId;
};

// One file of the mods folder or of the shader folder.
struct LocalMod
{
    QString fileName;
    qint64 size = 0;
    bool enabled = false;
};

Q_DECLARE_METATYPE(ModFilter)
Q_DECLARE_METATYPE(ModHit)
Q_DECLARE_METATYPE(ModFile)
Q_DECLARE_METATYPE(LocalMod)

// Registers the records that queued signals carry across threads, among them
// "QList<ModHit>". Start-up calls it once before any window exists.
void registerModMetaTypes();

// The array as compact JSON text (no spaces or line breaks).
QString compactJson(const QJsonArray& array);

// One search hit from an element of the service's "hits" array.
ModHit parseHit(const QJsonObject& hit);

// The primary-file rule: the first file marked "primary", else the first file.
// False when the version lists no file or the chosen one lacks a name or URL.
// *projectId (when given) receives the version's "project_id" whenever a file was chosen.
bool parsePrimaryFile(const QJsonObject& version, ModFile* file, QString* projectId);
