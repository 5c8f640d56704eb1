#include "mods/ModRecords.h"

#include <QJsonDocument>
#include <QJsonValue>

void registerModMetaTypes()
{
    qRegisterMetaType<ModFilter>("ModFilter");
    qRegisterMetaType<ModHit>("ModHit");
    qRegisterMetaType<QList<ModHit>>("QList<ModHit>");
    qRegisterMetaType<ModFile>("ModFile");
    qRegisterMetaType<QList<ModFile>>("QList<ModFile>");
    qRegisterMetaType<LocalMod>("LocalMod");
    qRegisterMetaType<QList<LocalMod>>("QList<LocalMod>");
}

QString compactJson(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

ModHit parseHit(const QJsonObject& hit)
{
    ModHit result;
    result.projectId = hit.value(QStringLiteral("project_id")).toString();
    result.slug = hit.value(QStringLiteral("slug")).toString();
    result.title = hit.value(QStringLiteral("title")).toString();
    result.description = hit.value(QStringLiteral("description")).toString();
    result.author = hit.value(QStringLiteral("author")).toString();
    result.iconUrl = hit.value(QStringLiteral("icon_url")).toString();
    result.color = hit.value(QStringLiteral("color")).toString(); // non-strings give ""
    result.downloads = qint64(hit.value(QStringLiteral("downloads")).toDouble(0));
    const QJsonArray categories = hit.value(QStringLiteral("display_categories")).toArray();
    for (const QJsonValue& category : categories) {
        if (category.isString())
            result.categories << category.toString();
    }
    return result;
}

bool parsePrimaryFile(const QJsonObject& version, ModFile* file, QString* projectId)
{
    const QJsonArray files = version.value(QStringLiteral("files")).toArray();
    if (files.isEmpty())
        return false;
    QJsonObject chosen = files.first().toObject();
    for (const QJsonValue& value : files) {
        if (value.toObject().value(QStringLiteral("primary")).toBool()) {
            chosen = value.toObject();
            break;
        }
    }
    ModFile result;
    result.fileName = chosen.value(QStringLiteral("filename")).toString();
    result.url = chosen.value(QStringLiteral("url")).toString();
    result.sha1 = chosen.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha1")).toString();
    const QJsonValue size = chosen.value(QStringLiteral("size"));
    result.size = size.isDouble() ? qint64(size.toDouble()) : -1;
    if (projectId)
        *projectId = version.value(QStringLiteral("project_id")).toString();
    if (file)
        *file = result;
    return !result.fileName.isEmpty() && !result.url.isEmpty();
}
