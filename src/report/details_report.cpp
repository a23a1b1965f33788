/*
 * Turns the store's tables into the CR LF lines of the details file. The public writers build
 * their lines and pass them to writeDetailsLine, which sends them to store.detailsFile and tests
 * the stream afterwards. That pointer is dereferenced untested, so it must be set before a writer
 * is called. Names and numbers are read from the store at the moment of the call, and the tables
 * are left unchanged. writeVerdictCopy has to come last, because it closes a real file.
 */
#include "report/details_report.hpp"

#include <fstream>
#include <string>

#include "report/fixed_texts.hpp"
#include "run/fatal_report.hpp"

namespace {

constexpr std::string_view kTraceDots =
    "..................................................................";
// The length is the greatest depth the trace can show, so a miscounted literal stops the build.
static_assert(kTraceDots.size() == 66);

constexpr std::string_view kDetailsWriteFailed = "75: the details file cannot be written";

// A stream keeps its error state, so one test after several writes catches a failure in any of
// them.
void checkDetailsFile(std::ostream& file) {
    if (!file) reportDataError(kDetailsWriteFailed);
}

void writeDetailsLine(ProblemStore& store, std::string_view line) {
    std::ostream& file = *store.detailsFile;
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
    file.write("\r\n", 2);
    checkDetailsFile(file);
}

// Both ends are included: 1 and 6 write six lines.
void writeFixedTexts(ProblemStore& store, int first, int last) {
    for (int number = first; number <= last; ++number) writeDetailsLine(store, fixedText(number));
}

// Pads on the left and never cuts: 7 in 3 columns gives two spaces and "7", while a longer number
// is written whole and shifts what follows.
void appendRight(std::string& line, long value, std::size_t columns) {
    std::string digits = std::to_string(value);
    if (digits.size() < columns) line.append(columns - digits.size(), ' ');
    line += digits;
}

void appendNameRight(std::string& line, std::string_view name, std::size_t columns) {
    if (name.size() < columns) line.append(columns - name.size(), ' ');
    line += name;
}

void appendNameLeft(std::string& line, std::string_view name, std::size_t columns) {
    line += name;
    if (name.size() < columns) line.append(columns - name.size(), ' ');
}

// The members of a set in ascending number, separated by the side's operator.
Text sideText(ProblemStore& store, const VarSet& members, char separator) {
    Text text;
    bool first = true;
    for (int v = 1; v <= store.varCount; ++v) {
        if (!members.contains(static_cast<VarIndex>(v))) continue;
        // The separator goes before every member but the first, so an empty set gives an empty
        // text and no operator is left at the end.
        if (!first) text.append(separator);
        text.append(store.nameOf(v).view());
        first = false;
    }
    return text;
}

}  // namespace

void writeReportHeader(ProblemStore& store, std::string_view sentenceName) {
    std::string line = "Name = ";
    line += sentenceName;
    writeDetailsLine(store, line);
    writeDetailsLine(store, "");
    writeFixedTexts(store, 1, 6);
    writeDetailsLine(store, "");
}

void writeOriginalPremise(ProblemStore& store, std::string_view premiseLine) {
    std::string line = "# ";
    line += premiseLine;
    writeDetailsLine(store, line);
}

void writeTraceLine(ProblemStore& store, char marker, std::string_view premiseText) {
    // A negative depth must become 0 before the cast, or it would turn into a huge unsigned count.
    // At the other end substr stops at the 66 dots there are, so depth 70 shows 66.
    std::size_t dots = store.traceDepth <= 0 ? 0 : static_cast<std::size_t>(store.traceDepth);
    std::string line(1, marker);
    line += ' ';
    line += kTraceDots.substr(0, dots);
    line += premiseText;
    writeDetailsLine(store, line);
}

void writeConclusionBlock(ProblemStore& store, std::string_view conclusionLine) {
    writeDetailsLine(store, "");
    writeDetailsLine(store, "The conclusion is:");
    writeOriginalPremise(store, conclusionLine);
    writeDetailsLine(store, "The rest of derived premises come from the conclusion:");
}

