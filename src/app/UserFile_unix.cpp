#include "app/UserFile.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool isPrivateUserFile(const QString& path)
{
    struct stat st;
    // lstat: a symbolic link is judged as the link itself and refused.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isOwnUnlinkedPath(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !S_ISLNK(st.st_mode) && st.st_uid == ::geteuid();
}
