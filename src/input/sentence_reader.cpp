/*
 * Reads one Horn sentence section by section from the store's data file and fills the problem
 * store with its name, variables, premises and conclusion. Text is taken line by line through the
 * file's stream buffer, and one shared line buffer carries the last line read, often a keyword
 * line, from one section to the next. Premises go to reducePremise as they are read, so the
 * variables must be known first. The conclusion is reduced to two variable indices, which may add
 * premises of its own. Missing sections and malformed lines end in reportDataError.
 */
#include "input/sentence_reader.hpp"

#include <ios>
#include <string>

#include "reduction/premise_reduction.hpp"
#include "report/details_report.hpp"
#include "run/fatal_report.hpp"
#include "run/file_dialogue.hpp"

namespace {

constexpr int kEndOfFile = std::char_traits<char>::eof();
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kCtrlZ = 26;

constexpr std::string_view kReadFailed = "74: the data file cannot be read";

// A failed read of the data file surfaces as an exception of the stream buffer.
int peekData(ProblemStore& store) {
    try {
        return store.dataFile->rdbuf()->sgetc();
    } catch (const std::ios_base::failure&) {
        reportDataError(kReadFailed);
    }
}

// Space and comma pass because they separate the names. The upper-case copy serves the test alone;
// the line keeps its spelling.
bool isVariableCharacter(char c) {
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return upper == ' ' || upper == ',' || (upper >= '0' && upper <= '9') ||
           (upper >= 'A' && upper <= 'Z');
}

void deleteLeadingSeparators(Text& line) {
    std::size_t count = 0;
    while (count < line.size() && (line.chars[count] == ' ' || line.chars[count] == ',')) ++count;
    line.eraseFront(count);
}

// Stores names from index 1 up, any number to a line. For "a, b" the first separator is at k = 1:
// "a" is stored, two characters go, and the space left before "b" is deleted. If the data ends
// before "\premises" the loop just stops, and the caller then reports the missing "\conclusion".
void readVariables(ProblemStore& store, Text& line) {
    line.clear();
    store.varCount = 0;
    for (;;) {
        if (atEndOfData(store) || line.contains("\\premises")) break;
        readDataLine(store, line);
        // Must come before the character check, which would reject the backslash of the keyword.
        if (line.contains("\\premises")) break;
        for (char c : line.view()) {
            if (!isVariableCharacter(c)) reportDataError("53: invalid character at variables");
        }
        deleteLeadingSeparators(line);
        while (!line.empty()) {
            std::size_t k = line.view().find_first_of(" ,");
            if (k == std::string_view::npos) k = line.size();
            ++store.varCount;
            // Tested before nameOf is called, so that no name is stored past the last permitted
            // index.
            if (store.varCount > kMaxVariables) reportDataError("11: too many variables");
            if (k > kMaxNameLength) reportDataError("61: variable-name too long");
            store.nameOf(store.varCount).assign(line.view().substr(0, k));
            line.eraseFront(k + 1);
            deleteLeadingSeparators(line);
        }
    }
    for (int i = 1; i < store.varCount; ++i) {
        for (int j = i + 1; j <= store.varCount; ++j) {
            if (store.nameOf(i).view() == store.nameOf(j).view()) {
                reportDataError("12: two variables coincide");
            }
        }
    }
}

// A conclusion side that is exactly a variable's name is used as it is; any other side becomes a
// new auxiliary variable n tied to it by n < side and side < n.
VarIndex conclusionVariable(ProblemStore& store, const Text& side) {
    // readVariables accepts no longer name, so a longer side cannot be a declared variable and
    // needs no lookup.
    if (side.size() <= kMaxNameLength) {
        VarIndex v = findVariable(store, side);
        if (v > 0) return v;
    }
    VarIndex aux = newAuxVariable(store);
    const VarName& name = store.nameOf(aux);
    // Cutting the premise to 255 characters could change what the sentence says.
    if (name.size() + 1 + side.size() > kMaxTextLength) {
        reportDataError("73: conclusion side too long");
    }
    Text premise(name);
    premise.append('<');
    premise.append(side);
    reducePremise(store, premise);
    premise.assign(side);
    premise.append('<');
    premise.append(name);
    reducePremise(store, premise);
    return aux;
}

}  // namespace

// Only peeks, so it can be asked repeatedly without losing a character. A Ctrl-Z counts as the end
// even when bytes follow it.
bool atEndOfData(ProblemStore& store) {
    int c = peekData(store);
    return c == kEndOfFile || c == kCtrlZ;
}

