#pragma once

// What the fuzz targets share: how a broken property stops the run, and which of the numbered
// reports reading the data file and reducing premises may end with.

#include <cstdio>
#include <string_view>

#include "base/numbered_reports.hpp"

// A broken property is a finding: name its line, then stop as a crash does.
inline void check(bool condition, int line = __builtin_LINE(),
                  const char* file = __builtin_FILE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: property broken\n", file, line);
    __builtin_trap();
}

// A report that the reduction of one premise may end with. Not "72: premise nested too deeply":
// 255 characters are far too few to nest a thousand reductions.
inline bool isReductionMessage(std::string_view message) {
    const NumberedReport* report = findReport(message);
    return report != nullptr && report->place == ReportPlace::Reduction && report->code != 72;
}

// A report that reading a data file may end with: the reader's own, the checks of premise and
// conclusion lines included, and the reduction's, except for its guards of its own design, which
// the checks of premise and conclusion lines keep every data file from.
inline bool isDataFileMessage(std::string_view message) {
    const NumberedReport* report = findReport(message);
    if (report == nullptr || report->kind != FatalKind::DataError) return false;
    switch (report->place) {
        case ReportPlace::Sections:
        case ReportPlace::Variables:
        case ReportPlace::TermLine:
            return true;
        case ReportPlace::Reduction:
            return isReductionMessage(message);
        case ReportPlace::Memory:
        case ReportPlace::Files:
            break;
    }
    return false;
}
