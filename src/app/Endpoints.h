#pragma once

#include <QString>
#include <QStringList>

// The one table of outside addresses. Every host the launcher talks to is
// looked up here by key, so that the whole program (and each test) can be
// pointed at other servers: the file named by DOSK_ENDPOINTS overrides any
// subset at first use ({ "key": "http://127.0.0.1:18080", ... }), and code
// can override a key with setBase. Safe to use from any thread.
namespace Endpoints {

// Base address of a key without a trailing slash; empty for an unknown key.
QString base(const QString& key);
// base(key) followed by path (which should start with "/").
QString url(const QString& key, const QString& path);
// Replaces the base of one key for the rest of the process (tests, overrides).
void setBase(const QString& key, const QString& value);
// Points every key at one base: tests and tools use a closed local port so that nothing
// they start reaches an outside host unless they serve it themselves.
void setAllBases(const QString& value);
// Restores every key to its built-in value (and re-reads DOSK_ENDPOINTS).
void reset();
// Every key the table knows, sorted.
QStringList keys();

} // namespace Endpoints
