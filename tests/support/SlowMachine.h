#pragma once

// A busy test machine (a parallel test run, a loaded CI runner) may take far
// longer than the launcher's own 4 s to start a JVM for `java -version`; tests
// that probe the machine's real Java give it this long instead.
constexpr int kSlowMachineProbeMs = 30000;
