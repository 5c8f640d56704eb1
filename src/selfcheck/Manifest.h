#pragma once

#include <string>
#include <vector>

namespace selfcheck {

// The manifest beside the program, in the layout sha256sum writes.
extern const char kManifestFileName[];

struct ManifestEntry
{
    std::string hash; // 64 hexadecimal digits as written, compared in lower case only
    std::string name; // relative to the folder, "/" between folders
};

// The entries of a manifest's bytes: lines split at LF, one trailing CR
// dropped; a line is an entry when it is longer than 66 bytes and byte 64 is a
// space. Names that could reach outside the folder are no entries.
std::vector<ManifestEntry> parseManifest(const std::string& bytes);

// folder + separator + relative, with every "/" of relative turned into the system's separator.
std::string pathInFolder(const std::string& folder, const std::string& relative);

// The file's SHA-256 as 64 lower-case hexadecimal digits; false when it cannot be read or hashed.
bool sha256OfFile(const std::string& path, std::string* hexDigest);

// What the manifest check found besides its count.
struct ManifestFindings
{
    std::string badNames;                  // the first three bad entries, one per line
    std::vector<std::string> damagedFiles; // full paths of every file whose hash did not match
};

// Checks every entry of the folder's manifest and writes its lines to the
// report. Returns the number of bad entries, 0 when all match or nothing was
// listed, -1 when there is no manifest to read (then nothing is written).
int checkManifest(const std::string& folder, const std::string& reportPath, ManifestFindings* findings);

} // namespace selfcheck
