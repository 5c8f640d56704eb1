#pragma once

#include "app/HostPlatform.h"
#include "versions/LibraryEntry.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// Maven repository path of "group:artifact:version[:classifier]", always a
// ".jar"; empty when the name has fewer than three parts.
QString mavenPath(const QString& name);

// The libraries of a version JSON (resolved or not) that apply to the host,
// in the order of its "libraries" array. Natives come from the host's
// classifier; libraries whose paths would leave the libraries folder are
// skipped with a warning, and their paths appended to *unsafe when given.
QList<LibraryEntry> versionLibraries(const QJsonObject& json, const HostPlatform& host = HostPlatform::current(),
                                     QStringList* unsafe = nullptr);
