#include "download/FileIo.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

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

// The caller holds the file's lock, so the seek and the write form one step.
std::int64_t writeAt(int fd, std::int64_t offset, const char* data, std::int64_t length)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    const unsigned int chunk = length > 0x40000000 ? 0x40000000u : unsigned(length);
    return _write(fd, data, chunk);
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
