#pragma once

#include "selfcheck/RuntimeLibrary.h"

#include <string>
#include <vector>

namespace selfcheck {

extern const char kReportFileName[];
extern const char kVerdictCaption[];

struct Verdict
{
    bool error = false;
    std::string text;
    int exitCode = 0;
};

// The verdict of a run: damaged or missing listed files first (library
// failures are then only in the report), then library failures, else a pass.
// manifestBad is checkManifest's result (-1, no manifest, is no failure).
Verdict verdictFor(int manifestBad, const std::string& badNames, int libraryFailures, const std::string& failureList,
                   int librariesChecked, const std::string& reportPath);

// One whole check of the folder: the old report deleted, the system lines,
// the manifest, then the libraries in order.
Verdict runSelfCheck(const std::string& folder, const std::vector<RuntimeLibrary>& libraries);

// The program's whole run: checks its own folder against the launcher's
// runtime libraries, tells the verdict and returns the exit code.
int checkProgramFolder();

} // namespace selfcheck
