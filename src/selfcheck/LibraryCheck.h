#pragma once

#include "selfcheck/RuntimeLibrary.h"

#include <string>
#include <vector>

namespace selfcheck {

// The reason text of a load error code; empty for codes without one.
const char* loadErrorReason(unsigned long code);

struct LibraryFindings
{
    int failures = 0;
    std::string failureList; // the first three failures, one per line
};

// Test-loads the libraries in order and writes one report line for each. All
// that loaded stay loaded until the last was tried, so later ones find the
// earlier in memory; then they are freed in reverse. A library among the
// damaged files is not loaded (loading runs its code) and counts as failed.
LibraryFindings checkLibraries(const std::vector<RuntimeLibrary>& libraries, const std::string& reportPath,
                               const std::vector<std::string>& damagedFiles);

} // namespace selfcheck
