/*
 * Writes the details report of one sentence to store.detailsFile, from the header through premises
 * and closures to the verdict. Ordinary lines go straight to the stream piece by piece, and the
 * stream is checked after each line. Closure blocks are collected in the buffer of a ClosureLines
 * and reach the stream in large writes, so that buffer must be flushed before anything else is
 * written directly, or the text would come out in the wrong order. writeVerdictCopy has to come
 * last, because it closes a file stream.
 */
#include "details/details_file.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <initializer_list>

#include "base/fatal_report.hpp"
#include "details/fixed_texts.hpp"

namespace {

constexpr std::string_view kTraceDots =
    "..................................................................";
static_assert(kTraceDots.size() == 66);
// A closure line never exceeds one full buffer, so appending it triggers at most one write.
static_assert(kClosureBlockBuffer >= kClosureLineSlot);

constexpr std::string_view kDetailsWriteFailed = "75: the details file cannot be written";
constexpr std::string_view kLineEnd = "\r\n";

// A stream keeps its failure state until it is cleared, so one check after several writes catches
// a failure in any of them.
void checkDetailsFile(std::ostream& file) {
    if (!file) reportDataError(kDetailsWriteFailed);
}

void writeBytes(std::ostream& file, std::string_view bytes) {
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One line made of pieces, written as they stand: no line is assembled in a string of its own.
void writeDetailsLine(ProblemStore& store, std::initializer_list<std::string_view> pieces) {
    std::ostream& file = *store.detailsFile;
    for (std::string_view piece : pieces) writeBytes(file, piece);
    writeBytes(file, kLineEnd);
    checkDetailsFile(file);
}

void writeDetailsLine(ProblemStore& store, std::string_view line) {
    // The braces select the overload for pieces, which adds the line end and checks the stream.
    writeDetailsLine(store, {line});
}

void writeFixedTexts(ProblemStore& store, int first, int last) {
    for (int number = first; number <= last; ++number) writeDetailsLine(store, fixedText(number));
}

// A number in decimal, right-aligned in at least the given columns, held in place.
struct Number {
    // Number(7, 3) gives two spaces and "7"; Number(1234, 3) keeps all four digits, since the
    // width is only a minimum. A 64-bit long needs at most 20 characters with its sign, so the
    // conversion always fits in digits. The columns must not exceed the size of chars.
    Number(long value, std::size_t columns = 0) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        std::size_t count = static_cast<std::size_t>(end - digits);
        std::size_t pad = count < columns ? columns - count : 0;
        std::memset(chars, ' ', pad);
        std::memcpy(chars + pad, digits, count);
        length = pad + count;
    }
    // The view points into this object and is valid only as long as the Number lives.
    std::string_view view() const { return {chars, length}; }

    char chars[32];
    std::size_t length;
};

constexpr std::string_view kSpaces = "        ";

std::string_view padding(std::size_t width, std::size_t columns) {
    // The comparison comes first because the sizes are unsigned and a wide name would make the
    // difference wrap. substr also cuts the result to the length of kSpaces.
    return kSpaces.substr(0, width < columns ? columns - width : 0);
}

// The members of a set in ascending number, separated by the side's operator.
Text sideText(ProblemStore& store, const VarSet& members, char separator) {
    // An empty set gives an empty text; members named a and b with '*' give "a*b".
    Text text;
    bool first = true;
    for (int v = 1; v <= store.varCount; ++v) {
        if (!members.contains(static_cast<VarIndex>(v))) continue;
        if (!first) text.append(separator);
        text.append(store.nameOf(v).view());
        first = false;
    }
    return text;
}

// Builds the closure line of x into out, which holds kClosureLineSlot characters; its length.
std::size_t buildClosureLine(ProblemStore& store, int x, char* out) {
    // put checks no bounds: the slot size in the header is what keeps the line inside out. For x
    // with the closure {x, ab} the line takes 8 + 3 + 2 + 3 + 1 + 2 = 19 characters, line end
    // included.
    char* at = out;
    auto put = [&at](std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    };
    std::string_view name = store.nameOf(x).view();
    put(padding(name.size(), 8));
    put(name);
    put("  [");
    const VarSet& closure = store.closureOf(x);
    forEachMember(closure, static_cast<int>(closure.words.size()), [&](int y) {
        // The loop runs over all the words of the set, not just those in use, so numbers that
        // belong to no variable are dropped before a name is looked up.
        if (y < 1 || y > store.varCount) return;
        put(store.nameOf(y).view());
        put(" ");
    });
    put("]");
    put(kLineEnd);
    return static_cast<std::size_t>(at - out);
}

void flushBlock(ProblemStore& store, ClosureLines& lines) {
    std::ostream& file = *store.detailsFile;
    writeBytes(file, {lines.blockText.get(), lines.blockLength});
    lines.blockLength = 0;
    // Only the first write can be shorter. The full buffer is 64 pages of 4096 bytes, so once a
    // write has ended on a page boundary the later full ones do too.
    lines.writeAt = kClosureBlockBuffer;
    checkDetailsFile(file);
}

// A file takes a write fastest when it covers whole pages, so the first write only fills the page
// in which the closure blocks begin; every later one is of the full buffer.
constexpr std::size_t kFilePage = 4096;

void startBlocks(ProblemStore& store, ClosureLines& lines) {
    lines.writeAt = kClosureBlockBuffer;
    std::streamoff at = store.detailsFile->tellp();
    // If the file stands at 5000, it is 904 bytes into a page, so the first write takes 262144 -
    // 904 = 261240 bytes and ends at 266240, which is 65 pages. A failed tellp gives -1 and leaves
    // the full length. The result stays above 0, the value that means no block was started.
    if (at > 0) lines.writeAt -= static_cast<std::size_t>(at) % kFilePage;
}

void appendToBlock(ProblemStore& store, ClosureLines& lines, std::string_view bytes) {
    while (!bytes.empty()) {
        // blockLength is below writeAt on entry and after every flush, so at least one byte is
        // taken in each round and the loop ends. Bytes that do not fit are split across two
        // writes.
        std::size_t taken = std::min(bytes.size(), lines.writeAt - lines.blockLength);
        std::memcpy(lines.blockText.get() + lines.blockLength, bytes.data(), taken);
        lines.blockLength += taken;
        bytes.remove_prefix(taken);
        if (lines.blockLength == lines.writeAt) flushBlock(store, lines);
    }
}

void appendLineToBlock(ProblemStore& store, ClosureLines& lines, std::string_view line) {
    appendToBlock(store, lines, line);
    appendToBlock(store, lines, kLineEnd);
}

}  // namespace

