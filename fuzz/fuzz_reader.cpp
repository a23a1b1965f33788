// The data-file reader on arbitrary bytes: readDataLine and readSqueezedLine against a plain model
// of the line rules, then readSentenceSections over the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_report.hpp"
#include "fuzz_checks.hpp"
#include "input/data_file_reader.hpp"
#include "store/problem_store.hpp"

namespace {

constexpr char kCtrlZ = 26;

struct ModelLine {
    std::string text;  // the first 255 characters, the comment removed
    bool runsOn;       // more than spaces after the 255th character, before the first "{"
};

// The lines of a data file: it ends at its first Ctrl-Z, a line ends at a carriage return (with a
// line feed right after it), only 255 characters of a line count, and a comment starts at "{".
std::vector<ModelLine> modelLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find(kCtrlZ));
    std::vector<ModelLine> lines;
    std::size_t position = 0;
    while (position < bytes.size()) {
        std::size_t end = bytes.find('\r', position);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view whole = bytes.substr(position, end - position);
        std::string kept(whole.substr(0, 255));
        bool runsOn = false;
        if (kept.find('{') == std::string::npos && whole.size() > 255) {
            std::size_t said = whole.find_first_not_of(' ', 255);
            runsOn = said != std::string_view::npos && whole[said] != '{';
        }
        lines.push_back({kept.substr(0, kept.find('{')), runsOn});
        position = end + 1;
        if (position < bytes.size() && bytes[position] == '\n') ++position;
    }
    return lines;
}

// What a premise or conclusion line must be for the sentence to be read as written: no "@", no
// name of more than four characters, no "()", no operator first on a side or right after "(" or
// another operator, and parentheses that pair up on each side of the first "<".
bool readableAsWritten(std::string_view line) {
    if (line.find('@') != std::string_view::npos) return false;
    if (line.find("()") != std::string_view::npos) return false;
    bool operandDue = true;
    bool sawSign = false;
    for (char c : line) {
        const bool isOperator = c == '*' || c == '+';
        if (isOperator && operandDue) return false;
        operandDue = isOperator || c == '(' || (c == '<' && !sawSign);
        sawSign = sawSign || c == '<';
    }
    std::size_t nameRun = 0;
    for (char c : line) {
        bool endsName = c == '(' || c == ')' || c == '*' || c == '+' || c == '<';
        nameRun = endsName ? 0 : nameRun + 1;
        if (nameRun > 4) return false;
    }
    std::size_t sign = line.find('<');
    for (std::string_view side :
         {line.substr(0, sign), sign == std::string_view::npos ? "" : line.substr(sign + 1)}) {
        int depth = 0;
        for (char c : side) {
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (depth < 0) return false;
        }
        if (depth != 0) return false;
    }
    return true;
}

// A line that went into the sentence: taken whole and readable as written.
void checkTakenLine(const std::vector<ModelLine>& lines, int lineNumber, std::string_view taken) {
    check(lineNumber >= 1 && static_cast<std::size_t>(lineNumber) <= lines.size());
    const ModelLine& line = lines[static_cast<std::size_t>(lineNumber - 1)];
    check(!line.runsOn);
    std::string squeezed = line.text;
    std::erase(squeezed, ' ');
    check(squeezed == taken);
    check(readableAsWritten(taken));
}

std::string withoutSpaces(std::string line) {
    std::erase(line, ' ');
    return line;
}

struct Session {
    std::istringstream consoleInput;
    std::ostringstream consoleOutput;
    ProblemStore store{consoleInput, consoleOutput};

    explicit Session(std::string_view bytes) {
        resetStore(store);
        allocateTables(store);
        useDataFile(store, std::make_unique<std::istringstream>(std::string(bytes)));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<ModelLine> expected = modelLines(bytes);

    for (bool squeezed : {false, true}) {
        Session session(bytes);
        std::size_t count = 0;
        Text line;
        while (!atEndOfData(session.store)) {
            check(count < expected.size());
            if (squeezed) {
                readSqueezedLine(session.store, line);
                check(line == withoutSpaces(expected[count].text));
            } else {
                readDataLine(session.store, line);
                check(line == expected[count].text);
            }
            check(session.store.dataLineRunsOn == expected[count].runsOn);
            ++count;
        }
        check(count == expected.size());
    }

    Session session(bytes);
    ProblemStore& store = session.store;
    SentenceLines taken;
    store.sentenceLines = &taken;
    char level = "NPA"[size % 3];
    if (level != 'N') {
        store.detailsOn = true;
        store.allDetails = level == 'A';
        store.detailsFile = std::make_unique<std::ostringstream>();
    }
    try {
        readSentenceSections(store);
    } catch (const FatalReport& report) {
        check(isDataFileMessage(report.message.view()));
        check(report.kind == FatalKind::DataError);
        // The 256th name is counted before it is refused; nothing reads the count after that.
        bool refusedName = report.message == "11: too many variables";
        check(store.varCount >= 0 && store.varCount <= kMaxVariables + (refusedName ? 1 : 0));
        check(store.premiseCount >= 0 && store.premiseCount <= kMaxPremises);
        return 0;
    }
    check(store.dataFile == nullptr);
    check(store.traceDepth == 0);
    check(store.varCount <= kMaxVariables && store.premiseCount <= kMaxPremises);
    check(store.conclusionLeft >= 1 && store.conclusionLeft <= store.varCount);
    check(store.conclusionRight >= 1 && store.conclusionRight <= store.varCount);
    check(session.consoleOutput.str().starts_with("Name of Horn sentence = \r\n"));
    // A verdict may follow only when every premise line and the conclusion line were read whole
    // and as written.
    check(taken.premises.size() == taken.premiseLineNumbers.size());
    for (std::size_t i = 0; i < taken.premises.size(); ++i) {
        checkTakenLine(expected, taken.premiseLineNumbers[i], taken.premises[i]);
    }
    checkTakenLine(expected, taken.conclusionLineNumber, taken.conclusion);
    return 0;
}
