#include "input/data_file_reader.hpp"

#include <algorithm>
#include <cstring>
#include <ios>
#include <memory>
#include <string>

#include "base/fatal_report.hpp"
#include "base/line_ends.hpp"
#include "details/details_file.hpp"
#include "reduction/premise_reduction.hpp"
#include "reduction/term_scanning.hpp"
#include "reduction/tree_reduction.hpp"

namespace {

constexpr int kEndOfFile = std::char_traits<char>::eof();

constexpr std::string_view kReadFailed = "74: the data file cannot be read";

// Makes the next byte of the data file visible in the window; false at the physical end. The
// window takes only what the stream buffer already holds, so a read fails where it would fail
// byte by byte. A failed read surfaces as an exception of the stream buffer.
bool fillWindow(ProblemStore& store) {
    DataWindow& window = store.dataWindow;
    if (window.source != store.dataFile.get()) {
        // A stream set directly, not through useDataFile: its lines are counted on.
        std::int32_t linesRead = store.dataLineNumber;
        useDataFile(store, std::move(store.dataFile));
        store.dataLineNumber = linesRead;
    }
    if (window.at < window.end) return true;
    if (window.wholeText != nullptr) return false;
    std::streambuf& data = *store.dataFile->rdbuf();
    try {
        std::streamsize ready = data.in_avail();
        if (ready <= 0) {
            if (data.sgetc() == kEndOfFile) return false;
            ready = std::max<std::streamsize>(data.in_avail(), 1);
        }
        ready = std::min<std::streamsize>(ready, DataWindow::kCapacity);
        std::streamsize taken = data.sgetn(window.bytes.data(), ready);
        window.at = 0;
        window.end = taken > 0 ? static_cast<std::size_t>(taken) : 0;
    } catch (const std::ios_base::failure&) {
        reportDataError(kReadFailed);
    }
    return window.end > 0;
}

// How many of the count bytes at from come before the first byte c (count when there is none).
std::size_t spanBefore(const char* from, std::size_t count, int c) {
    const void* found = std::memchr(from, c, count);
    return found == nullptr ? count
                            : static_cast<std::size_t>(static_cast<const char*>(found) - from);
}

int peekData(ProblemStore& store) {
    if (!fillWindow(store)) return kEndOfFile;
    return static_cast<unsigned char>(store.dataWindow.data()[store.dataWindow.at]);
}

bool isVariableCharacter(char c) {
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return upper == ' ' || upper == ',' || (upper >= '0' && upper <= '9') ||
           (upper >= 'A' && upper <= 'Z');
}

bool isNameSeparator(char c) { return c == ' ' || c == ','; }

std::string_view withoutLeadingSeparators(std::string_view names) {
    std::size_t count = 0;
    while (count < names.size() && isNameSeparator(names[count])) ++count;
    return names.substr(count);
}

// A line whose kept 255 characters would not say all that the line says is refused, not cut.
void refuseLineThatRunsOn(const ProblemStore& store) {
    if (store.dataLineRunsOn) reportDataError("80: line longer than 255 characters");
}

// A premise or conclusion line is taken only when it can be read as it is written. Where the
// reduction may work on nodes, the line is read into tree, which checks it on the way: true when
// it was read so. Any other line is checked on its own, and reduced as a text.
bool checkLineOfTerms(ProblemStore& store, const Text& line, TermTree& tree) {
    refuseLineThatRunsOn(store);
    if (store.reduceWhileReading && reducesOnNodes(store) && readTermTree(store, line, tree)) {
        return true;
    }
    checkTermLine(line);
    return false;
}

void readVariables(ProblemStore& store, Text& line) {
    line.clear();
    store.varCount = 0;
    for (;;) {
        if (atEndOfData(store) || line.contains("\\premises")) break;
        readDataLine(store, line);
        if (line.contains("\\premises")) break;
        refuseLineThatRunsOn(store);
        for (char c : line.view()) {
            if (!isVariableCharacter(c)) reportDataError("53: invalid character at variables");
        }
        // The names are taken from the front of what is left of the line.
        std::string_view rest = withoutLeadingSeparators(line);
        while (!rest.empty()) {
            std::size_t k = 0;
            while (k < rest.size() && !isNameSeparator(rest[k])) ++k;
            ++store.varCount;
            if (store.varCount > kMaxVariables) reportDataError("11: too many variables");
            if (k > kMaxNameLength) reportDataError("61: variable-name too long");
            store.nameOf(store.varCount).assign(rest.substr(0, k));
            if (store.sentenceLines != nullptr) {
                store.sentenceLines->variables.emplace_back(rest.substr(0, k));
            }
            rest = withoutLeadingSeparators(rest.substr(std::min(k + 1, rest.size())));
        }
        line.clear();
    }
    store.userVarCount = store.varCount;
    if (indexVariableNames(store) != 0) reportDataError("12: two variables coincide");
}

// A conclusion side that is exactly a variable's name is used as it is; any other side becomes a
// new auxiliary variable n tied to it by n < side and side < n. The line read into tree, if it was,
// is reduced on its nodes unless that would pass a limit.
VarIndex conclusionVariable(ProblemStore& store, const Text& side, const TermTree* tree,
                            bool leftSide) {
    VarIndex variable = 0;
    if (tree != nullptr && conclusionVariableOfTree(store, *tree, leftSide, variable)) {
        return variable;
    }
    if (side.size() <= kMaxNameLength) {
        VarIndex v = findVariable(store, side);
        if (v > 0) return v;
    }
    VarIndex aux = newAuxVariable(store);
    store.auxTermOf(aux).assign(side);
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

bool atEndOfData(ProblemStore& store) {
    int c = peekData(store);
    return c == kEndOfFile || c == kCtrlZ;
}

void readDataLine(ProblemStore& store, Text& line) {
    line.clear();
    ++store.dataLineNumber;
    DataWindow& window = store.dataWindow;
    // The line up to its end, the file's end or its 255th character.
    while (line.size() < kMaxTextLength && fillWindow(store)) {
        const char* from = window.data() + window.at;
        std::size_t count = std::min(window.end - window.at, kMaxTextLength - line.size());
        std::size_t k = spanBefore(from, count, kCarriageReturn);
        k = spanBefore(from, k, kCtrlZ);
        line.append(std::string_view(from, k));
        window.at += k;
        if (k < count) break;
    }
    // Only 255 characters of a line are ever kept: the rest is passed over, whatever its length.
    // Whether it held more than spaces before a comment is decided on the way, so that a line
    // that says more than is kept of it can be refused.
    store.dataLineRunsOn = false;
    bool restDecided = line.size() < kMaxTextLength || line.contains("{");
    // The common case, the line's end right after what is kept, needs no search.
    bool ended = false;
    if (fillWindow(store) && window.data()[window.at] == kCarriageReturn) {
        ++window.at;
        if (peekData(store) == kLineFeed) ++window.at;
        ended = true;
    }
    while (!ended && fillWindow(store)) {
        const char* from = window.data() + window.at;
        std::size_t count = window.end - window.at;
        std::size_t span = spanBefore(from, count, kCarriageReturn);
        std::size_t beforeFileEnd = spanBefore(from, span, kCtrlZ);
        if (!restDecided) {
            const char* said =
                std::find_if(from, from + beforeFileEnd, [](char c) { return c != ' '; });
            if (said != from + beforeFileEnd) {
                store.dataLineRunsOn = *said != '{';
                restDecided = true;
            }
        }
        if (beforeFileEnd < span) {
            window.at += beforeFileEnd;
            break;
        }
        window.at += span;
        if (span < count) {
            ++window.at;
            if (peekData(store) == kLineFeed) ++window.at;
            break;
        }
    }
    line.eraseBack(line.size() - withoutComment(line).size());
}

void readSqueezedLine(ProblemStore& store, Text& line) {
    readDataLine(store, line);
    // Most lines of terms hold no space: the characters move only from the first one on.
    std::size_t kept = spanBefore(line.chars.data(), line.size(), ' ');
    for (std::size_t i = kept; i < line.size(); ++i) {
        if (line.chars[i] != ' ') line.chars[kept++] = line.chars[i];
    }
    line.eraseBack(line.size() - kept);
}

void readSentenceSections(ProblemStore& store) {
    Text line;
    TermTree tree;  // the line of terms under way, when it was read into nodes
    store.traceDepth = 0;

    while (!atEndOfData(store) && !line.contains("\\name")) readDataLine(store, line);
    if (atEndOfData(store)) reportDataError("9: \"\\name\" is missing form file");

    readDataLine(store, store.sentenceName);
    if (store.sentenceLines != nullptr) store.sentenceLines->name = store.sentenceName.view();
    store.console.writeLine("Name of Horn sentence = ");
    store.console.writeLine(store.sentenceName);
    if (store.detailsOn) writeReportHeader(store, store.sentenceName);

    while (!atEndOfData(store) && !line.contains("\\variables")) readSqueezedLine(store, line);
    if (atEndOfData(store)) reportDataError("10: \"\\variables\" is missing form file");

    readVariables(store, line);

    line.clear();
    for (;;) {
        if (atEndOfData(store) || line.contains("\\conclusion")) break;
        readSqueezedLine(store, line);
        if (line.contains("\\conclusion")) break;
        const bool onNodes = checkLineOfTerms(store, line, tree);
        if (store.sentenceLines != nullptr) {
            store.sentenceLines->premises.emplace_back(line.view());
            store.sentenceLines->premiseLineNumbers.push_back(store.dataLineNumber);
        }
        if (!store.reduceWhileReading) continue;
        if (store.detailsOn) writeOriginalPremise(store, line);
        if (!onNodes || !reduceTermTree(store, tree)) reducePremise(store, line);
    }
    if (atEndOfData(store)) reportDataError("15: \"\\conclusion\" is missing");

    readSqueezedLine(store, line);
    const bool conclusionOnNodes = checkLineOfTerms(store, line, tree);
    if (store.sentenceLines != nullptr) {
        store.sentenceLines->conclusion = line.view();
        store.sentenceLines->conclusionLineNumber = store.dataLineNumber;
    }
    if (store.detailsOn) writeConclusionBlock(store, line);
    std::size_t sign = line.view().find('<');
    if (sign == std::string_view::npos) {
        store.conclusionLeftText.clear();
        store.conclusionRightText.assign(line);
    } else {
        store.conclusionLeftText.assign(line.view().substr(0, sign));
        store.conclusionRightText.assign(line.view().substr(sign + 1));
    }
    if (store.reduceWhileReading) {
        const TermTree* read = conclusionOnNodes ? &tree : nullptr;
        store.conclusionLeft = conclusionVariable(store, store.conclusionLeftText, read, true);
        store.conclusionRight = conclusionVariable(store, store.conclusionRightText, read, false);
        if (store.allDetails) writeFurtherDetails(store);
    }

    if (atEndOfData(store)) reportDataError("16: \"\\end\" is missing");
    readDataLine(store, line);
    if (!line.contains("\\end")) reportDataError("17: \"\\end\" is expected here");
    useDataFile(store, nullptr);
    if (store.allDetails && store.reduceWhileReading) writeAssignment(store);
}

void readSentenceOf(ProblemStore& store, std::string_view text) {
    useDataText(store, text);
    readSentenceSections(store);
}

bool readSentenceText(std::string_view text, SentenceLines& lines, SentenceReadFault& fault) {
    auto store = std::make_unique<ProblemStore>();
    resetStore(*store);
    allocateTables(*store);
    store->sentenceLines = &lines;
    store->reduceWhileReading = false;
    try {
        readSentenceOf(*store, text);
    } catch (const FatalReport& report) {
        fault.message = report.message.view();
        fault.dataLine = store->dataLineNumber;
        return false;
    }
    return true;
}
