/*
 * Times short downloads from several URLs in parallel and orders the URLs by speed. rankMirrors
 * calls rank, which answers from g_cache where the host's entry is fresh and hands the rest to
 * measure; measure runs probeOne on a thread per distinct URL and joins them. probeOne reports
 * twice: into its caller's slot and, through storeResults, into the cache. One mutex guards the
 * cached hosts and the clock and is not held during transfers.
 */
#include "download/MirrorProbe.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kFreshAfterSuccessMs = 300000;
constexpr qint64 kFreshAfterFailureMs = 90000;
constexpr int kMaxConnectMs = 3500;
constexpr long kLowSpeedBytesPerSecond = 8192;
constexpr long kLowSpeedSeconds = 2;
constexpr long kMaxRedirects = 6;
// Fewer bytes than this say too little about a source's speed to trust it.
constexpr qint64 kMinMeasuredBytes = 16384;

struct CacheEntry
{
    qint64 speed = 1;
    qint64 timeMs = 0;
    bool ok = false;
};

struct Cache
{
    QMutex mutex;
    QHash<QString, CacheEntry> hosts;
    std::function<qint64()> clock;

    // Call with the mutex held. An installed clock runs under that lock, so it must not call back
    // into rank, storeResults, clearCache or setClock: QMutex is not recursive here.
    qint64 nowMs() const { return clock ? clock() : QDateTime::currentMSecsSinceEpoch(); }
};

Cache g_cache;

QString hostKey(const QUrl& url)
{
    // Scheme, port and path are left out, so all URLs of one host share an entry.
    return url.host().toLower();
}

bool isFresh(const CacheEntry& entry, qint64 nowMs)
{
    // The limit is inclusive: a success stored at 1000 is fresh up to 301000, a failure up to
    // 91000.
    return nowMs - entry.timeMs <= (entry.ok ? kFreshAfterSuccessMs : kFreshAfterFailureMs);
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

struct Counter
{
    qint64 budget = 0;
    qint64 received = 0;
};

size_t countChunk(char*, size_t size, size_t count, void* userData)
{
    static_cast<Counter*>(userData)->received += qint64(size * count);
    return size * count;
}

int stopAtBudget(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const Counter* counter = static_cast<const Counter*>(userData);
    // A nonzero return aborts the transfer. This bounds a server that ignores the range request
    // and sends the whole file; received can pass the budget by part of a chunk.
    return counter->received >= counter->budget ? 1 : 0;
}

// The transfer ends with one of these when it completed or when the budget stop cut it short.
bool endedUsably(CURLcode code)
{
    // A timeout, the low-speed one included, is not among these, so it counts as a failure however
    // much arrived.
    return code == CURLE_OK || code == CURLE_WRITE_ERROR || code == CURLE_ABORTED_BY_CALLBACK;
}

// Fetches the first `bytes` bytes of the result's URL and fills in its speed.
void probeOne(probe::Result& result, int timeMs, qint64 bytes)
{
    if (!result.url.isValid())
        return;
    CURL* curl = curl_easy_init();
    if (!curl)
        return;

    Counter counter;
    counter.budget = bytes;
    const QByteArray url = result.url.toEncoded();
    // Ranges include both ends: 65536 bytes are asked for as 0-65535.
    const QByteArray range = "0-" + QByteArray::number(bytes - 1);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_RANGE, range.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(timeMs, kMaxConnectMs)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "VarnLauncher/1.0 (probe)");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, countChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &counter);
    // curl calls stopAtBudget only while progress reporting is on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopAtBudget);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &counter);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    double seconds = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &seconds);
    curl_easy_cleanup(curl);

    result.status = int(status);
    result.bytes = counter.received;
    if (endedUsably(code) && status >= 200 && status <= 399 && counter.received >= kMinMeasuredBytes) {
        // The time includes lookup, connecting and redirects, so a slow start lowers the speed:
        // 65536 bytes in 0.5 s give 131072. The floor of 1 ms avoids dividing by zero.
        result.speed = qint64(double(counter.received) / std::max(seconds, 0.001));
        result.ok = true;
        probe::storeResults(result.url, result.speed, true);
    } else {
        // The slot keeps speed 0 while the cache holds 1, so a failure from this run sorts below a
        // remembered one.
        probe::storeResults(result.url, 1, false);
    }
}

} // namespace

namespace probe {

QList<Result> measure(const QList<QUrl>& urls, int timeMs, qint64 bytes)
{
    if (urls.isEmpty())
        return {};
    // Done before the threads start, so none of them triggers curl's implicit global setup.
    initCurlOnce();

    std::vector<Result> measured;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        const QString text = url.toString();
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen.insert(text);
        Result result;
        result.url = url;
        measured.push_back(result);
    }

    // Each thread writes only its own slot.
    std::vector<std::thread> threads;
    threads.reserve(measured.size());
    // The vector no longer grows from here on, so the references handed to the threads stay valid
    // until the joins.
    for (Result& slot : measured) {
        try {
            threads.emplace_back(probeOne, std::ref(slot), timeMs, bytes);
        } catch (const std::system_error&) {
            // Without a thread this candidate simply stays unmeasured.
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    return QList<Result>(measured.begin(), measured.end());
}

QList<Result> rank(const QList<QUrl>& urls, int timeMs, qint64 bytes)
{
    QList<Result> ranked;
    QList<QUrl> toMeasure;
    {
        // The lock ends with this block: probeOne takes the same mutex in storeResults, so holding
        // it across measure would deadlock.
        QMutexLocker lock(&g_cache.mutex);
        const qint64 now = g_cache.nowMs();
        for (const QUrl& url : urls) {
            const auto entry = g_cache.hosts.constFind(hostKey(url));
            if (entry != g_cache.hosts.constEnd() && isFresh(*entry, now) && entry->speed >= 1) {
                Result remembered;
                remembered.url = url;
                remembered.speed = entry->speed;
                remembered.ok = entry->ok;
                ranked.append(remembered);
            } else {
                toMeasure.append(url);
            }
        }
    }
    if (!toMeasure.isEmpty())
        ranked += measure(toMeasure, timeMs, bytes);
    // Equal speeds keep their order, remembered results before new ones; failures stay in the
    // list, at the end.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Result& a, const Result& b) { return a.speed > b.speed; });
    return ranked;
}

void storeResults(const QUrl& url, qint64 speed, bool ok)
{
    QMutexLocker lock(&g_cache.mutex);
    CacheEntry entry;
    entry.speed = std::max<qint64>(speed, 1);
    entry.timeMs = g_cache.nowMs();
    entry.ok = ok;
    g_cache.hosts.insert(hostKey(url), entry);
}

void clearCache()
{
    QMutexLocker lock(&g_cache.mutex);
    g_cache.hosts.clear();
}

void setClock(std::function<qint64()> nowMs)
{
    QMutexLocker lock(&g_cache.mutex);
    // Stored times are not converted, so entries made under the previous clock are judged by the
    // new one.
    g_cache.clock = std::move(nowMs);
}

} // namespace probe

QList<QUrl> rankMirrors(const QList<QUrl>& urls, int timeMs, qint64 bytes)
{
    QList<QUrl> ordered;
    for (const probe::Result& result : probe::rank(urls, timeMs, bytes))
        ordered.append(result.url);
    return ordered;
}
