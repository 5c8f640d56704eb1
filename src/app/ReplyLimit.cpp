/*
 * Collects a network reply's body under a byte ceiling: the announced length is checked when
 * headers arrive, and waiting data is counted before it is read. Passing the ceiling drops the
 * body and aborts the reply.
 */
#include "app/ReplyLimit.h"

#include "app/Format.h"

#include <QNetworkReply>
#include <QUrl>

namespace replylimit {

QString tooLargeText(const QUrl& url, qint64 maxBytes)
{
    return QStringLiteral("来自 %1 的回复超过 %2，已中止").arg(url.host(), formatBytes(maxBytes));
}

} // namespace replylimit

ReplyLimit::ReplyLimit(QNetworkReply* reply, qint64 maxBytes) : QObject(reply), m_reply(reply), m_maxBytes(maxBytes)
{
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyLimit::checkAnnounced);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyLimit::readArrived);
}

QByteArray ReplyLimit::takeBody()
{
    readArrived();
    return std::move(m_body);
}

QString ReplyLimit::exceededText() const
{
    return replylimit::tooLargeText(m_reply->url(), m_maxBytes);
}

void ReplyLimit::checkAnnounced()
{
    bool known = false;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > m_maxBytes)
        cut();
}

void ReplyLimit::readArrived()
{
    if (m_exceeded)
        return;
    const qint64 available = m_reply->bytesAvailable();
    // Exactly the limit is allowed: with a limit of 10 and 6 bytes held, 4 waiting pass and 5 cut.
    if (m_body.size() + available > m_maxBytes) {
        cut();
        return;
    }
    if (available > 0)
        m_body += m_reply->read(available);
}

void ReplyLimit::cut()
{
    // Set before abort(), which can emit finished() at once; a handler calling takeBody() then
    // gets an empty body.
    m_exceeded = true;
    m_body.clear();
    m_reply->abort();
}
