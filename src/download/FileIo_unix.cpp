#include "download/FileIo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vokhttp::fileio {

int openReadWrite(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
}

bool resize(int fd, std::int64_t length)
{
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

// One fstat serves both the room check and the length check: this runs once
// for every file of a batch.
bool reserve(int fd, const std::string&, std::int64_t length)
{
    struct stat file;
    if (::fstat(fd, &file) != 0)
        return resize(fd, length);
    // Truncating a file to zero, even an empty one, makes ext4 write it back
    // to disk at its close (its guard for files rewritten in place): every
    // download's close then waited for the disk. A file of that length
    // already is left alone.
    if (file.st_size == length)
        return true;
    struct statvfs disk;
    const std::int64_t allocated = std::int64_t(file.st_blocks) * 512;
    if (length > allocated && ::fstatvfs(fd, &disk) == 0 &&
        length - allocated > std::int64_t(disk.f_bavail) * std::int64_t(disk.f_frsize)) {
        errno = ENOSPC;
        return false;
    }
    return resize(fd, length);
}

std::int64_t writeAt(int fd, std::int64_t offset, const char* data, std::int64_t length)
{
    return ::pwrite(fd, data, static_cast<size_t>(length), static_cast<off_t>(offset));
}

std::int64_t readAt(int fd, std::int64_t offset, char* data, std::int64_t length)
{
    return ::pread(fd, data, static_cast<size_t>(length), static_cast<off_t>(offset));
}

int openLocked(const std::string& path, bool* heldElsewhere)
{
    *heldElsewhere = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    struct stat held;
    struct stat named;
    if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        ::close(fd);
        *heldElsewhere = true;
        return -1;
    }
    return fd;
}

// A file cut short by a crash is caught by the size and hash checks of the
// next repair; syncing every file made large batches several times slower.
void commit(int) {}

void close(int fd)
{
    ::close(fd);
}

std::FILE* openForReading(const std::string& path)
{
    return std::fopen(path.c_str(), "rbe");
}

void remove(const std::string& path)
{
    ::unlink(path.c_str());
}

bool replace(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace vokhttp::fileio
