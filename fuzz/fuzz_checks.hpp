#pragma once

// What the fuzz targets share: how a broken property stops the run, and the reports that reading
// the data file and reducing premises may end with.

#include <cstdio>
#include <string_view>

// A broken property is a finding: name its line, then stop as a crash does.
inline void check(bool condition, int line = __builtin_LINE(),
                  const char* file = __builtin_FILE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: property broken\n", file, line);
    __builtin_trap();
}

// Every way in which the reduction of one premise can end the run. Not "72: premise nested too
// deeply": 255 characters are far too few to nest a thousand reductions.
inline constexpr std::string_view kReductionMessages[] = {
    "22:",
    "23: Syntax error in above line",
    "25: invalid occurrence of < sign",
    "26: double occurrrence of < sign",
    "29: Syntax error in above line",
    "31: at outer",
    "32: too many )",
    "35: Syntax",
    "36: Syntax",
    "39: Syntax",
    "40: Syntax",
    "46: Invalid variable reference",
    "56: too many variables",
    "71: more than 500 reduced premises",
    "82: operand missing after an operator",
};

// The reports of the data-file reader itself, the checks of premise and conclusion lines
// included; any premise or conclusion side may also end with one of the reduction's, except for
// its design guards.
inline constexpr std::string_view kReaderMessages[] = {
    "9: \"\\name\" is missing form file",
    "10: \"\\variables\" is missing form file",
    "11: too many variables",
    "12: two variables coincide",
    "15: \"\\conclusion\" is missing",
    "16: \"\\end\" is missing",
    "17: \"\\end\" is expected here",
    "53: invalid character at variables",
    "61: variable-name too long",
    "73: conclusion side too long",
    "78: unbalanced parentheses",
    "79: \"@\" is not allowed in a term",
    "80: line longer than 255 characters",
    "81: operator missing next to a parenthesis",
    "83: operand missing before an operator",
    "84: empty parentheses",
};

// The reduction's guards of its own design: the checks of premise and conclusion lines keep every
// data file from them, so that reading one ends with them only through a fault of the program.
inline constexpr std::string_view kDesignMessages[] = {
    "22:",
    "31: at outer",
};

template <typename Messages>
bool isOneOf(std::string_view message, const Messages& messages) {
    for (std::string_view known : messages) {
        if (message == known) return true;
    }
    return false;
}

// A report that reading a data file may end with.
inline bool isDataFileMessage(std::string_view message) {
    return (isOneOf(message, kReaderMessages) || isOneOf(message, kReductionMessages)) &&
           !isOneOf(message, kDesignMessages);
}