void writeFurtherDetails(ProblemStore& store) {
    writeDetailsLine(store, "");
    writeDetailsLine(store, "");
    writeDetailsLine(store, "");
    writeDetailsLine(store, "           Further details of the computation");
    writeDetailsLine(store, "");
    writeDetailsLine(store, "Total number of variables=" + std::to_string(store.varCount));
    writeDetailsLine(store, "Number of reduced premises=" + std::to_string(store.premiseCount));
    writeDetailsLine(store, "");
    writeDetailsLine(store, "The reduced premises are (those indicated with R previously):");
    writeDetailsLine(store, "");
    for (int i = 1; i <= store.premiseCount; ++i) {
        // With the sets {a, b} and {c}, premise 7 becomes "  7: a*b<c".
        std::string line;
        appendRight(line, i, 3);
        line += ": ";
        line += sideText(store, store.meetSet(i), '*').view();
        line += '<';
        line += sideText(store, store.joinSet(i), '+').view();
        writeDetailsLine(store, line);
    }
}

void writeAssignment(ProblemStore& store) {
    writeDetailsLine(store, "");
    writeDetailsLine(store, "");
    writeDetailsLine(store, "The assignment of variables are:");
    std::string line;
    for (int x = 1; x <= store.varCount; ++x) {
        appendRight(line, x, 3);
        line += ':';
        // An entry takes 3 + 1 + 6 = 10 characters, as names have at most four, so a full row of
        // eight is 80 wide.
        appendNameLeft(line, store.nameOf(x).view(), 6);
        if (x % 8 == 0) {
            writeDetailsLine(store, line);
            line.clear();
        }
    }
    // Writes the row left unfinished: with 10 variables, the last two. When the count is a
    // multiple of 8 the line is empty here and a blank line comes out.
    writeDetailsLine(store, line);
    // nameOf subtracts 1 from the number, so both conclusion variables must already be set; 0
    // would index before the table.
    writeDetailsLine(store, "Conclusion left  side: " + std::string(store.nameOf(store.conclusionLeft).view()));
    writeDetailsLine(store, "Conclusion right side: " + std::string(store.nameOf(store.conclusionRight).view()));
}

void writeClosures(ProblemStore& store, bool lastStep) {
    writeDetailsLine(store, "");
    writeDetailsLine(store, "");
    writeDetailsLine(store, "The closures after " + std::to_string(store.stepCount) + " steps are:");
    if (lastStep) writeFixedTexts(store, 11, 16);
    if (store.stepCount == 0) writeNote(store);
    std::string line;
    for (int x = 1; x <= store.varCount; ++x) {
        line.clear();
        appendNameRight(line, store.nameOf(x).view(), 8);
        line += "  [";
        const VarSet& closure = store.closureOf(x);
        for (int y = 1; y <= store.varCount; ++y) {
            if (!closure.contains(static_cast<VarIndex>(y))) continue;
            // The space follows each name, the last one too: a closure of a and b prints as "[a b
            // ]".
            line += store.nameOf(y).view();
            line += ' ';
        }
        line += ']';
        writeDetailsLine(store, line);
    }
}

void writeNote(ProblemStore& store) {
    writeFixedTexts(store, 7, 10);
    writeDetailsLine(store, "");
}

void writeVerdictCopy(ProblemStore& store, bool holds) {
    writeDetailsLine(store, "");
    writeDetailsLine(store, "");
    std::string line = "The Horn sentence ";
    line += holds ? "holds" : "does not hold";
    line += " in all lattices";
    writeDetailsLine(store, line);
    std::ostream& file = *store.detailsFile;
    // Buffered bytes may fail only when they are pushed out, so the flush comes before the test.
    file.flush();
    checkDetailsFile(file);
    // Only a file stream has close; another kind of stream is flushed and stays open. Closing can
    // fail as well, hence the second test.
    if (auto* realFile = dynamic_cast<std::ofstream*>(&file)) {
        realFile->close();
        checkDetailsFile(*realFile);
    }
}
