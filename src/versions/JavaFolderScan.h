#pragma once

#include "versions/JavaRuntime.h"

#include <QList>
#include <QString>

// Every runtime below a folder the user picked, highest major first. Walks at
// most `limit` entries (at least 500); error, when given, receives "" or the
// reason the walk failed or stopped early (the runtimes found so far still come back).
QList<JavaRuntime> scanJavaFolder(const QString& dir, int limit, QString* error);
