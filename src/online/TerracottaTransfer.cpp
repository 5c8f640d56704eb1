#include "online/TerracottaTransfer.h"

#include "app/Format.h"
#include "app/TransferError.h"
#include "online/PrivateFile.h"
#include "online/TerracottaRelease.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace {

constexpr int kQuietTicksToGiveUp = 3;

// The full size from "bytes <first>-<last>/<size>"; 0 when it is not given.
qint64 contentRangeTotal(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes\\s+\\d+-\\d+/(\\d+)$"));
    const auto match = pattern.match(QString::fromLatin1(header.trimmed()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

TerracottaTransfer::TerracottaTransfer(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network), m_watchdog(new QTimer(this))
{
    connect(m_watchdog, &QTimer::timeout, this, &TerracottaTransfer::onWatchdogTick);
}

TerracottaTransfer::~TerracottaTransfer()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void TerracottaTransfer::start(const QStringList& sources, const QString& partPath, const QString& archivePath,
                               const QString& exhaustedText)
{
    if (m_running)
        return;
    m_running = true;
    m_sources = sources;
    m_sourceIndex = 0;
    m_partPath = partPath;
    m_archivePath = archivePath;
    m_exhaustedText = exhaustedText;
    m_lastWasCorrupt = false;
    // Each run starts from byte 0: a ".part" left by an earlier run is overwritten.
    m_got = 0;
    m_total = 0;
    tryNextSource();
}

void TerracottaTransfer::tryNextSource()
{
    if (m_sourceIndex >= m_sources.size()) {
        discardPart();
        finish(false, m_lastWasCorrupt ? QStringLiteral("发行包损坏") : m_exhaustedText);
        return;
    }
    const QString url = m_sources.at(m_sourceIndex++);
    emit logLine(QStringLiteral("下载陶瓦（源 %1/%2 · %3）")
                     .arg(m_sourceIndex)
                     .arg(m_sources.size())
                     .arg(QUrl(url).host()));

    if (m_partPath.isEmpty() || !privatefile::openForWriting(m_file, m_partPath, m_got >= 1)) {
        finish(false, QStringLiteral("无法写入临时文件"));
        return;
    }
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("VarnLauncher"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_transferTimeoutMs);
    if (m_got >= 1)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_got) + '-');

    m_resumeBase = m_got;
    m_total = 0;
    m_aborted = false;
    m_abortNote.clear();
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        // A server that ignores the Range sends the whole file: stop at once and ask again from 0.
        if (m_resumeBase > 0 && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            abortWith(QString());
    });
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (terracotta::isAllowedSource(target))
            emit reply->redirectAllowed();
        else
            abortWith(QStringLiteral("重定向到不安全的地址 ") + target.toString());
    });
    connect(reply, &QNetworkReply::readyRead, this, &TerracottaTransfer::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &TerracottaTransfer::onProgress);
    connect(reply, &QNetworkReply::finished, this, &TerracottaTransfer::onFinished);

    m_watchdogBytes = m_got;
    m_quietTicks = 0;
    m_watchdog->start(m_watchdogMs);
}

bool TerracottaTransfer::replyIsKept() const
{
    const int status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    return status >= 200 && status < 300 && !(m_resumeBase > 0 && status == 200);
}

void TerracottaTransfer::onReadyRead()
{
    if (!m_reply->isOpen()) // aborted
        return;
    const QByteArray data = m_reply->readAll();
    // Error pages are not part of the archive.
    if (!replyIsKept() || data.isEmpty())
        return;
    if (m_file.write(data) != data.size())
        abortWith(QStringLiteral("写入临时文件失败"));
}

void TerracottaTransfer::onProgress(qint64 received, qint64 expected)
{
    if (!replyIsKept())
        return;
    m_got = m_resumeBase + received;
    if (expected > 0 && m_total < 1) {
        const qint64 announced = contentRangeTotal(m_reply->rawHeader("Content-Range"));
        m_total = announced > 0 ? announced : m_resumeBase + expected;
    }
    emit progress(m_got, m_total);
}

void TerracottaTransfer::onWatchdogTick()
{
    if (m_got > m_watchdogBytes) {
        m_watchdogBytes = m_got;
        m_quietTicks = 0;
        return;
    }
    if (++m_quietTicks < kQuietTicksToGiveUp)
        return;
    m_watchdog->stop();
    emit logLine(QStringLiteral("这个源 12 秒没有数据，换下一个"));
    abortWith(QString());
}

void TerracottaTransfer::abortWith(const QString& note)
{
    if (!m_reply || m_aborted)
        return;
    m_aborted = true;
    m_abortNote = note;
    m_reply->abort();
}

void TerracottaTransfer::onFinished()
{
    m_watchdog->stop();
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    if (replyIsKept())
        onReadyRead();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const bool kept = replyIsKept();
    m_reply = nullptr;
    reply->deleteLater();
    m_file.close();

    if (m_resumeBase > 0 && status == 200) {
        // The Range was ignored: the same source again, from byte 0.
        discardPart();
        --m_sourceIndex;
        tryNextSource();
        return;
    }

    const qint64 size = QFileInfo(m_partPath).size();
    const bool cancelled = error == QNetworkReply::OperationCanceledError;
    const bool complete = kept && (error == QNetworkReply::NoError ||
                                   (cancelled && m_total > 0 && m_got >= m_total && size >= m_total));
    if (complete && size >= kMinimumBytes) {
        QFile::remove(m_archivePath);
        if (!QFile::rename(m_partPath, m_archivePath)) {
            discardPart();
            finish(false, QStringLiteral("临时文件改名失败"));
            return;
        }
        if (m_check && !m_check(m_archivePath)) {
            QFile::remove(m_archivePath);
            emit logLine(QStringLiteral("这个源给的发行包校验不符，换下一个"));
            m_got = 0;
            m_total = 0;
            m_lastWasCorrupt = true;
            tryNextSource();
            return;
        }
        finish(true, m_archivePath);
        return;
    }

    QString reason;
    if (m_aborted)
        reason = m_abortNote; // empty: the watchdog has said it already
    else if (status >= 300)
        reason = QStringLiteral("HTTP %1").arg(status);
    else if (cancelled)
        reason = QStringLiteral("连接超时");
    else if (error != QNetworkReply::NoError)
        reason = errorText;
    else
        reason = QStringLiteral("只收到 %1").arg(formatBytes(size));
    if (!reason.isEmpty())
        emit logLine(QStringLiteral("这个源没通：") + transferErrorText(reason) + QStringLiteral("，换下一个"));

    // Enough bytes of the right file are kept for the next source to resume from.
    if (size < kMinimumBytes)
        discardPart();
    else
        m_got = size;
    m_lastWasCorrupt = false;
    tryNextSource();
}

void TerracottaTransfer::discardPart()
{
    m_file.close();
    QFile::remove(m_partPath);
    m_got = 0;
    m_total = 0;
}

void TerracottaTransfer::finish(bool ok, const QString& message)
{
    m_running = false;
    if (ok)
        emit succeeded(message);
    else
        emit failed(message);
}
