#pragma once

#include <string_view>

#include "base/bounded_text.hpp"

enum class FatalKind { DesignError, DataError };

constexpr std::size_t kMaxReportMessageLength = 50;

// What ends a run before its verdict. It travels to the top of runProgram, which writes the block.
struct FatalReport {
    FatalKind kind;
    BoundedText<kMaxReportMessageLength> message;
    // The text in which the fault lies, shown on the line above the report block.
    bool hasLineAbove = false;
    Text lineAbove;
};

// An internal consistency test failed.
[[noreturn]] void reportDesignError(std::string_view message);
// The input breaks a rule or a limit is reached.
[[noreturn]] void reportDataError(std::string_view message);
// As reportDataError, with the faulty text shown on the console line above the block.
[[noreturn]] void reportDataError(std::string_view message, std::string_view lineAbove);
