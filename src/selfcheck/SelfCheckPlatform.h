#pragma once

// What the self-check needs of the operating system, in one plain interface:
// SelfCheckPlatform_win.cpp talks to the Windows API, SelfCheckPlatform_unix.cpp
// to POSIX, the dynamic loader and libcrypto. Paths and texts are UTF-8.

#include "selfcheck/RuntimeLibrary.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace selfcheck::platform {

// The separator the operating system writes between folder and file name.
extern const char kPathSeparator;

// The folder of the running program, without a trailing separator.
std::string programFolder();

// The report's first line: which system and processor the check ran on.
std::string systemLine();

enum class FileKind { Missing, Directory, File };
// Missing covers a path that cannot be looked at at all.
FileKind fileKind(const std::string& path);

// Whether both paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b);

// Deletes a file; false when it could not be deleted (or was not there).
bool removeFile(const std::string& path);

// An open file, closed when the object goes away.
class File
{
public:
    // An existing file, shared for reading.
    static File openRead(const std::string& path);
    // For appending, created when it does not exist.
    static File openAppend(const std::string& path);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return m_handle != kClosed; }
    // The size in bytes, or -1 when it cannot be told.
    long long size() const;
    // Up to `size` bytes: how many were read, 0 at the end, -1 on an error.
    long long read(char* buffer, std::size_t size);
    bool write(const char* data, std::size_t size);

private:
    static constexpr std::intptr_t kClosed = -1;
    explicit File(std::intptr_t handle) : m_handle(handle) {}
    void close();

    std::intptr_t m_handle = kClosed;
};

// SHA-256 through the operating system's own hash service.
class Sha256
{
public:
    static constexpr std::size_t kDigestSize = 32;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False once any step has failed; the digest is then worthless.
    bool update(const char* data, std::size_t size);
    bool finish(unsigned char digest[kDigestSize]);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

enum class LoadStatus { Loaded, Missing, Failed };

struct LoadResult
{
    LoadStatus status = LoadStatus::Failed;
    void* handle = nullptr;      // for freeLibrary, when Loaded
    unsigned long errorCode = 0; // the load error code, when Failed
};

// Test-loads a library with all its dependencies bound now. A path without a
// separator is a bare library name that the system loader searches for.
LoadResult loadLibrary(const std::string& path);
void freeLibrary(void* handle);

// The libraries the launcher needs at start, in the order they are tried.
std::vector<RuntimeLibrary> runtimeLibraries(const std::string& folder);

// Tells the verdict to the user: a message box on Windows, standard error elsewhere.
void showVerdict(const std::string& caption, const std::string& text, bool error);

} // namespace selfcheck::platform
