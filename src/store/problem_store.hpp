#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_text.hpp"
#include "store/console.hpp"
#include "store/var_set.hpp"

constexpr int kMaxVariables = 255;
constexpr int kMaxPremises = 500;

// Why each member entered each closure, recorded only when the evidence of a verdict is wanted.
// When y entered closure(x) through reduced premise i, every member of meetSet(i) was already in
// closure(x) and y was already in closure(j) for every j in joinSet(i); following the reasons
// back therefore always ends, at members that a closure holds from its start.
struct ClosureReasons {
    // enteredBy[x][y]: the reduced premise that put y into closure(x); 0 for y == x and for a y
    // that is not in closure(x).
    std::array<std::array<std::int16_t, kMaxVariables + 1>, kMaxVariables + 1> enteredBy{};
};

// The bytes taken from the data file's stream that the reader has not used yet. They are taken
// only as far as the stream already holds them, so reading is never ahead of its stream by more
// than the stream's own buffer. A data file held whole in memory is read where it stands.
struct DataWindow {
    static constexpr std::size_t kCapacity = 8192;
    std::array<char, kCapacity> bytes;
    std::size_t at = 0;
    std::size_t end = 0;
    const std::istream* source = nullptr;  // the stream the bytes come from
    const char* wholeText = nullptr;       // the data file in memory, bytes 0..end; else null

    const char* data() const { return wholeText != nullptr ? wholeText : bytes.data(); }
};

// What the reader keeps of a sentence's lines when asked to (store.sentenceLines): the lines as
// they were checked, spaces deleted from premise and conclusion lines, each with its line number
// in the data file.
struct SentenceLines {
    std::string name;                     // the line after "\name"
    std::vector<std::string> variables;   // the user variables in the order they are declared
    std::vector<std::string> premises;    // every premise line, spaces deleted
    std::vector<int> premiseLineNumbers;  // premiseLineNumbers[i]: line of premises[i], from 1
    std::string conclusion;               // the conclusion line, spaces deleted
    int conclusionLineNumber = 0;         // from 1; 0 before the conclusion is read
};

// What the closure passes keep from one computation to the next. Only the closure layer knows
// what it holds; the store owns it, so that a store used on several threads at once is never
// needed and two stores never share it.
struct PassState;

// All state of one run. Tables are numbered from 1, as the variables and premises are.
struct ProblemStore {
    // The dialogue's store, on its console.
    ProblemStore(std::istream& consoleInput, std::ostream& consoleOutput)
        : console{&consoleInput, &consoleOutput} {}
    // A store without a console: what would be written to it is not, and nothing is typed.
    ProblemStore() : console{nullptr, nullptr} {}

    // The sentence, reduced.
    std::int16_t premiseCount = 0;           // reduced premises in the premise table, 0..500
    std::int16_t varCount = 0;               // variables, user and auxiliary, 0..255
    std::int16_t userVarCount = 0;           // the user variables are 1..userVarCount
    VarIndex conclusionLeft = 0;             // p, the variable of the conclusion's left side
    VarIndex conclusionRight = 0;            // q, the variable of the conclusion's right side
    std::unique_ptr<VarSet[]> meetColumn;    // meetSet of premises 1..500
    std::unique_ptr<VarSet[]> joinColumn;    // joinSet of premises 1..500
    std::unique_ptr<VarSet[]> closureTable;  // closure of variables 1..255
    std::int32_t stepCount = 0;              // closure passes done
    bool passesCounted = false;  // the passes ran to the fixed point: stepCount is their number
    std::unique_ptr<VarName[]> variableTable;  // names of variables 1..255
    // Made by the closure passes when they first run on this store, with its own deleter.
    std::unique_ptr<PassState, void (*)(PassState*)> passState{nullptr, nullptr};
    // auxTerms[v]: the term that auxiliary variable v stands for, as the reduction took it
    // (spaces deleted, enclosing parentheses taken off); empty for a user variable.
    std::array<Text, kMaxVariables + 1> auxTerms;

    // The level of details and the reduction's trace.
    bool detailsOn = false;       // the details file is written (level A or P)
    bool allDetails = false;      // level A: closures after every pass, numbering, assignment
    std::int16_t traceDepth = 0;  // depth of the reduction, shown as dots, 0 outside it
    int reductionNesting = 0;     // reductions under way, one inside the other, 0 outside them

    // Texts taken from the data file.
    Text sentenceName;         // the line after "\name"
    Text conclusionLeftText;   // the conclusion before its first "<"
    Text conclusionRightText;  // the conclusion after its first "<"

    // Files and console.
    FileName dataFileName;                   // as typed, at most 127 characters
    FileName detailsFileName;                // as typed, at most 127 characters
    std::unique_ptr<std::istream> dataFile;  // set and closed with useDataFile
    DataWindow dataWindow;                   // bytes of dataFile taken but not yet read
    std::int32_t dataLineNumber = 0;  // lines of dataFile read so far, counted from its start
    // The line read last holds more than spaces after its 255th character and before its first
    // "{": what it says does not fit into the 255 characters that are kept of it.
    bool dataLineRunsOn = false;
    std::unique_ptr<std::ostream> detailsFile;  // open from the dialogue to the verdict
    Console console;

    // Hooks for uses beyond the dialogue; a run of the dialogue leaves them as they start.
    SentenceLines* sentenceLines = nullptr;  // when set, the reader keeps the lines here
    bool reduceWhileReading = true;  // false: the lines are read and checked, nothing is reduced
    ClosureReasons* closureReasons = nullptr;  // when set, the closure computation fills it
    // When set, reducedTexts[i - 1] is the text of reduced premise i as it was recorded.
    std::vector<std::string>* reducedTexts = nullptr;

    // Variables by the hash of their name, each in the first free slot from its name's own on:
    // hints that findVariable checks before it trusts them, so that a lookup rarely walks the
    // whole table. 0: a free slot, which ends the slots of every name that hashes before it.
    mutable std::array<VarIndex, 1024> lookupHints{};

    VarSet& meetSet(int premise) { return meetColumn[premise - 1]; }
    VarSet& joinSet(int premise) { return joinColumn[premise - 1]; }
    VarSet& closureOf(int variable) { return closureTable[variable - 1]; }
    VarName& nameOf(int variable) { return variableTable[variable - 1]; }
    Text& auxTermOf(int variable) { return auxTerms[static_cast<std::size_t>(variable)]; }
};

void resetStore(ProblemStore& store);
// Clears what the last sentence left in the store without giving back or zeroing its tables, so
// that one store decides sentence after sentence as a fresh one would.
void readyForNextSentence(ProblemStore& store);
void allocateTables(ProblemStore& store);
// The variable whose name is the first four characters of name, or 0.
VarIndex findVariable(const ProblemStore& store, std::string_view name);
// The same by the name's key, which a reader can make while it reads the name: its characters
// from the lowest byte up and its length, 1..4, from bit 32 on.
VarIndex findVariableByKey(const ProblemStore& store, std::uint64_t nameKey);
// Makes variables 1..varCount the ones findVariable knows, in place of all it knew; returns the
// first variable that has the name of an earlier one, 0 when every name is another.
VarIndex indexVariableNames(const ProblemStore& store);
VarIndex newAuxVariable(ProblemStore& store);
// Makes file the data file (nothing for none), forgetting what was taken from the one before.
void useDataFile(ProblemStore& store, std::unique_ptr<std::istream> file);
// Makes text, which stays in place until the data file is read, the whole data file: read where
// it stands, with no stream and no copy.
void useDataText(ProblemStore& store, std::string_view text);
