#pragma once

#include <QString>

// Whether a file may be trusted as the current user's own private data: a
// regular file (not a symbolic link), owned by the current user and not
// writable by anyone else. Used before settings are taken over from a file
// the launcher did not write itself.
bool isPrivateUserFile(const QString& path);
