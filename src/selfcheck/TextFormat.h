#pragma once

#include <cstddef>
#include <string>

namespace selfcheck {

// The longest text one report line or the verdict may take, in bytes.
constexpr std::size_t kMaxTextBytes = 4096;
// Names longer than this are shortened before they go into a text.
constexpr std::size_t kMaxNameBytes = 240;

// printf-style formatting into a bounded buffer: a text that would not fit is
// cut after its last whole UTF-8 character instead of overflowing.
std::string formatText(const char* format, ...)
#if defined(__GNUC__) && !defined(_WIN32)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A name of at most kMaxNameBytes: a longer one keeps its start and its end
// (the file name) around "…", cut between UTF-8 characters.
std::string shortName(const std::string& name);

} // namespace selfcheck
