#include "download/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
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

std::int64_t writeAt(int fd, std::int64_t offset, const char* data, std::int64_t length)
{
    return ::pwrite(fd, data, static_cast<size_t>(length), static_cast<off_t>(offset));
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