// A line ends at a CR, with or without a LF after it; a LF alone is kept as an ordinary character.
// At the end of the data the result is an empty line, not an error, so callers test atEndOfData
// themselves.
void readDataLine(ProblemStore& store, Text& line) {
    line.clear();
    // The stream buffer is used directly, one character at a time: nothing but the line is ever
    // held, and its inline fast path keeps long lines cheap to pass over.
    std::streambuf& data = *store.dataFile->rdbuf();
    try {
        for (;;) {
            int c = data.sgetc();
            // The ending character is left in the buffer: the second loop consumes a CR, while a
            // Ctrl-Z stays there for atEndOfData to see.
            if (c == kEndOfFile || c == kCtrlZ || c == kCarriageReturn) break;
            if (line.size() == kMaxTextLength) break;
            line.append(static_cast<char>(c));
            data.sbumpc();
        }
        // Only 255 characters of a line are ever kept: the rest is passed over, whatever its
        // length.
        for (;;) {
            int c = data.sgetc();
            if (c == kEndOfFile || c == kCtrlZ) break;
            data.sbumpc();
            if (c == kCarriageReturn) {
                if (data.sgetc() == kLineFeed) data.sbumpc();
                break;
            }
        }
    } catch (const std::ios_base::failure&) {
        reportDataError(kReadFailed);
    }
    // A comment runs from "{" to the end of its line, whatever follows a closing brace: "a<b {x}
    // c" becomes "a<b ".
    std::size_t comment = line.view().find('{');
    if (comment != std::string_view::npos) line.eraseBack(line.size() - comment);
}

// Closes the gaps in place; kept never passes i, so no unread character is overwritten. "a < b"
// keeps 3 of its 5 characters, and the last 2 are cut off.
void readSqueezedLine(ProblemStore& store, Text& line) {
    readDataLine(store, line);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.chars[i] != ' ') line.chars[kept++] = line.chars[i];
    }
    line.eraseBack(line.size() - kept);
}

void readSentenceFile(ProblemStore& store) {
    store.premiseCount = 0;
    allocateTables(store);
    askFiles(store);
    readSentenceSections(store);
}

// Needs store.dataFile open on entry and releases it before returning.
void readSentenceSections(ProblemStore& store) {
    Text line;
    store.traceDepth = 0;

    while (!atEndOfData(store) && !line.contains("\\name")) readDataLine(store, line);
    if (atEndOfData(store)) reportDataError("9: \"\\name\" is missing form file");

    // The name goes into its own text, so line still holds the "\name" line, and a "\variables" on
    // that same line is found at once.
    readDataLine(store, store.sentenceName);
    store.console.writeLine("Name of Horn sentence = ");
    store.console.writeLine(store.sentenceName);
    if (store.detailsOn) writeReportHeader(store, store.sentenceName);

    while (!atEndOfData(store) && !line.contains("\\variables")) readSqueezedLine(store, line);
    if (atEndOfData(store)) reportDataError("10: \"\\variables\" is missing form file");

    readVariables(store, line);

    // Drops the "\premises" line; a "\conclusion" on it would otherwise end the premises before
    // any was read.
    line.clear();
    for (;;) {
        if (atEndOfData(store) || line.contains("\\conclusion")) break;
        readSqueezedLine(store, line);
        if (line.contains("\\conclusion")) break;
        if (store.detailsOn) writeOriginalPremise(store, line);
        reducePremise(store, line);
    }
    if (atEndOfData(store)) reportDataError("15: \"\\conclusion\" is missing");

    readSqueezedLine(store, line);
    if (store.detailsOn) writeConclusionBlock(store, line);
    // Only the first "<" splits: "a<b<c" gives "a" and "b<c". Without one, the left side is empty
    // and the whole line is the right side.
    std::size_t sign = line.view().find('<');
    if (sign == std::string_view::npos) {
        store.conclusionLeftText.clear();
        store.conclusionRightText.assign(line);
    } else {
        store.conclusionLeftText.assign(line.view().substr(0, sign));
        store.conclusionRightText.assign(line.view().substr(sign + 1));
    }
    store.conclusionLeft = conclusionVariable(store, store.conclusionLeftText);
    store.conclusionRight = conclusionVariable(store, store.conclusionRightText);
    if (store.allDetails) writeFurtherDetails(store);

    if (atEndOfData(store)) reportDataError("16: \"\\end\" is missing");
    readDataLine(store, line);
    // The keyword must be on the line straight after the conclusion; a blank line between them is
    // not skipped. It may be the last line of the data, since the end is not tested again.
    if (!line.contains("\\end")) reportDataError("17: \"\\end\" is expected here");
    store.dataFile.reset();
    if (store.allDetails) writeAssignment(store);
}
