// Fetches one URL with the segmented downloader and prints what it does:
//     vokfetch URL DEST [--connections N] [--sha1 HEX] [--size BYTES] [--insecure]
#include "download/DownloadTask.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes a plain int because it names both the state in a progress report and the task's final
// state. A value without a case prints as "idle". The longest name, "downloading", is 11
// characters, which is the width the progress line pads to.
const char* stateName(int state)
{
    switch (state) {
    case vokhttp::DownloadTask::Probing: return "probing";
    case vokhttp::DownloadTask::Downloading: return "downloading";
    case vokhttp::DownloadTask::Verifying: return "verifying";
    case vokhttp::DownloadTask::Done: return "done";
    case vokhttp::DownloadTask::Failed: return "failed";
    case vokhttp::DownloadTask::Cancelled: return "cancelled";
    default: return "idle";
    }
}

int usage()
{
    std::fprintf(stderr, "usage: vokfetch URL DEST [--connections N] [--sha1 HEX] [--size BYTES] [--insecure]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    vokhttp::Options options;
    options.connections = 8;
    options.userAgent = "VarnLauncher/1.0 (Qt)";
    options.backoffCapMs = 3000;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last falls through to the usage exit: with "URL
        // DEST --sha1", argc is 4 and i is 3, so 3 + 1 < 4 is false.
        const bool hasValue = i + 1 < argc;
        if (arg == "--connections" && hasValue) {
            options.connections = std::atoi(argv[++i]);
        } else if (arg == "--sha1" && hasValue) {
            options.verifyHash = true;
            options.hashAlgorithm = "sha1";
            options.expectedHash = argv[++i];
        } else if (arg == "--size" && hasValue) {
            options.expectedSize = std::atoll(argv[++i]);
            // Zero, a negative number or text that atoll reads as 0 leaves the size marked
            // unknown.
            options.sizeKnown = options.expectedSize >= 1;
        } else if (arg == "--insecure") {
            options.insecure = true;
        } else {
            return usage();
        }
    }

    // Runs only after the arguments are accepted, so the usage exits above have nothing to clean
    // up.
    curl_global_init(CURL_GLOBAL_ALL);
    vokhttp::DownloadTask task(argv[1], argv[2], options, [](const vokhttp::Progress& p) {
        std::printf("%-11s %12lld / %12lld B  %9.0f B/s (avg %9.0f)  conn %2d/%2d  seg %4d/%4d  retries %d"
                    "  reconnects %d\n",
                    stateName(p.state), static_cast<long long>(p.downloadedBytes),
                    static_cast<long long>(p.totalBytes), p.speed, p.averageSpeed, p.activeConnections, p.threads,
                    p.segmentsDone, p.segmentsTotal, p.retries, p.reconnects);
        // Piped stdout is block-buffered, so without the flush progress would arrive in bursts.
        std::fflush(stdout);
    });
    // The state and error text are read only after run() returns. Exit status 1 means a failed
    // download, 2 a bad command line.
    const bool ok = task.run();
    std::printf("%s: %s%s%s\n", ok ? "ok" : "failed", stateName(task.state), ok ? "" : " - ",
                ok ? "" : task.error.c_str());
    curl_global_cleanup();
    return ok ? 0 : 1;
}
