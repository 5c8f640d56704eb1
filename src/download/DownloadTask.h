#pragma once

#include "download/OrderedDigest.h"
#include "download/SpeedSampler.h"
#include "download/Transfer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vokhttp {

// One piece of the output file.
struct Range
{
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t done = 0;  // bytes of it on disk, counted from start
    int attempts = 0;
    int splits = 0;         // how often this piece descends from a split
};

// A snapshot handed to the progress callable.
struct Progress
{
    std::string fileName;
    int state = 0;
    std::int64_t totalBytes = -1;
    std::int64_t downloadedBytes = 0;
    double speed = 0;         // bytes/s over the last two seconds
    double averageSpeed = 0;  // bytes/s since the transfer phase began
    int activeConnections = 0;
    int threads = 0;
    double etaSec = 0;
    int segmentsTotal = 0;
    int segmentsDone = 0;
    int retries = 0;
    bool rangesSupported = false;
    std::int64_t currentRangeBytes = 0;
    int reconnects = 0;
    std::string error;
};

// Fetches one URL into one output file over parallel ranged connections,
// then checks size and digest. Used once: construct, set cancelFlag, run.
class DownloadTask
{
public:
    enum State { Idle = 0, Probing = 1, Downloading = 2, Verifying = 4, Done = 5, Failed = 6, Cancelled = 7 };

    DownloadTask(std::string url, std::string output, Options options, std::function<void(const Progress&)> onProgress);
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    // Performs the whole download on the calling thread; true when the output
    // is complete and verified, otherwise the reason is in `error`.
    bool run();
    // Bytes of the output read back from disk for the digest: only what
    // arrived far ahead of the hashed front.
    std::int64_t bytesReadBack() const;

    const std::string url;
    const std::string output;
    const Options options;
    const std::function<void(const Progress&)> onProgress;

    std::atomic<int> state{Idle};
    std::atomic<bool> abort{false};
    const std::atomic<bool>* cancelFlag = nullptr; // set by the creator before run
    // Set by the creator before run when it holds `output` open already (its
    // lock, say): the task writes through that descriptor and leaves it open.
    int heldOutput = -1;
    std::atomic<int> activeTransfers{0};
    std::atomic<int> retries{0};
    std::atomic<int> reconnects{0};
    std::atomic<std::int64_t> currentRangeBytes{0};
    std::string error;
    std::int64_t totalSize = -1;
    bool rangesSupported = false;
    SpeedSampler sampler;
    std::deque<Range> ranges;
    std::atomic<int> pendingRanges{0};
    std::atomic<std::int64_t> completedBytes{0};
    std::atomic<std::int64_t> inFlightBytes{0};
    std::atomic<std::int64_t> streamBytes{0};
    std::atomic<int> completedRanges{0};
    std::mutex queueLock;
    std::condition_variable queueSignal;
    int workerCount = 0;
    std::int64_t startMs = 0;
    std::int64_t reportedBytes = 0;

private:
    bool probe(std::string* reason);
    bool fail(const std::string& reason);
    void fillRanges();
    void segmentWorker();
    void runWorkerGuarded();
    void progressTick();
    void report();
    void closeOutput();
    void removeOutput();
    bool cancelRequested() const;
    // Records a failed attempt's text; ignored once the download is aborting.
    void noteAttemptError(const std::string& text);
    // Ends the download with `text` as the reason.
    void failDownload(const std::string& text);
    void completeRange(const Range& range);
    void dropRange();
    void backoff(int attempts);

    bool readBack(std::int64_t offset, char* data, std::int64_t length);

    OutputFile m_file;
    bool m_ranged = false;
    bool m_streaming = false;          // size unknown: one stream, length taken from what arrived
    std::atomic<bool> m_failed{false};
    std::int64_t m_floor = 0;
    std::mutex m_reportLock;
    std::unique_ptr<OrderedDigest> m_digest; // fed by the transfers as they write
};

// Back-off before the next attempt of a range that failed `attempts` times.
int backoffDelay(int attempts, int capMs);

// The process-wide budget of segment worker threads shared by all downloads.
int freeConnectionUnits();
// Takes up to `wanted` units; returns how many were taken.
int takeConnectionUnits(int wanted);
void returnConnectionUnits(int count);

} // namespace vokhttp
