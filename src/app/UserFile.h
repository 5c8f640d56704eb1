#pragma once

#include <QString>

// Whether a file may be trusted as the current user's own private data: a
// regular file (not a symbolic link), owned by the current user and not
// writable by anyone else. Used before settings are taken over from a file
// the launcher did not write itself.
bool isPrivateUserFile(const QString& path);

// Whether path is a file or folder of the current user's own that is not a
// symbolic link: the test before a fixed path in a shared folder (such as
// /tmp) is used, since anyone may have put something there first.
bool isOwnUnlinkedPath(const QString& path);
