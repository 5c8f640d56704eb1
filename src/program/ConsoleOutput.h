#pragma once

#include <QtGlobal>

#include <cstdio>

// Writes one printf-style line to a standard stream and flushes it at once, so
// that whoever reads the stream sees each line as it happens. The format is
// UTF-8; texts inserted with %s come in the local 8-bit encoding (qPrintable).
void say(std::FILE* stream, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);

// Writes "用法：VarnLauncher <usage>" to standard error and returns 2, the exit
// code of a command line that lacks a value.
int usageError(const char* usage);
