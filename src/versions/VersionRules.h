#pragma once

#include "app/HostPlatform.h"

#include <QJsonArray>
#include <QString>

// Operating-system name as library rules and "natives" maps spell it:
// "windows", "linux" or "osx".
QString osName(const HostPlatform& host = HostPlatform::current());

// Processor name of library rules and runtime downloads: "arm64", "x64" or "x86".
QString archName(const HostPlatform& host = HostPlatform::current());

// Whether a rule list of a version JSON admits the host: an empty list allows,
// otherwise the last matching rule decides and no rule matching means refused.
bool rulesAllow(const QJsonArray& rules, const HostPlatform& host = HostPlatform::current());
