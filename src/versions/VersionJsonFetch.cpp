#include "versions/VersionJsonFetch.h"

#include "app/Endpoints.h"
#include "app/Http.h"
#include "versions/GameDirLayout.h"
#include "versions/VersionCatalogue.h"
#include "versions/VersionJson.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

enum class Fetched { Ok, Unusable, Mismatch };

// A version JSON answer: a non-empty object whose bytes match the expected SHA-1 when one is known.
Fetched parseVersionJson(const HttpResult& result, const QString& expectedSha1, QJsonObject* json)
{
    if (!result.ok)
        return Fetched::Unusable;
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    if (!doc.isObject() || doc.object().isEmpty())
        return Fetched::Unusable;
    const QByteArray sha1 = QCryptographicHash::hash(result.body, QCryptographicHash::Sha1).toHex();
    if (!expectedSha1.isEmpty() && QString::fromLatin1(sha1).compare(expectedSha1, Qt::CaseInsensitive) != 0)
        return Fetched::Mismatch;
    *json = doc.object();
    return Fetched::Ok;
}

// The catalogue's address and SHA-1 of a version's JSON.
struct CatalogueEntry
{
    QUrl url;
    QString sha1;
    bool listed = false;
};

CatalogueEntry catalogueEntry(const QJsonObject& catalogue, const QString& id)
{
    const QJsonArray versions = catalogue.value(QLatin1String("versions")).toArray();
    for (const QJsonValue& value : versions) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("id")).toString() == id)
            return {QUrl(entry.value(QLatin1String("url")).toString()), entry.value(QLatin1String("sha1")).toString(),
                    true};
    }
    return {};
}

QString networkText(const QString& id)
{
    return QStringLiteral("无法获取 ") + id + QStringLiteral(" 的版本信息，请检查网络");
}

// A new game directory has no cached catalogue, and an old one may predate
// the version: the catalogue is fetched (and cached) before the version is
// given up, so that its address and SHA-1 are always known.
bool findCatalogueEntry(const QString& id, const QString& gameDir, CatalogueEntry* entry, QString* message)
{
    if (!gameDir.isEmpty()) {
        *entry = catalogueEntry(readJson(GameDirLayout(gameDir).manifestCachePath()), id);
        if (entry->listed)
            return true;
    }
    const CatalogueFetch fetch = fetchCatalogue(gameDir);
    if (!fetch.ok) {
        *message = networkText(id);
        return false;
    }
    *entry = catalogueEntry(fetch.catalogue, id);
    if (entry->listed)
        return true;
    *message = QStringLiteral("版本清单里没有 %1，请确认版本号").arg(id);
    return false;
}

} // namespace

bool fetchVersionJson(const QString& id, const QString& gameDir, bool useMirror, QJsonObject* json,
                      QString* message)
{
    CatalogueEntry entry;
    if (!findCatalogueEntry(id, gameDir, &entry, message))
        return false;
    Fetched fetched = Fetched::Unusable;
    if (useMirror) {
        const QUrl mirror(Endpoints::url(QStringLiteral("bmclapi"), QStringLiteral("/version/%1/json").arg(id)));
        fetched = parseVersionJson(httpGet(mirror, 20000, 1, replylimit::kApi), entry.sha1, json);
    }
    // A mirror copy that does not match the catalogue is not used: the original is asked instead.
    const bool webAddress = entry.url.scheme() == QLatin1String("https") || entry.url.scheme() == QLatin1String("http");
    if (fetched != Fetched::Ok && entry.url.isValid() && webAddress)
        fetched = parseVersionJson(httpGet(entry.url, 30000, 2, replylimit::kApi), entry.sha1, json);
    if (fetched == Fetched::Ok)
        return true;
    *message = fetched == Fetched::Mismatch ? QStringLiteral("%1 的版本信息校验失败（SHA-1 与版本清单不符）").arg(id)
                                            : networkText(id);
    return false;
}