void writeReportHeader(ProblemStore& store, std::string_view sentenceName) {
    writeDetailsLine(store, {"Name = ", sentenceName});
    writeDetailsLine(store, "");
    writeFixedTexts(store, 1, 6);
    writeDetailsLine(store, "");
}

void writeOriginalPremise(ProblemStore& store, std::string_view premiseLine) {
    writeDetailsLine(store, {"# ", premiseLine});
}

void writeTraceLine(ProblemStore& store, char marker, std::string_view premiseText) {
    // A depth of zero or less shows no dots, and substr stops at the 66 dots there are, so a
    // deeper recursion still prints 66.
    std::size_t dots = store.traceDepth <= 0 ? 0 : static_cast<std::size_t>(store.traceDepth);
    const char start[2] = {marker, ' '};
    writeDetailsLine(store, {std::string_view(start, 2), kTraceDots.substr(0, dots), premiseText});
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
    // The temporary Number lives until the whole call has ended, so its view is good inside it; a
    // view stored in a variable first would dangle.
    writeDetailsLine(store, {"Total number of variables=", Number(store.varCount).view()});
    writeDetailsLine(store, {"Number of reduced premises=", Number(store.premiseCount).view()});
    writeDetailsLine(store, "");
    writeDetailsLine(store, "The reduced premises are (those indicated with R previously):");
    writeDetailsLine(store, "");
    for (int i = 1; i <= store.premiseCount; ++i) {
        Text meetText = sideText(store, store.meetSet(i), '*');
        Text joinText = sideText(store, store.joinSet(i), '+');
        // With names a, b and c, a first premise of meet side {a, b} and join side {c} reads "  1:
        // a*b<c".
        writeDetailsLine(store, {Number(i, 3).view(), ": ", meetText.view(), "<", joinText.view()});
    }
}

