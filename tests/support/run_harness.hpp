#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/fatal_report.hpp"
#include "store/problem_store.hpp"

// A store over string streams, with its tables, for driving one stage of a run in-process.
struct StoreFixture {
    std::istringstream consoleInput;
    std::ostringstream consoleOutput;
    ProblemStore store{consoleInput, consoleOutput};

    StoreFixture();
    // Declares user variables 1, 2, ... with the given names.
    void declare(std::initializer_list<std::string_view> names);
    // Turns on the details file at the given level ('A' or 'P'), written into a string.
    void detailsInto(char level);
    std::string details() const;
    std::string console() const { return consoleOutput.str(); }
};

// Runs action; the fatal report it ends with, or nothing when it returns normally.
template <typename Action>
std::optional<FatalReport> fatalReportOf(Action&& action) {
    try {
        action();
    } catch (const FatalReport& report) {
        return report;
    }
    return std::nullopt;
}

// Checks the report an action ended with: kind, message and the console line above the block, if
// any (nothing for none).
void expectReport(const std::optional<FatalReport>& report, FatalKind kind,
                  std::string_view message, std::optional<std::string_view> lineAbove);

// For tables of runs that either end with a data error or read on: an empty message expects no
// report at all, any other a DataError with that message and no line above.
void expectDataErrorOrNone(const std::optional<FatalReport>& report, std::string_view message);

// Lines joined with CR LF, each one ended: the way the program writes every line.
std::string crlfLines(std::initializer_list<std::string_view> lines);
