#pragma once

#include <QList>
#include <QUrl>

#include <functional>

// Orders candidate sources of the same file by a short parallel speed probe.
// Each host's last measurement is remembered process-wide (five minutes after
// a success, ninety seconds after a failure), so repeated rankings of the same
// hosts within that time make no request.
namespace probe {

// One measured (or remembered) candidate.
struct Result
{
    QUrl url;
    qint64 speed = 0; // bytes per second; 0 when not measured or failed now
    qint64 bytes = 0; // bytes received
    int status = 0;   // HTTP status
    bool ok = false;
};

// Fetches the first `bytes` bytes of each distinct URL, one thread per URL, each bounded by timeMs;
// returns when all have ended, in the order of the distinct URLs. Stores every outcome in the cache.
QList<Result> measure(const QList<QUrl>& urls, int timeMs, qint64 bytes);
// Remembered results for hosts measured recently, fresh measurements for the rest; fastest first.
QList<Result> rank(const QList<QUrl>& urls, int timeMs, qint64 bytes);
// Remembers the speed (at least 1) and outcome of url's host, replacing an earlier entry.
void storeResults(const QUrl& url, qint64 speed, bool ok);
// Forgets every host.
void clearCache();
// Replaces the cache's clock (milliseconds since the epoch); an empty function restores the system clock.
void setClock(std::function<qint64()> nowMs);

} // namespace probe

// The given URLs ordered fastest first; blocks for at most about timeMs when something must be measured.
QList<QUrl> rankMirrors(const QList<QUrl>& urls, int timeMs, qint64 bytes);
