#include "download/Transfer.h"

#include "download/OrderedDigest.h"
#include "download/FileIo.h"
#include "download/SpeedSampler.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vokhttp {

const char kDiskFull[] = "disk full";
const char kWriteFailed[] = "disk write failed";
const char kRefusedScheme[] = "unsupported scheme: ";

namespace {

constexpr std::int64_t kBufferSize = 262144;
constexpr std::int64_t kDirectWrite = 65536;

// The calling thread's libcurl handle, cleaned up when the thread ends.
struct ThreadHandle
{
    CURL* handle = nullptr;
    ~ThreadHandle()
    {
        if (handle)
            curl_easy_cleanup(handle);
    }
};

CURL* threadHandle()
{
    thread_local ThreadHandle holder;
    if (holder.handle) {
        curl_easy_reset(holder.handle); // keeps the connection and name caches
        return holder.handle;
    }
    holder.handle = curl_easy_init();
    return holder.handle;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Base-10 integer at `pos` after blanks; false when there are no digits.
bool parseInteger(const std::string& text, size_t pos, std::int64_t* value)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return false;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str() + pos, nullptr, 10);
    if (errno == ERANGE)
        return false;
    *value = parsed;
    return true;
}

// "content-range: bytes 0-99/1234": the first and last byte before the slash.
void parseRangeBounds(const std::string& lower, TransferContext& ctx)
{
    const size_t dash = lower.find('-', 14);
    const size_t bytes = lower.find("bytes", 14);
    if (bytes == std::string::npos || dash == std::string::npos)
        return;
    std::int64_t first = -1;
    std::int64_t last = -1;
    if (parseInteger(lower, bytes + 5, &first) && parseInteger(lower, dash + 1, &last)) {
        ctx.rangeFirst = first;
        ctx.rangeLast = last;
    }
}

void writeOut(TransferContext& ctx, std::int64_t offset, const char* data, std::int64_t length)
{
    {
        std::lock_guard<std::mutex> lock(ctx.file->lock);
        std::int64_t done = 0;
        while (done < length) {
            const std::int64_t n = fileio::writeAt(ctx.file->fd, offset + done, data + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ctx.writeOk = false;
                // A write that takes nothing has run out of room as well.
                ctx.writeError = isSpaceError(n < 0 ? errno : ENOSPC) ? kDiskFull : kWriteFailed;
                return;
            }
            done += n;
        }
    }
    // Hashed while the bytes are at hand, so the file need not be read back.
    if (ctx.digest)
        ctx.digest->add(offset, data, length);
}

void flush(TransferContext& ctx)
{
    if (ctx.pending > 0 && ctx.file)
        writeOut(ctx, ctx.bufferOffset, ctx.buffer.data(), ctx.pending);
    ctx.pending = 0;
}

// Whether the body of the response being received is the one that was asked for.
bool bodyWanted(const TransferContext& ctx)
{
    const long status = ctx.responseStatus;
    if (ctx.expectFirst >= 0) {
        return status == 206 && ctx.rangeFirst == ctx.expectFirst && ctx.rangeLast >= ctx.expectLast;
    }
    return status == 200 || status == 206;
}

bool stopRequested(const TransferContext& ctx)
{
    return (ctx.abortFlag && ctx.abortFlag->load()) || (ctx.cancelFlag && ctx.cancelFlag->load());
}

// Also called while nothing arrives, so a stalled transfer notices a cancel too.
int onTransferInfo(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return stopRequested(*static_cast<TransferContext*>(context)) ? 1 : 0;
}

bool isRedirect(long status)
{
    return status >= 300 && status < 400;
}

} // namespace

bool isSpaceError(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC || error == EFBIG;
}

bool isDownloadScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

std::string refusedSchemeText(const TransferContext& context)
{
    return kRefusedScheme + context.location;
}

bool isRefusedScheme(const std::string& text)
{
    return startsWith(text, kRefusedScheme);
}

std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TransferContext::resetAttempt(std::int64_t offset)
{
    base = offset;
    written = 0;
    pending = 0;
    bufferOffset = offset;
    writeOk = true;
    writeError.clear();
    httpStatus = 0;
    curlCode = 2;
    curlError.clear();
    acceptRanges.clear();
    contentLength = -1;
    rangeTotal = -1;
    slowHit = false;
    responseStatus = 0;
    rangeFirst = -1;
    rangeLast = -1;
    bodyRefused = false;
    overflow = false;
    stoppedAtBody = false;
    location.clear();
    schemeRefused = false;
}

