#pragma once

#include <QtGlobal>

#include <functional>

namespace ms {

// The time values of the sign-in. Production keeps the defaults; tests shorten
// the steps and put in a clock of their own, so no test has to wait for real.
struct Timing
{
    int requestTimeoutMs = 25000; // one whole request: connect, upload and download
    int pollStepMs = 1000;        // one second of a device-code poll wait
    int minIntervalS = 5;         // the shortest poll interval accepted from the service
    int slowDownStepS = 5;        // added to the interval on every "slow_down"
    int maxLifetimeS = 900;       // the longest a device code is polled
    std::function<qint64()> nowMs;           // empty: the system clock (ms since the epoch)
    std::function<void(int)> onPlannedWait;  // told the length, in seconds, of each poll wait
};

// A copy of the process-wide timing (safe from any thread).
Timing timing();
// Replaces the process-wide timing (tests).
void setTiming(const Timing& value);
// Back to the production values.
void resetTiming();
// The timing's clock, or the system clock when it has none.
qint64 nowMs(const Timing& value);

} // namespace ms
