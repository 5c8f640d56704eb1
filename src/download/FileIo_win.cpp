#include "download/FileIo.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace {

// UTF-8 to UTF-16; empty when the text is not valid UTF-8.
std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

} // namespace

namespace vokhttp::fileio {

int openReadWrite(const std::string& path)
{
    const std::wstring wide = widen(path);
    if (wide.empty())
        return -1;
    int fd = -1;
    if (_wsopen_s(&fd, wide.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0)
        return -1;
    return fd;
}

bool resize(int fd, std::int64_t length)
{
    return _chsize_s(fd, length) == 0;
}

// Whether the disk holding the existing file at `path` has room for it to
// grow to `length` bytes (true when the free space cannot be told).
static bool fits(const std::string& path, std::int64_t length)
{
    std::wstring folder = widen(path);
    const size_t slash = folder.find_last_of(L"/\\");
    if (folder.empty() || slash == std::wstring::npos)
        return true;
    folder.resize(slash + 1);
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        return true;
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::int64_t current = 0;
    if (GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data))
        current = (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return length - current <= std::int64_t(available.QuadPart);
}

bool reserve(int fd, const std::string& path, std::int64_t length)
{
    if (length > 0 && !fits(path, length)) {
        errno = ENOSPC;
        return false;
    }
    return resize(fd, length);
}

// The caller holds the file's lock, so the seek and the write form one step.
std::int64_t writeAt(int fd, std::int64_t offset, const char* data, std::int64_t length)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    const unsigned int chunk = length > 0x40000000 ? 0x40000000u : unsigned(length);
    return _write(fd, data, chunk);
}

// As writeAt, under the caller's lock.
std::int64_t readAt(int fd, std::int64_t offset, char* data, std::int64_t length)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    const unsigned int chunk = length > 0x40000000 ? 0x40000000u : unsigned(length);
    return _read(fd, data, chunk);
}

namespace {

bool sameFile(HANDLE a, const std::wstring& path)
{
    const HANDLE b = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (b == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION ia;
    BY_HANDLE_FILE_INFORMATION ib;
    const bool same = GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
                      ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
                      ia.nFileIndexLow == ib.nFileIndexLow;
    CloseHandle(b);
    return same;
}

} // namespace

int openLocked(const std::string& path, bool* heldElsewhere)
{
    *heldElsewhere = false;
    const std::wstring wide = widen(path);
    if (wide.empty())
        return -1;
    // Shared for delete too, so that the holder can rename the finished file in place.
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    // Windows locks are enforced on every other handle, so the lock covers one
    // byte far beyond any data: the downloader's own writes are never blocked.
    OVERLAPPED beyondData = {};
    beyondData.Offset = 0xFFFFFFFEu;
    beyondData.OffsetHigh = 0x7FFFFFFFu;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyondData)) {
        *heldElsewhere = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(handle);
        return -1;
    }
    if (!sameFile(handle, wide)) {
        CloseHandle(handle);
        *heldElsewhere = true;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

void commit(int fd)
{
    _commit(fd);
}

void close(int fd)
{
    _close(fd);
}

std::FILE* openForReading(const std::string& path)
{
    const std::wstring wide = widen(path);
    return wide.empty() ? nullptr : _wfopen(wide.c_str(), L"rb");
}

void remove(const std::string& path)
{
    const std::wstring wide = widen(path);
    if (!wide.empty())
        _wremove(wide.c_str());
}

bool replace(const std::string& from, const std::string& to)
{
    const std::wstring wideFrom = widen(from);
    const std::wstring wideTo = widen(to);
    return !wideFrom.empty() && !wideTo.empty() &&
           MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace vokhttp::fileio
