#pragma once

#include "versions/JavaRuntime.h"

// How long one "-version" run may take before the executable is given up.
constexpr int kJavaProbeTimeoutMs = 4000;

// Runs one executable with "-version" and reads its version from what it
// prints; an invalid JavaRuntime when the file is missing, not executable,
// too slow, or prints no recognisable version. Blocks while the child runs.
JavaRuntime probeJava(const QString& path, int timeoutMs = kJavaProbeTimeoutMs);