size_t onHeader(char* data, size_t size, size_t count, void* context)
{
    auto& ctx = *static_cast<TransferContext*>(context);
    const size_t n = size * count;
    const std::string line(data, n);
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });

    // Each response (a redirect, then the final one) starts afresh, so the
    // fields always describe the response whose body follows.
    if (startsWith(lower, "http/")) {
        const size_t space = lower.find(' ');
        std::int64_t status = 0;
        ctx.responseStatus = (space != std::string::npos && parseInteger(lower, space + 1, &status)) ? long(status) : 0;
        ctx.acceptRanges.clear();
        ctx.contentLength = -1;
        ctx.rangeTotal = -1;
        ctx.rangeFirst = -1;
        ctx.rangeLast = -1;
        return n;
    }
    if (startsWith(lower, "location:")) {
        const size_t begin = line.find_first_not_of(" \t", 9);
        const size_t end = line.find_last_not_of(" \t\r\n");
        ctx.location = begin == std::string::npos || end < begin ? std::string() : line.substr(begin, end - begin + 1);
    }
    if (lower.find("accept-ranges: bytes") != std::string::npos)
        ctx.acceptRanges = "bytes";
    std::int64_t value = 0;
    if (startsWith(lower, "content-length:") && parseInteger(line, line.find(':') + 1, &value))
        ctx.contentLength = value;
    if (startsWith(lower, "content-range:")) {
        const size_t slash = lower.find('/');
        if (slash != std::string::npos && parseInteger(lower, slash + 1, &value))
            ctx.rangeTotal = value;
        parseRangeBounds(lower, ctx);
    }
    return n;
}

size_t onWrite(char* data, size_t size, size_t count, void* context)
{
    auto& ctx = *static_cast<TransferContext*>(context);
    const size_t n = size * count;
    if (stopRequested(ctx))
        return 0;
    if (isRedirect(ctx.responseStatus))
        return n; // the body of a redirect that is being followed
    if (ctx.stopAtBody) {
        ctx.stoppedAtBody = true;
        return 0;
    }

    if (ctx.file) {
        // An error page or a range other than the one asked for never reaches the file.
        if (!bodyWanted(ctx)) {
            ctx.bodyRefused = true;
            return 0;
        }
        if (ctx.bodyLimit >= 0 && ctx.written + std::int64_t(n) > ctx.bodyLimit) {
            ctx.overflow = true;
            return 0;
        }
        size_t copied = 0;
        // A large piece with nothing gathered yet goes to the file as it is.
        if (ctx.pending == 0 && n >= size_t(kDirectWrite)) {
            writeOut(ctx, ctx.base + ctx.written, data, std::int64_t(n));
            if (!ctx.writeOk)
                return 0;
            copied = n;
        }
        if (copied < n && ctx.buffer.size() < size_t(kBufferSize))
            ctx.buffer.resize(size_t(kBufferSize));
        while (copied < n) {
            if (ctx.pending == 0)
                ctx.bufferOffset = ctx.base + ctx.written + std::int64_t(copied);
            const size_t room = size_t(kBufferSize - ctx.pending);
            const size_t piece = std::min(room, n - copied);
            std::memcpy(ctx.buffer.data() + ctx.pending, data + copied, piece);
            ctx.pending += std::int64_t(piece);
            copied += piece;
            if (ctx.pending >= kBufferSize) {
                flush(ctx);
                if (!ctx.writeOk)
                    return 0;
            }
        }
    }

    ctx.written += std::int64_t(n);
    if (ctx.counter)
        ctx.counter->fetch_add(std::int64_t(n));
    if (ctx.sampler)
        ctx.sampler->add(std::int64_t(n));

    if (ctx.slowCheck && !ctx.slowHit && ctx.startMs >= 1) {
        const std::int64_t elapsed = steadyMs() - ctx.startMs;
        if (elapsed > ctx.graceMs && double(ctx.minSpeed) > double(ctx.written) * 1000.0 / double(elapsed)) {
            ctx.slowHit = true;
            flush(ctx);
            return 0;
        }
    }
    return n;
}

void transfer(const std::string& url, const std::string& range, TransferContext& ctx, const Options& options,
              bool headersOnly, bool freshConnection)
{
    ctx.curlCode = 2;
    CURL* curl = threadHandle();
    if (!curl) {
        ctx.curlError = "curl_easy_init failed";
        return;
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Addresses come from downloaded files: no other protocol libcurl knows
    // (file, gopher, dict …) may be used to reach local files or raw ports.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 8L);
    // Never let a redirect step down from https.
    const bool secure = url.size() >= 6 && (url.compare(0, 6, "https:") == 0 || url.compare(0, 6, "HTTPS:") == 0);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(options.connectTimeoutSec));
    if (options.totalTimeoutSec >= 1)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(options.totalTimeoutSec));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, long(options.lowSpeedLimit));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(options.lowSpeedTimeSec));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, options.insecure ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, options.insecure ? 0L : 2L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, 300L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, long(kBufferSize));
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, freshConnection ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    if (!range.empty())
        curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    if (headersOnly)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ctx);

    ctx.curlCode = int(curl_easy_perform(curl));

    if (ctx.file && ctx.pending > 0)
        flush(ctx);
    ctx.pending = 0;

    // The status is read in every case: a refused body ends the transfer
    // with a write error, and the caller still has to judge the status.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    ctx.httpStatus = status;
    if (ctx.curlCode != 0)
        ctx.curlError = curl_easy_strerror(CURLcode(ctx.curlCode));
    // Only a redirect can lead here: the first address was checked by the caller.
    if (ctx.curlCode == CURLE_UNSUPPORTED_PROTOCOL)
        ctx.schemeRefused = true;
}

} // namespace vokhttp
