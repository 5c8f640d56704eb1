#pragma once

#include <string>

namespace selfcheck {

// One library the launcher needs at start, as the check tries it.
struct RuntimeLibrary
{
    std::string name; // as the report names it
    std::string path; // full path, or a bare name that the system loader searches for
    // A load error known without loading (the file is no program image for
    // this machine); 0 when the library is to be test-loaded.
    unsigned long knownError = 0;
};

} // namespace selfcheck
