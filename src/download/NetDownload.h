#pragma once

#include "download/Transfer.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

namespace vokhttp {

// The settings of one download as net::download builds them: `connections`,
// the caller's size (below 1: unknown), whether the host is a content-delivery
// host, and the expected SHA-1 (empty: no hash check).
Options makeOptions(int connections, qint64 expectedSize, bool contentDeliveryHost, const QString& sha1);

} // namespace vokhttp

namespace net {

// Fetches `url` into `dest` and leaves there only a complete, checked file:
// skips a file that already matches, tries the mirror form of the URL first
// when `useMirror` is set (the caller's reading of the mirror setting), downloads
// into "<dest>.odl-part" (held under a lock other processes honour) and
// renames it into place. Only http and https addresses are fetched; a ".jar"
// without a SHA-1 must at least read as a ZIP. `progress` gets (received,
// total) from the downloader's threads and the calling thread; `error` gets the
// reason on failure and a null string on success; `cancel` may be set by any thread.
bool download(const QUrl& url, const QString& dest, const QString& sha1, qint64 size,
              const std::function<void(qint64, qint64)>& progress, QString* error, bool useMirror,
              std::atomic<bool>* cancel);

// Whether a failure text of download() says the local disk was full or
// could not be written: no other file of the same batch will fare better.
bool isLocalWriteFailure(const QString& reason);

// Whether the host is one of the mod platforms' file hosts.
bool isContentDeliveryHost(const QString& host);

// Connections a file deserves on its host class; files of 16 MiB or more get
// 16 here, which only holds with a big-download slot (see ConnectionPlan).
int connectionsFor(bool contentDeliveryHost, qint64 size);

// The URLs to try in order: the mirror form first when it applies, then `url`.
QList<QUrl> candidateUrls(const QUrl& url, bool useMirror);

// The connection count of one call. A big file takes one of the six
// process-wide slots for 16 connections while it can, else gets 4; the slot
// is returned when the plan is destroyed.
class ConnectionPlan
{
public:
    ConnectionPlan(bool contentDeliveryHost, qint64 size);
    ~ConnectionPlan();
    ConnectionPlan(const ConnectionPlan&) = delete;
    ConnectionPlan& operator=(const ConnectionPlan&) = delete;

    int connections() const { return m_connections; }
    bool holdsSlot() const { return m_holdsSlot; }

private:
    int m_connections = 1;
    bool m_holdsSlot = false;
};

// Diagnostics: files installed so far with and without a SHA-1 check.
qint64 verifiedDownloads();
qint64 unverifiedDownloads();

} // namespace net
