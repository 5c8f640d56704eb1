#include "selfcheck/TextFormat.h"

#include <cstdarg>
#include <cstdio>

namespace selfcheck {

namespace {

const char kEllipsis[] = "…";

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The largest cut at or below `at` that does not split a UTF-8 character.
std::size_t characterBoundaryBefore(const std::string& text, std::size_t at)
{
    while (at > 0 && at < text.size() && isContinuationByte(text[at]))
        --at;
    return at;
}

// How many bytes the UTF-8 character starting with `lead` takes.
std::size_t characterLength(char lead)
{
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xF0)
        return 4;
    if (byte >= 0xE0)
        return 3;
    if (byte >= 0xC0)
        return 2;
    return 1;
}

// Drops a last character that the buffer's limit cut in the middle.
void dropPartialCharacter(std::string& text)
{
    std::size_t lead = text.size();
    while (lead > 0 && isContinuationByte(text[lead - 1]))
        --lead;
    if (lead == 0)
        return;
    --lead;
    if (lead + characterLength(text[lead]) > text.size())
        text.resize(lead);
}

// The smallest cut at or above `at` that does not split a UTF-8 character.
std::size_t characterBoundaryAfter(const std::string& text, std::size_t at)
{
    while (at < text.size() && isContinuationByte(text[at]))
        ++at;
    return at;
}

} // namespace

std::string formatText(const char* format, ...)
{
    char buffer[kMaxTextBytes];
    va_list args;
    va_start(args, format);
    const int needed = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (needed < 0)
        return std::string();
    std::string text(buffer);
    if (static_cast<std::size_t>(needed) >= sizeof buffer)
        dropPartialCharacter(text);
    return text;
}

std::string shortName(const std::string& name)
{
    if (name.size() <= kMaxNameBytes)
        return name;
    const std::size_t keep = (kMaxNameBytes - (sizeof kEllipsis - 1)) / 2;
    const std::size_t headEnd = characterBoundaryBefore(name, keep);
    const std::size_t tailStart = characterBoundaryAfter(name, name.size() - keep);
    return name.substr(0, headEnd) + kEllipsis + name.substr(tailStart);
}

} // namespace selfcheck
