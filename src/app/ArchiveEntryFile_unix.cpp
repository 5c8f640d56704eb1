#include "app/ArchiveSafety.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archive {

namespace {

// Unique within the process; O_EXCL settles clashes with other processes.
std::atomic<unsigned> g_serial{0};

mode_t posixMode(bool executable)
{
    return executable ? 0755 : 0644;
}

} // namespace

// A new file beside the target, renamed over it when complete: rename
// replaces whatever is at the target (a file, or a link itself) and never
// follows a link. No fsync: on Linux it made archives of many small files
// many times slower, and an interrupted extraction is caught by the caller.
class EntryFile::Private
{
public:
    ~Private()
    {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.constData());
        }
    }

    QByteArray target;
    QByteArray temp;
    int fd = -1;
};

EntryFile::EntryFile() : m_d(new Private) {}

EntryFile::~EntryFile() = default;

bool EntryFile::open(const QString& target)
{
    m_d->target = QFile::encodeName(target);
    struct stat st;
    if (::lstat(m_d->target.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return false;
    const QByteArray prefix = m_d->target + ".part" + QByteArray::number(::getpid()) + '-';
    for (int tries = 0; tries < 100; ++tries) {
        m_d->temp = prefix + QByteArray::number(g_serial.fetch_add(1));
        m_d->fd = ::open(m_d->temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_d->fd >= 0 || errno != EEXIST)
            break;
    }
    return m_d->fd >= 0;
}

bool EntryFile::write(const char* data, qint64 size)
{
    while (m_d->fd >= 0 && size > 0) {
        const ssize_t n = ::write(m_d->fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return m_d->fd >= 0;
}

bool EntryFile::commit(bool executable)
{
    if (m_d->fd < 0)
        return false;
    const bool written = ::fchmod(m_d->fd, posixMode(executable)) == 0;
    const bool closed = ::close(m_d->fd) == 0;
    m_d->fd = -1;
    if (written && closed && std::rename(m_d->temp.constData(), m_d->target.constData()) == 0)
        return true;
    ::unlink(m_d->temp.constData());
    return false;
}

} // namespace archive
