#pragma once

#include <QByteArray>
#include <QString>

// How the Terracotta program's own answers are read: its port file and the
// states and failure kinds it reports.
namespace terracotta {

// The control port written in the port file, as {"port":N} or as the bare
// number; 0 when the content holds no port from 1 to 65535.
int parsePortFile(const QByteArray& content);
// The player's words for a reported state ("waiting" → "待机"); an unknown state as it is.
QString stateText(const QString& state);
// The player's words for the failure kind of an "exception" state.
QString failureText(int type);
// The log line for a newly reported state: "陶瓦状态：…", or "陶瓦异常：…" for an
// exception with its failure type; empty for an empty state.
QString stateLogLine(const QString& state, int type);

} // namespace terracotta
