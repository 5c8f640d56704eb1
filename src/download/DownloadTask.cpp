/*
 * Downloads one URL into one file, as byte ranges fetched in parallel where that is possible and
 * as a single transfer otherwise. run() settles the size, fills the queue of ranges, pre-sizes the
 * file and starts the workers, being one of them itself. A worker takes a range, transfers it,
 * then completes, re-queues, splits or drops it. pendingRanges counts the ranges queued or in a
 * worker's hands; workers leave once it reaches zero or abort is set. After the join, run() picks
 * the outcome from abort and m_failed, then checks size and hash.
 */
#include "download/DownloadTask.h"

#include "download/FileIo.h"
#include "download/Ticker.h"
#include "download/WorkerPool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <random>
#include <vector>

namespace vokhttp {

namespace {

constexpr int kPoolUnits = 96;
constexpr std::int64_t kWindowResetMs = 20000;
constexpr int kMaxSplits = 8;
// Compared with <=, so a worker stops asking for fresh connections at its sixth slow attempt
// without data.
constexpr int kMaxSlowRestarts = 5;
// Lower bound for options.speedFloor, so even a configured floor of 0 still marks very slow ranges
// for splitting.
constexpr std::int64_t kMinFloor = 16384;

// A function-local static is initialised on first use, and that is thread-safe, so the pool exists
// whichever thread asks first.
std::atomic<int>& connectionPool()
{
    static std::atomic<int> units{kPoolUnits};
    return units;
}

// One generator per thread, so the jitter needs no lock.
std::mt19937& threadGenerator()
{
    thread_local std::mt19937 generator{std::random_device{"default"}()};
    return generator;
}

// 408 and 429 describe a passing state and are retried, as are 5xx answers. Any other 4xx, such as
// 404, would only repeat, so it ends the download.
bool isFinalClientError(long status)
{
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// Accepts both separators. A path that ends in one, such as "a/b/", leaves an empty name and the
// URL is shown instead.
std::string baseName(const std::string& output, const std::string& url)
{
    const size_t slash = output.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    return name.empty() ? url : name;
}

std::string lowerCase(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

int freeConnectionUnits()
{
    return connectionPool().load();
}

// Takes units one at a time. A failed exchange reloads `current`, so the loop tests the new value
// and the pool never drops below zero. With 3 units left and 8 wanted it returns 3; it does not
// wait for more.
int takeConnectionUnits(int wanted)
{
    std::atomic<int>& pool = connectionPool();
    int taken = 0;
    int current = pool.load();
    while (taken < wanted && current > 0) {
        if (pool.compare_exchange_weak(current, current - 1))
            ++taken;
    }
    return taken;
}

// Pass exactly what takeConnectionUnits returned: no upper limit is applied, so returning more
// would enlarge the budget for the whole process.
void returnConnectionUnits(int count)
{
    if (count > 0)
        connectionPool().fetch_add(count);
}

// Doubles from 200 ms up to 6400 ms, then adds up to a quarter at random so that workers that
// failed together do not retry together. Three attempts with a cap of 5000 give 200 * 8 = 1600
// plus 0 to 400 ms. The jitter comes after the cap, so the result can exceed capMs by a quarter.
int backoffDelay(int attempts, int capMs)
{
    const int exponent = std::min(std::max(attempts, 0), 5);
    const int delay = std::min(200 * (1 << exponent), capMs);
    std::uniform_int_distribution<int> jitter(0, std::max(delay, 0) / 4);
    return delay + jitter(threadGenerator());
}

DownloadTask::DownloadTask(std::string url_, std::string output_, Options options_,
                           std::function<void(const Progress&)> onProgress_)
    : url(std::move(url_)), output(std::move(output_)), options(std::move(options_)),
      onProgress(std::move(onProgress_))
{
}

bool DownloadTask::cancelRequested() const
{
    return cancelFlag && cancelFlag->load();
}

// Called by run() only before the workers start or after they are joined, so `error` is written
// without queueLock. report() takes that lock itself, so it must not be held here.
bool DownloadTask::fail(const std::string& reason)
{
    state = Failed;
    error = reason;
    report();
    return false;
}

// Asks for the first byte only: a 206 proves range support and carries the full size. A 200 gives
// the size, with ranges believed only if the server announces them. Any other result leads to a
// second request without a range. `reason` is written only on failure.
bool DownloadTask::probe(std::string* reason)
{
    TransferContext ctx;
    ctx.cancelFlag = cancelFlag;
    ctx.stopAtBody = true; // a server that ignores "0-0" would otherwise send the whole file
    ctx.resetAttempt(0);
    transfer(url, "0-0", ctx, options, false, false);
    if (ctx.schemeRefused) {
        *reason = refusedSchemeText(ctx);
        return false;
    }
    // Stopping at the body is this request's own doing, so it counts as an answer even if curlCode
    // reports an error.
    const bool answered = ctx.curlCode == 0 || ctx.stoppedAtBody;
    if (answered && ctx.httpStatus == 206) {
        rangesSupported = true;
        totalSize = ctx.rangeTotal >= 0 ? ctx.rangeTotal : ctx.contentLength;
        return true;
    }
    if (answered && ctx.httpStatus == 200) {
        rangesSupported = ctx.acceptRanges == "bytes";
        totalSize = ctx.contentLength;
        return true;
    }
    TransferContext head;
    head.cancelFlag = cancelFlag;
    head.resetAttempt(0);
    transfer(url, std::string(), head, options, true, false);
    if (head.curlCode == 0 && (head.httpStatus == 200 || head.httpStatus == 206)) {
        rangesSupported = head.acceptRanges == "bytes";
        totalSize = head.rangeTotal >= 0 ? head.rangeTotal : head.contentLength;
        return true;
    }
    if (head.schemeRefused)
        *reason = refusedSchemeText(head);
    else
        *reason = !head.curlError.empty() ? head.curlError : "HTTP " + std::to_string(head.httpStatus);
    return false;
}

// Aims at 16 ranges per connection, so that fast workers find more to do: 640,000,000 bytes over 8
// connections give 640,000,000 / 128 = 5,000,000 bytes each. The limits are applied afterwards,
// and the lower one wins if they conflict. The last range takes whatever is left.
void DownloadTask::fillRanges()
{
    std::int64_t segment = totalSize;
    m_ranged = false;
    if (!m_streaming && options.connections >= 2 && rangesSupported) {
        m_ranged = true;
        std::int64_t lower = options.minSegment;
        std::int64_t upper = options.maxSegment;
        if (options.fixedSegment != 0)
            lower = upper = options.fixedSegment;
        segment = totalSize / (std::int64_t(options.connections) * 16);
        segment = std::max(std::min(segment, upper), lower);
    }
    // A segment of 0 would keep the loop below from advancing: 100 bytes over 8 connections divide
    // to 0 when the lower limit is 0 as well. The whole file then becomes one range.
    if (!m_ranged || segment <= 0)
        segment = totalSize;

    std::lock_guard<std::mutex> lock(queueLock);
    ranges.clear();
    if (m_streaming) {
        // The length of -1 is a placeholder; segmentWorker puts in the received byte count before
        // completing the range.
        ranges.push_back(Range{0, -1, 0, 0, 0});
    } else {
        for (std::int64_t offset = 0; offset < totalSize; offset += segment)
            ranges.push_back(Range{offset, std::min(segment, totalSize - offset), 0, 0, 0});
    }
    pendingRanges = int(ranges.size());
    completedBytes = 0;
    inFlightBytes = 0;
    completedRanges = 0;
}

// Blocks until the download has ended. Errors before the workers start return through fail();
// errors inside workers only set flags and text, which are read after the join.
bool DownloadTask::run()
{
    // 1. Size and ranges.
    if (options.sizeKnown && options.expectedSize >= 1) {
        totalSize = options.expectedSize;
        // Without a probe, range support is assumed. If the server then answers a range with 200,
        // the worker ends the download with "server ignored range".
        rangesSupported = options.connections > 1;
    } else {
        state = Probing;
        report();
        std::string reason;
        if (!probe(&reason))
            return fail(isRefusedScheme(reason) ? reason : "probe failed: " + reason);
        if (options.expectedSize >= 1 && totalSize >= 0 && totalSize != options.expectedSize)
            return fail("size mismatch");
        // No size at all: one connection streams the body, checked by its hash.
        m_streaming = totalSize < 1;
        // A reported size of 0 also lands here. Setting -1 keeps report() from limiting the byte
        // count or working out a remaining time.
        if (m_streaming) {
            totalSize = -1;
            rangesSupported = false;
        }
    }

    // 2-3. Segments and the range queue.
    fillRanges();

    // 4. The output file, pre-sized so that ranges can be written in any order.
    // A size the server or a JSON declares is only taken up when the disk has
    // it: a sparse file far beyond the free space would fail late, or never.
    m_file.path = output;
    m_file.fd = heldOutput >= 0 ? heldOutput : fileio::openReadWrite(output);
    // For a stream the length 0 empties an existing file, which openReadWrite does not truncate.
    const std::int64_t length = m_streaming ? 0 : totalSize;
    if (m_file.fd < 0)
        return fail("cannot open output file");
    if (!fileio::reserve(m_file.fd, output, length)) {
        // errno is read before closeOutput, whose system calls may overwrite it.
        const bool noRoom = isSpaceError(errno);
        closeOutput();
        if (noRoom) {
            removeOutput();
            return fail(kDiskFull);
        }
        return fail("cannot open output file");
    }

    // 5. Floor and start.
    m_floor = std::max<std::int64_t>(options.speedFloor, kMinFloor);
    startMs = steadyMs();
    state = Downloading;
    report();

    // 6-7. Workers drawn from the process-wide budget; one runs even when it is empty.
    const int wanted = std::max(1, std::min(options.connections, int(ranges.size())));
    // `units` can be 0 while one worker still runs, so it is `units`, not workerCount, that goes
    // back to the pool later.
    const int units = takeConnectionUnits(wanted);
    workerCount = std::max(1, units);
    // Must exist before a worker starts, because each one picks up the pointer once at its
    // beginning.
    if (options.verifyHash) {
        m_digest = std::make_unique<OrderedDigest>(
            options.hashAlgorithm,
            [this](std::int64_t offset, char* data, std::int64_t length) { return readBack(offset, data, length); });
    }

    // The calling thread would only wait in the join, so it runs one worker
    // itself: a one-connection download hands nothing to the pool, and its
    // thread's libcurl handle (and open connection) serves the next file too.
    WorkerGroup workers;
    for (int i = 1; i < workerCount; ++i) {
        // If no thread can be had, the workers already running and this thread empty the queue
        // between them.
        if (!workers.run([this] { runWorkerGuarded(); })) {
            std::fprintf(stderr, "no thread for a segment worker\n");
            break;
        }
    }

    // 8-9. Progress reports from the shared ticker thread while the workers run; join.
    {
        const TickerSubscription reports(options.progressIntervalMs, [this] { progressTick(); });
        runWorkerGuarded();
        workers.join();
    }
    returnConnectionUnits(units);

    // The size of a stream is known only now; the digest and the size check below both use it.
    if (m_streaming)
        totalSize = completedBytes;

    // 10. Commit and close.
    closeOutput();

    // 11. Outcome.
    if (abort && !m_failed) {
        state = Cancelled;
        report();
        removeOutput();
        return false;
    }
    if (m_failed) {
        state = Failed;
        // A worker that ended by an exception sets m_failed without a text.
        if (error.empty())
            error = "fatal error";
        report();
        removeOutput();
        return false;
    }
    state = Verifying;
    report();
    if (options.verifySize && completedBytes != totalSize) {
        removeOutput();
        return fail("size mismatch");
    }
    if (options.verifyHash) {
        // Only the expected hash is lowered in case, so finish() has to deliver lower-case text.
        // With an empty expectedHash the digest is still computed but compared with nothing.
        const std::string digest = m_digest->finish(totalSize);
        if (digest.empty()) {
            removeOutput();
            return fail("cannot hash output for verification");
        }
        if (!options.expectedHash.empty() && lowerCase(options.expectedHash) != digest) {
            removeOutput();
            return fail("hash mismatch (" + options.hashAlgorithm + ")");
        }
    }
    state = Done;
    report();
    return true;
}

// m_digest exists only when verifyHash is set; otherwise the answer is 0.
std::int64_t DownloadTask::bytesReadBack() const
{
    return m_digest ? m_digest->readBackBytes() : 0;
}

// Repeats short reads until `length` bytes are there; reaching the end of the file earlier counts
// as failure. The lock is needed because on Windows a read is a seek followed by a read on the
// shared descriptor.
bool DownloadTask::readBack(std::int64_t offset, char* data, std::int64_t length)
{
    std::lock_guard<std::mutex> lock(m_file.lock);
    while (length > 0) {
        const std::int64_t n = fileio::readAt(m_file.fd, offset, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        offset += n;
        data += n;
        length -= n;
    }
    return true;
}

// Setting fd to -1 makes a second call harmless, as happens when removeOutput follows. A
// descriptor lent through heldOutput is flushed but stays open.
void DownloadTask::closeOutput()
{
    if (m_file.fd < 0)
        return;
    fileio::commit(m_file.fd);
    if (m_file.fd != heldOutput)
        fileio::close(m_file.fd);
    m_file.fd = -1;
}

// Closes first because Windows does not delete a file that the C runtime still holds open. With
// keepPartial the file stays whatever the outcome, even after a hash mismatch.
void DownloadTask::removeOutput()
{
    if (options.keepPartial)
        return;
    closeOutput();
    fileio::remove(output);
}

// The text stays after a later attempt succeeds, so a non-empty `error` alone does not mean that
// the download failed.
void DownloadTask::noteAttemptError(const std::string& text)
{
    std::lock_guard<std::mutex> lock(queueLock);
    if (!abort)
        error = text;
}

// The first reason wins: once abort is set, later failures of other workers, or those following a
// cancel, change nothing.
void DownloadTask::failDownload(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(queueLock);
        if (!abort) {
            error = text;
            m_failed = true;
            abort = true;
        }
    }
    queueSignal.notify_all();
}

// Moves the bytes from the live counter to the completed one, so that report() does not count them
// twice. For ranged downloads inFlightBytes still holds the bytes of earlier attempts, which is
// why the full length is subtracted.
void DownloadTask::completeRange(const Range& range)
{
    completedBytes += range.length;
    if (m_ranged)
        inFlightBytes -= range.length;
    else
        streamBytes = 0;
    ++completedRanges;
    --pendingRanges;
    queueSignal.notify_all();
}

// For a range already taken off the queue and given up; otherwise pendingRanges would go on
// counting it.
void DownloadTask::dropRange()
{
    --pendingRanges;
    queueSignal.notify_all();
}

// Sleeps in slices of at most 50 ms, so an abort or a cancel request is noticed soon even during a
// long delay.
void DownloadTask::backoff(int attempts)
{
    const std::int64_t until = steadyMs() + backoffDelay(attempts, options.backoffCapMs);
    while (!abort) {
        if (cancelRequested()) {
            abort = true;
            queueSignal.notify_all();
            return;
        }
        const std::int64_t left = until - steadyMs();
        if (left <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(left, 50)));
    }
}

// An exception must not leave a pool thread, and on the calling thread it would skip the rest of
// run(). The range in hand is not dropped here; abort is what releases the waiting workers.
void DownloadTask::runWorkerGuarded()
{
    try {
        segmentWorker();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WORKER EXC: %s\n", e.what());
        m_failed = true;
        abort = true;
        queueSignal.notify_all();
    } catch (...) {
        std::fprintf(stderr, "WORKER EXC unknown\n");
        m_failed = true;
        abort = true;
        queueSignal.notify_all();
    }
}

void DownloadTask::segmentWorker()
{
    TransferContext ctx;
    ctx.file = &m_file;
    ctx.sampler = &sampler;
    ctx.abortFlag = &abort;
    ctx.graceMs = options.transferGraceMs;
    // Reused by every worker this thread runs, so small files cost no fresh 256 KiB buffer each.
    thread_local ByteBuffer threadBuffer(262144);
    ctx.buffer.swap(threadBuffer);
    // Hands the buffer back on every way out, exceptions included. Declared after ctx, it is
    // destroyed first, while ctx.buffer still exists.
    struct GiveBack
    {
        ByteBuffer& from;
        ByteBuffer& to;
        ~GiveBack() { to.swap(from); }
    } giveBack{ctx.buffer, threadBuffer};
    std::int64_t windowStart = steadyMs();
    std::int64_t windowBytes = 0;
    int slowRestarts = 0;
    ctx.digest = m_digest.get();

    for (;;) {
        if (cancelRequested())
            abort = true;
        if (abort) {
            queueSignal.notify_all();
            return;
        }

        Range range;
        {
            std::unique_lock<std::mutex> lock(queueLock);
            // An empty queue is not the end while ranges are pending, since another worker may
            // re-queue or split its own. The timeout is needed because setting cancelFlag signals
            // nothing, and because pendingRanges changes outside the lock, so a wake-up can be
            // missed.
            while (ranges.empty() && pendingRanges > 0 && !abort) {
                queueSignal.wait_for(lock, std::chrono::milliseconds(100));
                if (cancelRequested())
                    abort = true;
            }
            if (ranges.empty())
                return;
            range = ranges.front();
            ranges.pop_front();
        }

        const std::int64_t remaining = m_streaming ? -1 : range.length - range.done;
        // Happens when an attempt delivered every byte but still ended in an error: the re-queued
        // range has nothing left to fetch.
        if (!m_streaming && remaining < 1) {
            completeRange(range);
            continue;
        }

        ++activeTransfers;
        currentRangeBytes = std::max<std::int64_t>(remaining, 0);
        const std::int64_t offset = m_ranged ? range.start + range.done : range.start;
        ctx.resetAttempt(offset);
        ctx.startMs = steadyMs();
        ctx.cancelFlag = cancelFlag;
        // An eighth of the floor, but at least 8192: a floor of 16384 gives 2048 and so 8192, a
        // floor of 160000 gives 20000.
        ctx.minSpeed = std::max<std::int64_t>(8192, m_floor / 8);
        if (m_ranged) {
            ctx.counter = &inFlightBytes;
            ctx.slowCheck = true;
            ctx.expectFirst = offset;
            // Both ends are inclusive. Start 1000, length 500 and 200 bytes done give offset 1200,
            // 300 remaining and the range "1200-1499".
            ctx.expectLast = offset + remaining - 1;
            ctx.bodyLimit = remaining;
        } else {
            // The one stream starts over from offset 0, and so does its digest.
            if (m_digest)
                m_digest->restart();
            // Bytes of the previous attempt no longer count; reportedBytes keeps the displayed
            // figure from falling.
            streamBytes = 0;
            ctx.counter = &streamBytes;
            ctx.slowCheck = false;
            ctx.expectFirst = -1;
            ctx.expectLast = -1;
            ctx.bodyLimit = m_streaming ? -1 : range.length;
        }

        // A worker lagging far behind the whole download tries a fresh connection.
        const std::int64_t age = steadyMs() - windowStart;
        bool fresh = false;
        // Compares this worker's own rate with 15 percent of the total. At 2,000,000 bytes/s
        // overall the threshold is 300,000, so a worker at 200,000 reconnects. If the whole
        // download is at or below the floor, a new connection is not tried.
        if (m_ranged && age > std::int64_t(options.slowGraceSec) * 1000 && windowBytes > 0 &&
            slowRestarts <= kMaxSlowRestarts) {
            const double own = double(windowBytes) * 1000.0 / double(age);
            const double whole = sampler.speed();
            fresh = std::max(0.15 * whole, double(m_floor)) > own && whole > double(m_floor);
        }

        const std::string rangeText =
            m_ranged ? std::to_string(offset) + "-" + std::to_string(offset + remaining - 1) : std::string();
        transfer(url, rangeText, ctx, options, false, fresh);
        if (fresh)
            ++reconnects;
        --activeTransfers;

        if (cancelRequested())
            abort = true;
        if (abort) {
            dropRange();
            return;
        }

        // Ranged attempts resume and add up; an unranged one started from offset 0, so its count
        // replaces the old one.
        range.done = m_ranged ? range.done + ctx.written : ctx.written;
        const std::int64_t now = steadyMs();
        if (now - windowStart > kWindowResetMs) {
            // The attempt that crossed the reset still counts for the new window.
            windowStart = now;
            windowBytes = std::max<std::int64_t>(ctx.written, 0);
        } else {
            windowBytes += std::max<std::int64_t>(ctx.written, 0);
        }

        const long status = ctx.httpStatus;
        // A full or unwritable disk is not a network fault: trying again only
        // repeats it, so the download ends here.
        if (!ctx.writeOk) {
            failDownload(ctx.writeError);
            dropRange();
            return;
        }
        // Another attempt would be sent to the same place.
        if (ctx.schemeRefused) {
            failDownload(refusedSchemeText(ctx));
            dropRange();
            return;
        }
        if (ctx.overflow || (!m_ranged && !m_streaming && status == 200 && ctx.contentLength >= 0 &&
                             ctx.contentLength != range.length)) {
            failDownload("size mismatch");
            dropRange();
            return;
        }
        // A 200 carries the file from byte 0, which does not belong at this range's offset.
        if (m_ranged && status == 200) {
            failDownload("server ignored range");
            dropRange();
            return;
        }
        if (isFinalClientError(status)) {
            failDownload("HTTP " + std::to_string(status));
            dropRange();
            return;
        }
        // An attempt cut off for slowness still completes its range if all the bytes had arrived.
        // A stream has no length to compare, so only a clean end of the transfer counts there.
        const bool ended = ctx.slowHit || ctx.curlCode == 0;
        const bool accepted = !ctx.bodyRefused && (m_ranged ? status == 206 : (status == 200 || status == 206));
        const bool complete = m_streaming ? accepted && ctx.curlCode == 0
                                          : ended && accepted && range.done >= range.length;
        if (complete) {
            if (m_streaming)
                range.length = range.done;
            completeRange(range);
            continue;
        }
        if (ctx.bodyRefused && status == 206)
            noteAttemptError("unexpected content-range");
        else if (ctx.bodyRefused || status >= 400)
            noteAttemptError("HTTP " + std::to_string(status));
        else if (ctx.curlCode != 0 && !ctx.slowHit && !ctx.curlError.empty())
            noteAttemptError(ctx.curlError);

        // The attempt failed.
        if (abort) {
            dropRange();
            return;
        }
        ++range.attempts;
        ++retries;
        if (ctx.slowHit && ctx.written <= 0)
            ++slowRestarts;
        // With segmentRetries at 3, the fourth failure ends the whole download. Split halves
        // inherit the count, so splitting gains no extra attempts.
        if (range.attempts > options.segmentRetries) {
            failDownload("range exhausted retries");
            dropRange();
            return;
        }

        // A slow range is halved so that an idle worker can take the other half.
        const bool slow = ctx.slowHit || (age > 0 && windowBytes > 0 && windowBytes * 1000 / age < m_floor);
        const std::int64_t rest = range.length - range.done;
        if (m_ranged && slow && rest > options.minSegment && range.splits < kMaxSplits) {
            const std::int64_t half = rest / 2;
            {
                std::lock_guard<std::mutex> lock(queueLock);
                // The first piece keeps the bytes already written. Length 1000 with 200 done
                // leaves 800: one piece of 600 with 200 done, and one of 400 starting at 600. Two
                // ranges replace one, hence a single increment of pendingRanges.
                ranges.push_back(Range{range.start, range.done + half, range.done, range.attempts, range.splits + 1});
                ranges.push_back(Range{range.start + range.done + half, rest - half, 0, range.attempts, range.splits + 1});
                ++pendingRanges;
            }
            queueSignal.notify_all();
            // No back-off here: the worker goes straight on to the next range in the queue.
            continue;
        }

        if (!m_ranged)
            range.done = 0;
        {
            std::lock_guard<std::mutex> lock(queueLock);
            // Queued before the back-off, so an idle worker can take the range while this one
            // sleeps.
            ranges.push_back(range);
        }
        queueSignal.notify_all();
        backoff(range.attempts);
    }
}

// Runs on the ticker's thread, so an exception from the progress callable is caught here and stops
// the download instead.
void DownloadTask::progressTick()
{
    if (abort)
        return;
    try {
        report();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PROG EXC: %s\n", e.what());
        abort = true;
        queueSignal.notify_all();
    } catch (...) {
        abort = true;
        queueSignal.notify_all();
    }
}

// Called from both the running thread and the ticker; m_reportLock makes the callbacks take turns
// and guards reportedBytes. queueLock is taken inside it, so code holding queueLock must not call
// this, and it is released again before onProgress runs.
void DownloadTask::report()
{
    if (!onProgress)
        return;
    std::lock_guard<std::mutex> lock(m_reportLock);
    Progress p;
    p.fileName = baseName(output, url);
    p.state = state;
    p.totalBytes = totalSize;
    std::int64_t sum = completedBytes + inFlightBytes + streamBytes;
    if (totalSize >= 1 && sum > totalSize)
        sum = totalSize;
    // The reported count never goes back, even when a stream restarts from zero.
    p.downloadedBytes = std::max(sum, reportedBytes);
    reportedBytes = p.downloadedBytes;
    p.speed = sampler.speed();
    const double elapsed = startMs > 0 ? double(steadyMs() - startMs) / 1000.0 : 0.0;
    // In the first 0.2 seconds the average would swing wildly, so it is given as 0, and the
    // remaining time with it.
    p.averageSpeed = elapsed > 0.2 ? double(p.downloadedBytes) / elapsed : 0.0;
    p.etaSec = (p.averageSpeed > 0 && totalSize >= 1) ? double(totalSize - p.downloadedBytes) / p.averageSpeed : 0.0;
    p.activeConnections = activeTransfers;
    p.threads = workerCount;
    // Grows when a range is split: 4 ranges with one split are shown as 5.
    p.segmentsTotal = pendingRanges + completedRanges;
    p.segmentsDone = completedRanges;
    p.retries = retries;
    p.rangesSupported = rangesSupported;
    p.currentRangeBytes = currentRangeBytes;
    p.reconnects = reconnects;
    {
        std::lock_guard<std::mutex> errorLock(queueLock);
        p.error = error;
    }
    onProgress(p);
}

} // namespace vokhttp
