#pragma once

#include <QString>

// Names read from version JSONs and downloaded indexes end up in file paths.
// These checks keep such a name inside the folder it is appended to.

// A relative path of one or more "/"-separated segments: not absolute, no
// drive letter or ":", no "\\", no empty, "." or ".." segment.
bool isContainedPath(const QString& path);

// A single path segment (a version id, a file id) that passes isContainedPath.
bool isPlainName(const QString& name);
