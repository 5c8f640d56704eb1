#pragma once

#include <QFile>

#include <sys/stat.h>

// The permission bits of a file as the system stores them (e.g. 0600), -1 when it cannot be read.
inline int fileMode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}
