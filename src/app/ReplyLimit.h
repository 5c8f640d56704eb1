#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;
class QUrl;

// Reply limits callers choose from. A body read into memory never grows past
// its limit; anything larger belongs in a file (the download engine).
namespace replylimit {

// JSON and text answers of web services: a few KiB, rarely a few MiB.
constexpr qint64 kApi = qint64(8) << 20;
// Feeds and catalogues that carry whole articles or long lists.
constexpr qint64 kFeed = qint64(32) << 20;
// Pictures shown in the launcher (news art).
constexpr qint64 kImage = qint64(16) << 20;

// "来自 <host> 的回复超过 8.0 MB，已中止": the text of a reply cut at its limit.
QString tooLargeText(const QUrl& url, qint64 maxBytes);

} // namespace replylimit

// Reads a reply's body into memory as it arrives and aborts the reply as soon
// as the body, as announced or as received, would pass maxBytes: a server that
// never stops sending costs at most the limit. Lives as a child of the reply.
class ReplyLimit : public QObject
{
public:
    ReplyLimit(QNetworkReply* reply, qint64 maxBytes);
    Q_DISABLE_COPY(ReplyLimit)

    // The body received so far, including what is still buffered in the reply.
    QByteArray takeBody();
    // Whether the reply was aborted for passing the limit.
    bool exceeded() const { return m_exceeded; }
    // tooLargeText for this reply's address and limit.
    QString exceededText() const;

private:
    void checkAnnounced();
    void readArrived();
    void cut();

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    bool m_exceeded = false;
};
