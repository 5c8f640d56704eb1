#pragma once

#include <QString>

// Byte size for display, 1024-based: "1023 B", "1.5 KB", "100 KB", "5.0 TB".
// One decimal below 100, none from 100 on; values stay in TB at the top.
QString formatBytes(qint64 bytes);

// Large count for display with the Chinese units: "9999", "1.2万", "1.5亿".
QString formatCount(qint64 count);
