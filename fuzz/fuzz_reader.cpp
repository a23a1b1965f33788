// The data-file reader on arbitrary bytes: readDataLine and readSqueezedLine against a plain model
// of the line rules, then readSentenceSections over the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.hpp"
#include "input/sentence_reader.hpp"
#include "run/fatal_report.hpp"
#include "store/problem_store.hpp"

namespace {

constexpr char kCtrlZ = 26;

// The lines of a data file: it ends at its first Ctrl-Z, a line ends at a carriage return (with a
// line feed right after it), only 255 characters of a line count, and a comment starts at "{".
std::vector<std::string> modelLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find(kCtrlZ));
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (position < bytes.size()) {
        std::size_t end = bytes.find('\r', position);
        if (end == std::string_view::npos) end = bytes.size();
        std::string line(bytes.substr(position, end - position).substr(0, 255));
        line = line.substr(0, line.find('{'));
        lines.push_back(line);
        position = end + 1;
        if (position < bytes.size() && bytes[position] == '\n') ++position;
    }
    return lines;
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

// The reports of the reader itself; any premise or conclusion side may also end with one of the
// reduction's.
constexpr std::string_view kReaderMessages[] = {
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
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = modelLines(bytes);

    for (bool squeezed : {false, true}) {
        Session session(bytes);
        std::size_t count = 0;
        Text line;
        while (!atEndOfData(session.store)) {
            check(count < expected.size());
            if (squeezed) {
                readSqueezedLine(session.store, line);
                check(line == withoutSpaces(expected[count]));
            } else {
                readDataLine(session.store, line);
                check(line == expected[count]);
            }
            ++count;
        }
        check(count == expected.size());
    }

    Session session(bytes);
    ProblemStore& store = session.store;
    char level = "NPA"[size % 3];
    if (level != 'N') {
        store.detailsOn = true;
        store.allDetails = level == 'A';
        store.detailsFile = std::make_unique<std::ostringstream>();
    }
    try {
        readSentenceSections(store);
    } catch (const FatalReport& report) {
        check(isOneOf(report.message.view(), kReaderMessages) ||
              isOneOf(report.message.view(), kReductionMessages));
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
    return 0;
}
