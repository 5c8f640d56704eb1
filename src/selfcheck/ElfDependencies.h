#pragma once

#include <string>
#include <vector>

namespace selfcheck {

// What a dynamically linked ELF file of this machine asks of the loader.
struct ElfDependencies
{
    std::vector<std::string> needed;  // DT_NEEDED, in order
    std::vector<std::string> rpath;   // DT_RPATH, split at ':'
    std::vector<std::string> runpath; // DT_RUNPATH, split at ':'
};

// The non-empty parts of a search-path list, split at any of the separators.
std::vector<std::string> splitSearchPath(const std::string& list, const char* separators = ":");

// Reads the dynamic section of the file. False when it is no ELF file of this
// machine's class, byte order and processor, or is cut short.
bool readElfDependencies(const std::string& path, ElfDependencies* dependencies);

} // namespace selfcheck