void writeAssignment(ProblemStore& store) {
    writeDetailsLine(store, "");
    writeDetailsLine(store, "");
    writeDetailsLine(store, "The assignment of variables are:");
    std::ostream& file = *store.detailsFile;
    for (int x = 1; x <= store.varCount; ++x) {
        std::string_view name = store.nameOf(x).view();
        // These writes are not checked one by one; the next writeDetailsLine finds any failure
        // they left in the stream.
        writeBytes(file, Number(x, 3).view());
        writeBytes(file, ":");
        writeBytes(file, name);
        writeBytes(file, padding(name.size(), 6));
        // Eight variables share a row. With 10 variables the line end after the loop closes the
        // row of two; with 16 the second row is already closed, and that line end leaves a blank
        // line.
        if (x % 8 == 0) writeDetailsLine(store, "");
    }
    writeDetailsLine(store, "");
    writeDetailsLine(store, {"Conclusion left  side: ", store.nameOf(store.conclusionLeft).view()});
    writeDetailsLine(store,
                     {"Conclusion right side: ", store.nameOf(store.conclusionRight).view()});
}

void writeClosures(ProblemStore& store, bool lastStep) {
    ClosureLines lines;
    writeClosures(store, lastStep, lines);
    // Without lastStep the text is still in the buffer, which is about to be destroyed with lines;
    // with lastStep it has been written already and blockLength is 0.
    if (lines.blockLength > 0) flushBlock(store, lines);
}

// Neither array is initialised, so only the stretches counted by lineLength and blockLength may be
// read. Slot 0 stays unused, as variables count from 1.
ClosureLines::ClosureLines()
    : lineText(new char[(kMaxVariables + 1) * kClosureLineSlot]),
      blockText(new char[kClosureBlockBuffer]) {}

void writeClosures(ProblemStore& store, bool lastStep, ClosureLines& lines) {
    // The position is taken from the file here, so everything written directly before the first
    // block must already have gone to the stream.
    if (lines.writeAt == 0) startBlocks(store, lines);
    appendToBlock(store, lines, kLineEnd);
    appendToBlock(store, lines, kLineEnd);
    appendToBlock(store, lines, "The closures after ");
    appendToBlock(store, lines, Number(store.stepCount).view());
    appendLineToBlock(store, lines, " steps are:");
    if (lastStep) {
        for (int number = 11; number <= 16; ++number) {
            appendLineToBlock(store, lines, fixedText(number));
        }
    }
    if (store.stepCount == 0) {
        for (int number = 7; number <= 10; ++number)
            appendLineToBlock(store, lines, fixedText(number));
        appendToBlock(store, lines, kLineEnd);
    }
    for (int x = 1; x <= store.varCount; ++x) {
        char* slot = lines.lineText.get() + static_cast<std::size_t>(x) * kClosureLineSlot;
        const VarSet& closure = store.closureOf(x);
        // lineBuilt is tested first because shownClosure says nothing about a slot that was never
        // filled.
        if (!lines.lineBuilt[x] || !(lines.shownClosure[x] == closure)) {
            lines.lineLength[x] = static_cast<std::uint16_t>(buildClosureLine(store, x, slot));
            lines.shownClosure[x] = closure;
            lines.lineBuilt[x] = true;
        }
        // The stored length includes the line end, so none is added here.
        appendToBlock(store, lines, {slot, lines.lineLength[x]});
    }
    if (lastStep) flushBlock(store, lines);
}

void writeVerdictCopy(ProblemStore& store, bool holds) {
    writeDetailsLine(store, "");
    writeDetailsLine(store, "");
    writeDetailsLine(store,
                     {"The Horn sentence ", holds ? "holds" : "does not hold", " in all lattices"});
    std::ostream& file = *store.detailsFile;
    // Buffered bytes may fail only when they are passed on, so the stream is checked after the
    // flush and again after the close. A stream that is not an ofstream is just flushed.
    file.flush();
    checkDetailsFile(file);
    if (auto* realFile = dynamic_cast<std::ofstream*>(&file)) {
        realFile->close();
        checkDetailsFile(*realFile);
    }
}
