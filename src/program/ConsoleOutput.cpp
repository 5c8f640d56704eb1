#include "program/ConsoleOutput.h"

#include <cstdarg>

void say(std::FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
    std::fflush(stream);
}

int usageError(const char* usage)
{
    say(stderr, "用法：VarnLauncher %s\n", usage);
    return 2;
}
