#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The few file calls the segmented downloader needs on its output file, on
// UTF-8 paths. Windows goes through the wide-path C runtime; elsewhere the
// POSIX calls do the same job.
namespace vokhttp::fileio {

// Opens (creating when missing, never truncating) for reading and writing,
// owner read/write permission. Returns a descriptor, or -1.
int openReadWrite(const std::string& path);
// Sets the file's length exactly; false on failure.
bool resize(int fd, std::int64_t length);
// Sets the length of the open file `fd` (named `path`) exactly, once the disk
// holding it is seen to have room for it to grow to `length` bytes (taken as
// room when the free space cannot be told). A file of that length already is
// left alone. False on failure with errno set: ENOSPC when the room is missing.
bool reserve(int fd, const std::string& path, std::int64_t length);
// Writes up to `length` bytes at `offset`; the count written, or -1 with errno set.
std::int64_t writeAt(int fd, std::int64_t offset, const char* data, std::int64_t length);
// Reads up to `length` bytes at `offset`; the count read (0 at the end), or -1 with errno set.
std::int64_t readAt(int fd, std::int64_t offset, char* data, std::int64_t length);
// Opens (creating when missing) and takes an exclusive lock on the file that
// other processes honour (flock on Linux, LockFileEx on Windows), so that
// two launchers on one game directory never write the same temporary file.
// Returns the descriptor that holds the lock (closing it releases the lock),
// or -1: with *heldElsewhere when another holder has it (try again later),
// without it when the file cannot be opened. A file that was removed or
// replaced between the open and the lock counts as held elsewhere.
int openLocked(const std::string& path, bool* heldElsewhere);
// Flushes the file to disk where the platform needs it done per file.
void commit(int fd);
void close(int fd);
// Opens for binary reading; null on failure.
std::FILE* openForReading(const std::string& path);
// Deletes a file; errors are ignored.
void remove(const std::string& path);
// Puts `from` in the place of `to` in one step, replacing a file already
// there (so `to` is never missing); false on failure.
bool replace(const std::string& from, const std::string& to);

} // namespace vokhttp::fileio
