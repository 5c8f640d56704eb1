#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVector>

// One entry of the launcher news.
struct NewsItem
{
    QString id;
    QString title;   // never empty
    QString text;    // plain text, may be empty
    QString date;    // "yyyy-MM-dd" when the feed gave ISO 8601, else the feed's text
    QString tag;
    QString link;    // never empty
    QString image;   // absolute picture URL, may be empty
    QString trTitle; // Chinese title, empty until translated
    QString trText;
    bool trStarted = false;
};
Q_DECLARE_METATYPE(NewsItem)

// The news feed: fetching, merging and reading the game maker's launcher-content feeds.
namespace news {

// Typographic quotes, dashes and no-break spaces turned into their plain forms.
QString normalizeQuotes(QString text);

// The official site's origin ("gameSite"), its domain name and its Chinese news page.
QString siteOrigin();
QString siteDomain();
QString newsPage();

// Only http and https addresses leave the launcher: any other link falls back to the news page.
QUrl safeLink(const QString& link);

// Merges the bodies of the two feeds (entries feed first, then patch notes) into one document
// {"entries": [...]}: newest first by date text, each id (or title without id) once, entries
// without both dropped. Empty when no feed held an entry.
QByteArray mergeFeeds(const QList<QByteArray>& bodies);
// The fetch task: the file named by DOSK_NEWS_FILE as it stands, else both feeds merged
// (8000 ms and one retry each). Empty when nothing could be read. Any thread.
QByteArray fetchFeed();
// The items of a merged document or of one raw feed file, in document order.
QVector<NewsItem> parseFeed(const QByteArray& json);

// The list card's summary: white space folded, at most 88 characters and "…".
QString summary(const QString& text);
// The detail page as HTML; every feed text is escaped. heroUrl (may be empty) names a picture
// the detail view can load; heroWidth is its shown width.
QString detailHtml(const NewsItem& item, bool translated, const QString& fontFamily, const QString& heroUrl,
                   int heroWidth);

} // namespace news
