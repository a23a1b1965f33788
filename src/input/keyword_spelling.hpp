#pragma once

#include <string_view>

// The text, spaces and comment taken off, is a keyword misspelt: the keyword but for letter case,
// or a letter or two off, and not the keyword itself.
bool looksLikeKeyword(std::string_view text, std::string_view keyword);
