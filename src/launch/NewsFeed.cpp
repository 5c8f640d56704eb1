/*
 * Turns the JSON of the news feeds into items ready for display and renders a single item as HTML.
 * fetchFeed downloads the bodies and mergeFeeds reduces them to one document with common key
 * names. parseFeed reads either that document or a raw feed, which is why both steps share the
 * helpers for entries, links and images. Item texts stay plain until detailHtml escapes them. No
 * state is kept between calls, so the steps are linked only by the values passed along.
 */
#include "launch/NewsFeed.h"

#include "app/Endpoints.h"
#include "app/Http.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace {

const int kFeedTimeoutMs = 8000;
const int kSummaryLength = 88;

// The entries of one feed body: "entries", or "patchNotes" when that is missing or empty.
QJsonArray entriesOf(const QJsonObject& feed)
{
    const QJsonArray entries = feed.value(QLatin1String("entries")).toArray();
    // A member that is not an array reads as an empty one, so it falls through to patchNotes too.
    return entries.isEmpty() ? feed.value(QLatin1String("patchNotes")).toArray() : entries;
}

QString firstString(const QJsonObject& entry, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        // A missing or non-string value reads as empty, and the search moves on to the next key.
        const QString value = entry.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// A path of the launcher-content service made absolute.
QString absoluteImage(const QString& image)
{
    // Only a leading slash triggers the prefix, so an address that is already absolute can pass
    // through again when parseFeed reads a merged document.
    return image.startsWith(QLatin1Char('/')) ? Endpoints::base(QStringLiteral("gameNews")) + image : image;
}

QString linkOf(const QJsonObject& entry)
{
    QString link = entry.value(QLatin1String("readMoreLink")).toString();
    const QString page = entry.value(QLatin1String("newsPage")).toString();
    // readMoreLink wins over newsPage, which is a path on the official site. The general news page
    // is the last resort, so the result is not empty.
    if (link.isEmpty() && !page.isEmpty())
        link = news::siteOrigin() + page;
    return link.isEmpty() ? news::newsPage() : link;
}

QString imageOfRaw(const QJsonValue& image)
{
    return image.isObject() ? image.toObject().value(QLatin1String("url")).toString() : image.toString();
}

// Brings an entry of either feed to the key names parseFeed reads. Members not copied here are
// lost from the merged document.
QJsonObject normalised(const QJsonObject& entry)
{
    QJsonObject out;
    // Inserting an undefined value leaves the key out, so a missing title, date or id stays
    // missing.
    out.insert(QStringLiteral("title"), entry.value(QLatin1String("title")));
    out.insert(QStringLiteral("text"), firstString(entry, {"text", "body", "shortText"}));
    out.insert(QStringLiteral("date"), entry.value(QLatin1String("date")));
    out.insert(QStringLiteral("id"), entry.value(QLatin1String("id")));
    out.insert(QStringLiteral("tag"), firstString(entry, {"tag", "type"}));
    out.insert(QStringLiteral("link"), linkOf(entry));
    out.insert(QStringLiteral("image"), absoluteImage(imageOfRaw(entry.value(QLatin1String("image")))));
    // Copied as objects with their paths untouched: parseFeed prefers them to the plain image and
    // makes the path absolute itself.
    for (const char* key : {"newsPageImage", "playPageImage"}) {
        if (entry.value(QLatin1String(key)).isObject())
            out.insert(QLatin1String(key), entry.value(QLatin1String(key)));
    }
    return out;
}

QString dateOf(const QString& raw)
{
    const QDateTime time = QDateTime::fromString(raw, Qt::ISODate);
    // The day is that of the player's time zone: "2024-05-01T20:00:00Z" becomes "2024-05-02" at
    // UTC+8.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : raw;
}

QString escapedLines(const QString& text)
{
    // Escaping has to come first, or the inserted br tags would be escaped as well and show up as
    // text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

} // namespace

namespace news {

QString normalizeQuotes(QString text)
{
    text.replace(QChar(0x2018), QLatin1Char('\'')).replace(QChar(0x2019), QLatin1Char('\''));
    text.replace(QChar(0x201C), QLatin1Char('"')).replace(QChar(0x201D), QLatin1Char('"'));
    text.replace(QChar(0x2013), QLatin1Char('-')).replace(QChar(0x2014), QLatin1Char('-'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

QString siteOrigin()
{
    return Endpoints::base(QStringLiteral("gameSite"));
}

QString siteDomain()
{
    return QUrl(siteOrigin()).host();
}

QString newsPage()
{
    return siteOrigin() + QStringLiteral("/zh-hans/news");
}

QUrl safeLink(const QString& link)
{
    // Strict parsing refuses a malformed address instead of repairing it. A relative link has no
    // host, so it ends at the news page too.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return url;
    return QUrl(newsPage());
}

QByteArray mergeFeeds(const QList<QByteArray>& bodies)
{
    QVector<QJsonObject> collected;
    for (const QByteArray& body : bodies) {
        if (body.isEmpty())
            continue;
        // A body that is not valid JSON adds no entries, yet it still counts as an answer in the
        // check below.
        for (const QJsonValue& value : entriesOf(QJsonDocument::fromJson(body).object())) {
            if (value.isObject())
                collected.append(value.toObject());
        }
    }
    if (collected.isEmpty()) {
        // A feed that answered without entries has no news; only no answer at all is a failure.
        const bool answered =
            std::any_of(bodies.begin(), bodies.end(), [](const QByteArray& b) { return !b.isEmpty(); });
        return answered ? QByteArrayLiteral("{\"entries\":[]}") : QByteArray();
    }

    // Dates are compared as text, which matches time order for ISO 8601 strings of the same form
    // and zone. Entries without a date go last, and equal dates keep the order of the feeds.
    std::stable_sort(collected.begin(), collected.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QLatin1String("date")).toString() > b.value(QLatin1String("date")).toString();
    });
    QSet<QString> seen;
    QJsonArray output;
    for (const QJsonObject& entry : qAsConst(collected)) {
        QString key = entry.value(QLatin1String("id")).toString();
        if (key.isEmpty())
            key = entry.value(QLatin1String("title")).toString();
        // The list is already sorted, so among entries with the same key the one with the latest
        // date text is kept.
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        output.append(normalised(entry));
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("entries"), output}}).toJson(QJsonDocument::Compact);
}

QByteArray fetchFeed()
{
    const QString file = qEnvironmentVariable("DOSK_NEWS_FILE");
    if (!file.isEmpty()) {
        QFile local(file);
        // A named file that cannot be opened is passed over, and the feeds are fetched instead.
        if (local.open(QIODevice::ReadOnly))
            return local.readAll();
    }
    QList<QByteArray> bodies;
    for (const char* path : {"/v2/news.json", "/v2/javaPatchNotes.json"}) {
        const HttpResult result = httpGet(QUrl(Endpoints::url(QStringLiteral("gameNews"), QLatin1String(path))),
                                          kFeedTimeoutMs, 1, replylimit::kFeed);
        // One failed feed does not cost the other its entries. If both fail, mergeFeeds receives
        // an empty list and returns an empty array.
        if (result.ok)
            bodies.append(result.body);
    }
    return mergeFeeds(bodies);
}

QVector<NewsItem> parseFeed(const QByteArray& json)
{
    QVector<NewsItem> items;
    for (const QJsonValue& value : entriesOf(QJsonDocument::fromJson(json).object())) {
        const QJsonObject entry = value.toObject();
        NewsItem item;
        item.title = normalizeQuotes(entry.value(QLatin1String("title")).toString());
        // mergeFeeds keeps an entry that has an id but no title; it is dropped here, which is what
        // keeps NewsItem::title filled.
        if (item.title.isEmpty())
            continue;
        item.id = entry.value(QLatin1String("id")).toString();
        for (const char* key : {"text", "body", "shortText"}) {
            item.text = normalizeQuotes(entry.value(QLatin1String(key)).toString());
            if (!item.text.isEmpty())
                break;
        }
        item.date = dateOf(entry.value(QLatin1String("date")).toString());
        item.tag = firstString(entry, {"tag", "category"});
        item.link = entry.value(QLatin1String("link")).toString();
        // Merged entries arrive with a finished link, while a raw feed entry may need one worked
        // out from its own members.
        if (item.link.isEmpty())
            item.link = linkOf(entry);
        QString image = entry.value(QLatin1String("newsPageImage")).toObject().value(QLatin1String("url")).toString();
        if (image.isEmpty())
            image = entry.value(QLatin1String("playPageImage")).toObject().value(QLatin1String("url")).toString();
        if (image.isEmpty())
            image = imageOfRaw(entry.value(QLatin1String("image")));
        item.image = absoluteImage(image);
        items.append(item);
    }
    return items;
}

QString summary(const QString& text)
{
    const QString folded = text.simplified();
    // The limit applies after folding: 88 characters stay whole, 89 become the first 88 plus the
    // ellipsis.
    return folded.size() > kSummaryLength ? folded.left(kSummaryLength) + QStringLiteral("…") : folded;
}

QString detailHtml(const NewsItem& item, bool translated, const QString& fontFamily, const QString& heroUrl,
                   int heroWidth)
{
    // Title and body fall back separately, so a translation that has only one of them shows the
    // original for the other.
    const QString title = translated && !item.trTitle.isEmpty() ? item.trTitle : item.title;
    const QString body = translated && !item.trText.isEmpty() ? item.trText : item.text;
    // The font name sits inside a single-quoted CSS string, so quotes are removed from it or they
    // would end the string early. The percent signs of the line heights are not place markers,
    // because no digit follows them.
    const QString style =
        QStringLiteral("body{color:#16202E;font-family:'%1';font-size:13px;line-height:165%;}"
                       "h1{font-size:19px;font-weight:700;margin:2px 0px 6px 0px;color:#16202E;}"
                       ".meta{color:#77849B;font-size:11px;margin-bottom:14px;}"
                       ".body{color:#47546B;font-size:13px;}"
                       ".tr{margin-top:16px;padding:10px 12px;border-left:3px solid #1D5BD6;background:#EAF0FB;"
                       "color:#47546B;font-size:12px;}"
                       "a{color:#1D5BD6;}"
                       // A picture's line keeps its own height, not 165 % of it.
                       ".hero{line-height:100%;margin-bottom:8px;}")
            .arg(QString(fontFamily).remove(QLatin1Char('\'')));
    QString html = QStringLiteral("<html><head><style>%1</style></head><body>").arg(style);
    if (!heroUrl.isEmpty())
        html += QStringLiteral("<div class='hero'><img src=\"%1\" width='%2'></div>")
                    .arg(heroUrl.toHtmlEscaped())
                    .arg(qMin(heroWidth, 720));
    html += QStringLiteral("<h1>%1</h1>").arg(title.toHtmlEscaped());
    QString meta = item.date.toHtmlEscaped();
    if (!item.tag.isEmpty())
        meta += QStringLiteral("\u3000·\u3000") + item.tag.toHtmlEscaped();
    html += QStringLiteral("<div class='meta'>%1</div>").arg(meta);
    if (!body.isEmpty())
        html += QStringLiteral("<div class='body'>%1</div>").arg(escapedLines(body));
    // The original is added only when the body above is the translation; otherwise the same text
    // would appear twice.
    if (translated && !item.trText.isEmpty() && !item.text.isEmpty())
        html += QStringLiteral("<div class='tr'><b>原文</b><br>%1</div>").arg(escapedLines(item.text));
    // Both values go in through one arg call, so a percent sequence inside the link, such as
    // "%2F", is not taken for a place marker.
    if (!item.link.isEmpty())
        html += QStringLiteral("<p><a href=\"%1\">在 %2 上查看原文</a></p>")
                    .arg(item.link.toHtmlEscaped(), siteDomain().toHtmlEscaped());
    return html + QStringLiteral("</body></html>");
}

} // namespace news
