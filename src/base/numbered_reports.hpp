#pragma once

// Every numbered report that can end a run, one row per way in which it is made. The texts are
// shown exactly as they stand here, typos included; the code that makes a report writes the same
// text (a test holds the two together). Whatever asks what a report was about (the check mode's
// hints, the fuzz targets) asks this table, by code or by row, and never matches a text of its
// own. A new report is one more row.

#include <string_view>

#include "base/fatal_report.hpp"

// What the report is about, as far as its reader needs to know.
enum class ReportPlace {
    Memory,     // obtaining the tables
    Sections,   // the data file's sections: keywords, their order, the file's end
    Variables,  // the variables lines
    TermLine,   // a premise or conclusion line as it is checked before it is reduced
    Reduction,  // reducing a premise into reduced premises
    Files,      // reading the data file, writing the details file or the console
};

struct NumberedReport {
    int code;               // the number before the colon, 3..85; not unique across rows
    std::string_view text;  // the message as shown, its number included
    FatalKind kind;         // a fault of the data or the run, or of the program's design
    bool lineAbove;         // the faulty line is shown on the console line above the block
    ReportPlace place;      // what it is about
    bool limit;             // a size the program cannot go beyond, not a fault of the text
};

// clang-format off
inline constexpr NumberedReport kNumberedReports[] = {
    {3,  "3: not enough memory",                       FatalKind::DataError,   false, ReportPlace::Memory,    false},
    {4,  "4: Not enough memory",                       FatalKind::DataError,   false, ReportPlace::Memory,    false},
    {5,  "5: Not enough memory",                       FatalKind::DataError,   false, ReportPlace::Memory,    false},
    {10, "10: not eough memeory",                      FatalKind::DataError,   false, ReportPlace::Memory,    false},
    {9,  "9: \"\\name\" is missing form file",         FatalKind::DataError,   false, ReportPlace::Sections,  false},
    {10, "10: \"\\variables\" is missing form file",   FatalKind::DataError,   false, ReportPlace::Sections,  false},
    {15, "15: \"\\conclusion\" is missing",            FatalKind::DataError,   false, ReportPlace::Sections,  false},
    {16, "16: \"\\end\" is missing",                   FatalKind::DataError,   false, ReportPlace::Sections,  false},
    {17, "17: \"\\end\" is expected here",             FatalKind::DataError,   false, ReportPlace::Sections,  false},
    {11, "11: too many variables",                     FatalKind::DataError,   false, ReportPlace::Variables, true},
    {12, "12: two variables coincide",                 FatalKind::DataError,   false, ReportPlace::Variables, false},
    {53, "53: invalid character at variables",         FatalKind::DataError,   false, ReportPlace::Variables, false},
    {61, "61: variable-name too long",                 FatalKind::DataError,   false, ReportPlace::Variables, false},
    {80, "80: line longer than 255 characters",        FatalKind::DataError,   false, ReportPlace::Variables, false},
    {61, "61: variable-name too long",                 FatalKind::DataError,   true,  ReportPlace::TermLine,  false},
    {73, "73: conclusion side too long",               FatalKind::DataError,   false, ReportPlace::TermLine,  true},
    {78, "78: unbalanced parentheses",                 FatalKind::DataError,   true,  ReportPlace::TermLine,  false},
    {79, "79: \"@\" is not allowed in a term",         FatalKind::DataError,   true,  ReportPlace::TermLine,  false},
    {80, "80: line longer than 255 characters",        FatalKind::DataError,   false, ReportPlace::TermLine,  false},
    {81, "81: operator missing next to a parenthesis", FatalKind::DataError,   true,  ReportPlace::TermLine,  false},
    {83, "83: operand missing before an operator",     FatalKind::DataError,   true,  ReportPlace::TermLine,  false},
    {84, "84: empty parentheses",                      FatalKind::DataError,   true,  ReportPlace::TermLine,  false},
    {22, "22:",                                        FatalKind::DesignError, false, ReportPlace::Reduction, false},
    {23, "23: Syntax error in above line",             FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {25, "25: invalid occurrence of < sign",           FatalKind::DataError,   false, ReportPlace::Reduction, false},
    {26, "26: double occurrrence of < sign",           FatalKind::DataError,   false, ReportPlace::Reduction, false},
    {29, "29: Syntax error in above line",             FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {31, "31: at outer",                               FatalKind::DesignError, false, ReportPlace::Reduction, false},
    {32, "32: too many )",                             FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {35, "35: Syntax",                                 FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {36, "36: Syntax",                                 FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {39, "39: Syntax",                                 FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {40, "40: Syntax",                                 FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {46, "46: Invalid variable reference",             FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {56, "56: too many variables",                     FatalKind::DataError,   false, ReportPlace::Reduction, true},
    {71, "71: more than 500 reduced premises",         FatalKind::DataError,   false, ReportPlace::Reduction, true},
    {72, "72: premise nested too deeply",              FatalKind::DataError,   false, ReportPlace::Reduction, true},
    {82, "82: operand missing after an operator",      FatalKind::DataError,   true,  ReportPlace::Reduction, false},
    {85, "85: derived premise longer than 255 characters", FatalKind::DataError, false, ReportPlace::Reduction, true},
    {74, "74: the data file cannot be read",           FatalKind::DataError,   false, ReportPlace::Files,     false},
    {75, "75: the details file cannot be written",     FatalKind::DataError,   false, ReportPlace::Files,     false},
    {76, "76: console input ended before an answer",   FatalKind::DataError,   false, ReportPlace::Files,     false},
    {77, "77: the console cannot be written",          FatalKind::DataError,   false, ReportPlace::Files,     false},
};
// clang-format on

// The number at the front of a report's message ("46: Invalid ..." gives 46); 0 when it has none.
constexpr int reportCode(std::string_view message) {
    int code = 0;
    std::size_t at = 0;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9') {
        code = code * 10 + (message[at] - '0');
        ++at;
    }
    return at > 0 && at < message.size() && message[at] == ':' ? code : 0;
}

// The first row whose text is the message as shown; nullptr for a text that is no report.
constexpr const NumberedReport* findReport(std::string_view message) {
    for (const NumberedReport& report : kNumberedReports) {
        if (report.text == message) return &report;
    }
    return nullptr;
}

// Whether a report with the code can say that a premise or conclusion line cannot be read as it
// is written: the line's checks before the reduction and the reduction's own, limits left out.
constexpr bool isTermLineFault(int code) {
    for (const NumberedReport& report : kNumberedReports) {
        if (report.code == code && !report.limit &&
            (report.place == ReportPlace::TermLine || report.place == ReportPlace::Reduction)) {
            return true;
        }
    }
    return false;
}
