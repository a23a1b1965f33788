#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string_view>

#include "store/bounded_text.hpp"
#include "store/console.hpp"
#include "store/var_set.hpp"

constexpr int kMaxVariables = 255;
constexpr int kMaxPremises = 500;

// The bytes taken from the data file's stream that the reader has not used yet. They are taken
// only as far as the stream already holds them, so reading is never ahead of its stream by more
// than the stream's own buffer.
struct DataWindow {
    static constexpr std::size_t kCapacity = 8192;
    std::array<char, kCapacity> bytes;
    std::size_t at = 0;
    std::size_t end = 0;
    const std::istream* source = nullptr;  // the stream the bytes come from
};

// All state of one run. Tables are numbered from 1, as the variables and premises are.
struct ProblemStore {
    ProblemStore(std::istream& consoleInput, std::ostream& consoleOutput)
        : console{&consoleInput, &consoleOutput} {}

    std::int16_t premiseCount = 0;
    std::int16_t varCount = 0;
    VarIndex conclusionLeft = 0;   // p
    VarIndex conclusionRight = 0;  // q
    std::unique_ptr<VarSet[]> meetColumn;
    std::unique_ptr<VarSet[]> joinColumn;
    std::unique_ptr<VarSet[]> closureTable;
    std::int32_t stepCount = 0;
    bool detailsOn = false;
    bool allDetails = false;
    std::unique_ptr<VarName[]> variableTable;
    Text sentenceName;
    Text conclusionLeftText;
    Text conclusionRightText;
    std::int16_t traceDepth = 0;
    FileName dataFileName;
    FileName detailsFileName;
    std::unique_ptr<std::istream> dataFile;  // set and closed with useDataFile
    DataWindow dataWindow;
    std::unique_ptr<std::ostream> detailsFile;
    Console console;
    // For each slot of a name's hash, the variable last found by that name: a hint that
    // findVariable checks before it trusts it, so that a lookup rarely walks the whole table.
    mutable std::array<VarIndex, 1024> lookupHints{};

    VarSet& meetSet(int premise) { return meetColumn[premise - 1]; }
    VarSet& joinSet(int premise) { return joinColumn[premise - 1]; }
    VarSet& closureOf(int variable) { return closureTable[variable - 1]; }
    VarName& nameOf(int variable) { return variableTable[variable - 1]; }
};

void resetStore(ProblemStore& store);
void allocateTables(ProblemStore& store);
// The variable whose name is the first four characters of name, or 0.
VarIndex findVariable(const ProblemStore& store, std::string_view name);
VarIndex newAuxVariable(ProblemStore& store);
// Makes file the data file (nothing for none), forgetting what was taken from the one before.
void useDataFile(ProblemStore& store, std::unique_ptr<std::istream> file);
