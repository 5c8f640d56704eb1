#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Fetches one release archive from a list of sources, best first, into a
// ".part" file: a source that fails or stalls hands over to the next, which
// resumes with a Range request from the bytes kept; a server that ignores the
// Range is asked again from byte 0. A finished archive is handed to the
// check; one that fails it is deleted and the next source starts from 0.
class TerracottaTransfer : public QObject
{
    Q_OBJECT
public:
    // Smaller archives are proxies' error or login pages, never the release.
    static constexpr qint64 kMinimumBytes = 65536;

    using ArchiveCheck = std::function<bool(const QString& archivePath)>;

    explicit TerracottaTransfer(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~TerracottaTransfer() override;
    Q_DISABLE_COPY(TerracottaTransfer)

    // The stall watchdog's tick; three ticks without a new byte end a source.
    void setWatchdogInterval(int ms) { m_watchdogMs = ms; }
    // A transfer that moves no data for this long is ended by the network layer.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setArchiveCheck(ArchiveCheck check) { m_check = std::move(check); }

    // Starts a run over sources into partPath (then renamed to archivePath); when every
    // source has failed, failed(exhaustedText) ends it. Ignored while a run is under way.
    void start(const QStringList& sources, const QString& partPath, const QString& archivePath,
               const QString& exhaustedText);
    bool isRunning() const { return m_running; }

    qint64 got() const { return m_got; }
    qint64 total() const { return m_total; }

signals:
    void logLine(const QString& line);
    void progress(qint64 got, qint64 total);
    // The archive passed the check and lies at archivePath.
    void succeeded(const QString& archivePath);
    void failed(const QString& message);

private:
    void tryNextSource();
    void onReadyRead();
    void onProgress(qint64 received, qint64 expected);
    void onWatchdogTick();
    void onFinished();
    void abortWith(const QString& note);
    // Whether the reply so far belongs in the archive (a 2xx answer to what was asked).
    bool replyIsKept() const;
    void discardPart();
    void finish(bool ok, const QString& message);

    QNetworkAccessManager* m_network;
    ArchiveCheck m_check;
    int m_watchdogMs = 4000;
    int m_transferTimeoutMs = 15000;

    QStringList m_sources;
    int m_sourceIndex = 0;
    QString m_partPath;
    QString m_archivePath;
    QString m_exhaustedText;
    bool m_running = false;
    bool m_lastWasCorrupt = false;

    qint64 m_got = 0;
    qint64 m_total = 0;
    qint64 m_resumeBase = 0;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QTimer* m_watchdog = nullptr;
    qint64 m_watchdogBytes = 0;
    int m_quietTicks = 0;
    bool m_aborted = false;
    QString m_abortNote; // why the transfer was aborted, logged when it ends; empty: logged already
};
