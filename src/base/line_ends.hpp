#pragma once

#include <string_view>

#include "base/bounded_text.hpp"

// The characters that end a line or the data, as every reader of a data file takes them: a line
// ends at CR LF, at a CR alone or at a LF alone, and a Ctrl-Z ends the data wherever it stands.
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1a';

// A line without its comment: what stands before its first "{".
inline std::string_view withoutComment(std::string_view line) {
    return line.substr(0, line.find('{'));
}

// A line as the reader keeps it and looks for keywords in it: its first 255 characters, without
// the comment.
inline std::string_view keptLine(std::string_view line) {
    return withoutComment(line.substr(0, kMaxTextLength));
}
