#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The bottom of the download engine: one HTTP(S) request on libcurl's easy
// interface, writing the body at its own offsets into a file that several
// transfers share. Works on UTF-8 byte strings and knows nothing of Qt.
namespace vokhttp {

class SpeedSampler;
class OrderedDigest;

// An allocator that leaves new elements uninitialised: the write buffer is
// always filled before it is read, and zeroing 256 KiB per file adds up.
template <typename T>
struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<char, UninitialisedAllocator<char>>;

// One download's settings.
struct Options
{
    int connections = 1;
    std::int64_t fixedSegment = 0;      // 0: computed from size and connections
    std::int64_t minSegment = 262144;   // also the smallest remainder that may be split
    std::int64_t maxSegment = 4194304;
    int segmentRetries = 16;            // failed attempts a range may have
    int connectTimeoutSec = 15;
    int totalTimeoutSec = 0;            // 0 or less: none
    int lowSpeedLimit = 512;            // bytes/s below which libcurl counts a stall
    int lowSpeedTimeSec = 12;
    int backoffCapMs = 4000;
    bool verifySize = true;
    bool verifyHash = false;
    std::string hashAlgorithm = "sha256"; // "sha1", "sha256" or "md5"
    std::string expectedHash;             // hexadecimal, any case
    bool sizeKnown = false;               // take expectedSize as the total, no probe
    std::int64_t speedFloor = 49152;      // bytes/s a connection should reach
    std::int64_t expectedSize = -1;
    bool insecure = false;                // no TLS verification (tests only)
    bool keepPartial = false;
    std::string userAgent = "VokDL/2.0";
    int progressIntervalMs = 120;
    int slowGraceSec = 6;                 // time a worker runs before it may be judged slow
    int transferGraceMs = 5000;           // time before a transfer's own slow check may fire
};

// The output shared by all transfers of one download.
struct OutputFile
{
    int fd = -1;
    std::string path;
    std::mutex lock; // serialises every positioned write on fd
};

// One transfer attempt's inputs and outcome; the caller keeps it (and its
// buffer) across attempts and resets it in between.
struct TransferContext
{
    OutputFile* file = nullptr;  // null: the body is not kept
    std::int64_t base = 0;       // file offset of the first body byte
    std::int64_t written = 0;    // body bytes accepted by this transfer
    SpeedSampler* sampler = nullptr;
    const std::atomic<bool>* abortFlag = nullptr;
    const std::atomic<bool>* cancelFlag = nullptr;
    std::atomic<std::int64_t>* counter = nullptr;
    OrderedDigest* digest = nullptr; // told of every body byte written to the file; may be null
    std::int64_t startMs = 0;    // steady clock; the slow check runs only when >= 1
    bool slowCheck = false;
    bool slowHit = false;
    std::int64_t minSpeed = 8192;
    int graceMs = 5000;
    ByteBuffer buffer;
    std::int64_t pending = 0;
    std::int64_t bufferOffset = 0;
    bool writeOk = true;
    std::string writeError;      // kDiskFull or kWriteFailed

    long httpStatus = 0;
    int curlCode = 2;
    std::string curlError;
    std::string acceptRanges;
    std::int64_t contentLength = -1;
    std::int64_t rangeTotal = -1;

    // Body acceptance: a body is kept only when its response is the one asked for.
    std::int64_t expectFirst = -1;  // first byte asked for by a Range, -1 when none was sent
    std::int64_t expectLast = -1;   // last byte asked for
    std::int64_t bodyLimit = -1;    // most body bytes that may be kept, -1 for no limit
    bool stopAtBody = false;        // headers are all that is wanted: end at the first body byte
    long responseStatus = 0;        // status line of the response being received
    std::int64_t rangeFirst = -1;   // Content-Range of the response being received
    std::int64_t rangeLast = -1;
    bool bodyRefused = false;       // the transfer was ended because its body was not wanted
    bool overflow = false;          // the body ran past bodyLimit
    bool stoppedAtBody = false;     // ended by stopAtBody
    std::string location;           // Location of the last redirect received
    bool schemeRefused = false;     // a redirect led to a scheme other than http or https

    // Clears the outcome of the previous attempt and points the body at `offset`.
    void resetAttempt(std::int64_t offset);
};

// Texts of a failed write to the output file: the disk (or the user's quota)
// is full, or the file could not be written for another reason.
extern const char kDiskFull[];
extern const char kWriteFailed[];
// Start of the text of a download sent to a scheme other than http or https,
// followed by the address it was sent to.
extern const char kRefusedScheme[];
// kRefusedScheme with the address a refused redirect led to.
std::string refusedSchemeText(const TransferContext& context);
// Whether a download's error text starts with kRefusedScheme.
bool isRefusedScheme(const std::string& text);

// Whether an errno value says the disk, the quota or the file-size limit has no room.
bool isSpaceError(int error);

// Whether the URL's scheme is one the downloader speaks (http or https).
bool isDownloadScheme(const std::string& url);

// Performs one request for `url`; the outcome is left in `context`. Only
// http and https are spoken, for the first request as for redirects.
void transfer(const std::string& url, const std::string& range, TransferContext& context, const Options& options,
              bool headersOnly, bool freshConnection);

// libcurl callbacks.
size_t onHeader(char* data, size_t size, size_t count, void* context);
size_t onWrite(char* data, size_t size, size_t count, void* context);

// Milliseconds on the steady clock.
std::int64_t steadyMs();

} // namespace vokhttp
