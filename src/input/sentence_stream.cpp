#include "input/sentence_stream.hpp"

#include <algorithm>
#include <string_view>

#include "base/bounded_text.hpp"
#include "base/line_ends.hpp"
#include "input/keyword_spelling.hpp"

namespace {

constexpr int kEndOfFile = std::char_traits<char>::eof();
constexpr std::size_t kKeptLength = kMaxTextLength;
constexpr std::size_t kChunkLength = 1 << 16;

// Where the reader stands in the sections of the sentence being cut out.
enum class SentencePhase {
    NameLine,
    SeekingVariables,
    Variables,
    Premises,
    ConclusionLine,
    EndLine
};

// Takes what the stream buffer already holds, or waits for at least one byte: a stream fed by a
// pipe yields its sentences as they arrive. False at the physical end.
bool takeBytes(SentenceStream& stream) {
    std::streambuf* source = stream.input == nullptr ? nullptr : stream.input->rdbuf();
    if (source == nullptr) return false;
    std::streamsize ready = source->in_avail();
    if (ready <= 0) {
        if (source->sgetc() == kEndOfFile) return false;
        ready = std::max<std::streamsize>(source->in_avail(), 1);
    }
    if (stream.bytes.size() < kChunkLength) stream.bytes.resize(kChunkLength);
    ready = std::min<std::streamsize>(ready, static_cast<std::streamsize>(kChunkLength));
    std::streamsize taken = source->sgetn(stream.bytes.data(), ready);
    stream.at = 0;
    stream.end = taken > 0 ? static_cast<std::size_t>(taken) : 0;
    return stream.end > 0;
}

bool endsLine(char c) { return c == kCarriageReturn || c == kLineFeed || c == kCtrlZ; }

// Passes over the spaces, line ends and Ctrl-Z after a Ctrl-Z, counting the line ends, and keeps
// the spaces that begin the line after the last of them (those past 255 change nothing). False
// when the data ends before anything else: then the Ctrl-Z ends it.
bool passBlankAfterCtrlZ(SentenceStream& stream, int& lineEnds) {
    bool carriageReturn = stream.carriageReturnEnded;
    stream.carriageReturnEnded = false;
    stream.spacesCarried = 0;
    for (;;) {
        if (stream.at == stream.end && !takeBytes(stream)) return false;
        const char c = stream.bytes[stream.at];
        if (c == kLineFeed && carriageReturn) {
            carriageReturn = false;
        } else if (c == kCarriageReturn || c == kLineFeed) {
            ++lineEnds;
            carriageReturn = c == kCarriageReturn;
            stream.spacesCarried = 0;
        } else if (c == ' ') {
            carriageReturn = false;
            stream.spacesCarried = std::min(stream.spacesCarried + 1, kKeptLength);
        } else if (c == kCtrlZ) {
            carriageReturn = false;
        } else {
            return true;
        }
        ++stream.at;
    }
}

// Adds a piece of the current line: up to 255 characters are kept; after them only the first
// character other than a space, and only when no comment began before it.
void keepPiece(SentenceStream& stream, std::string_view piece) {
    std::string& line = stream.line;
    if (line.size() < kKeptLength) {
        std::size_t taken = std::min(piece.size(), kKeptLength - line.size());
        line.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        if (line.size() == kKeptLength && line.find('{') != std::string::npos) {
            stream.lineSettled = true;
        }
    }
    if (stream.lineSettled) return;
    for (char c : piece) {
        if (c == '{') {
            stream.lineSettled = true;
            return;
        }
        if (c != ' ') {
            line.push_back(c);
            stream.lineSettled = true;
            return;
        }
    }
}

// Reads the next line into stream.line; false when no character is left before the end.
bool readStreamLine(SentenceStream& stream) {
    if (stream.dataEnded) return false;
    stream.line.clear();
    stream.lineSettled = false;
    bool anything = false;
    stream.lineNumber += stream.blankLinesPassed;
    stream.blankLinesPassed = 0;
    if (stream.spacesCarried > 0) {
        // Text follows them: this line is there.
        anything = true;
        keepPiece(stream, std::string(stream.spacesCarried, ' '));
        stream.spacesCarried = 0;
    }
    for (;;) {
        if (stream.at == stream.end && !takeBytes(stream)) {
            stream.dataEnded = true;
            break;
        }
        if (stream.carriageReturnEnded) {
            stream.carriageReturnEnded = false;
            if (stream.bytes[stream.at] == kLineFeed) {
                ++stream.at;
                continue;
            }
        }
        const char* from = stream.bytes.data() + stream.at;
        const std::size_t count = stream.end - stream.at;
        std::size_t k = 0;
        while (k < count && !endsLine(from[k])) ++k;
        if (k > 0) {
            anything = true;
            keepPiece(stream, std::string_view(from, k));
            stream.at += k;
        }
        if (k == count) continue;
        char ending = from[k];
        if (ending == kCtrlZ) {
            const int ctrlZLine = stream.lineNumber + 1;
            ++stream.at;
            int lineEnds = 0;
            if (!passBlankAfterCtrlZ(stream, lineEnds)) {
                stream.dataEnded = true;
                break;
            }
            if (stream.strayCtrlZLine == 0) stream.strayCtrlZLine = ctrlZLine;
            if (lineEnds == 0) {
                // The line goes on after the Ctrl-Z.
                anything = anything || stream.spacesCarried > 0;
                keepPiece(stream, std::string(stream.spacesCarried, ' '));
                stream.spacesCarried = 0;
                continue;
            }
            stream.blankLinesPassed = lineEnds - 1;
            ++stream.lineNumber;
            return true;
        }
        ++stream.at;
        stream.carriageReturnEnded = ending == kCarriageReturn;
        ++stream.lineNumber;
        return true;
    }
    if (anything) ++stream.lineNumber;
    return anything;
}

// The line as the reader tests it for keywords.
std::string_view readerView(const std::string& line) { return keptLine(line); }

bool holds(std::string_view view, std::string_view keyword) {
    return view.find(keyword) != std::string_view::npos;
}

// As holds, on the line with its spaces deleted.
bool holdsSqueezed(std::string_view view, std::string_view keyword) {
    if (view.find(' ') == std::string_view::npos) return holds(view, keyword);
    std::string squeezed(view);
    std::erase(squeezed, ' ');
    return holds(squeezed, keyword);
}

// Every keyword starts with a backslash: a line without one, most lines, needs no other test.
bool mayHoldKeyword(const std::string& line) { return line.find('\\') != std::string::npos; }

bool isNameLine(const std::string& line) {
    return mayHoldKeyword(line) && holds(readerView(line), "\\name");
}

void appendLine(SentenceRecord& record, const std::string& line) {
    record.text += line;
    record.text += "\r\n";
}

// The phase after a line of the given phase, which the record has just taken.
SentencePhase phaseAfter(SentencePhase phase, std::string_view view) {
    switch (phase) {
        case SentencePhase::NameLine:
            return SentencePhase::SeekingVariables;
        case SentencePhase::SeekingVariables:
            return holdsSqueezed(view, "\\variables") ? SentencePhase::Variables : phase;
        case SentencePhase::Variables:
            return holds(view, "\\premises") ? SentencePhase::Premises : phase;
        case SentencePhase::Premises:
            return holdsSqueezed(view, "\\conclusion") ? SentencePhase::ConclusionLine : phase;
        case SentencePhase::ConclusionLine:
            return SentencePhase::EndLine;
        case SentencePhase::EndLine:
            break;
    }
    return phase;
}

// A Ctrl-Z read since the last record took one belongs to this record.
void takeStrayCtrlZ(SentenceStream& stream, SentenceRecord& record) {
    if (stream.strayCtrlZLine == 0) return;
    if (record.ctrlZLine == 0) record.ctrlZLine = stream.strayCtrlZLine;
    stream.strayCtrlZLine = 0;
}

}  // namespace

bool readNextSentence(SentenceStream& stream, SentenceRecord& record) {
    record.text.clear();
    record.firstLine = 0;
    record.ctrlZLine = 0;
    if (!stream.lineStartsNext) {
        for (;;) {
            if (!readStreamLine(stream)) return false;
            if (isNameLine(stream.line)) break;
            if (stream.nameLike.lineNumber == 0 && looksLikeKeyword(stream.line, "\\name")) {
                stream.nameLike = {stream.lineNumber, stream.line};
            }
        }
    }
    stream.lineStartsNext = false;
    record.firstLine = stream.lineNumber;
    takeStrayCtrlZ(stream, record);
    appendLine(record, stream.line);
    // The reader looks for "\variables" from the "\name" line on.
    const bool variablesOnNameLine = holds(readerView(stream.line), "\\variables");

    SentencePhase phase = SentencePhase::NameLine;
    while (readStreamLine(stream)) {
        if (phase != SentencePhase::NameLine && isNameLine(stream.line)) {
            stream.lineStartsNext = true;
            return true;
        }
        takeStrayCtrlZ(stream, record);
        appendLine(record, stream.line);
        if (phase == SentencePhase::EndLine) return true;
        if (phase == SentencePhase::NameLine && variablesOnNameLine) {
            phase = SentencePhase::Variables;
        } else {
            // The phase after a line without keywords depends on the phase alone.
            const std::string_view view =
                mayHoldKeyword(stream.line) ? readerView(stream.line) : std::string_view{};
            phase = phaseAfter(phase, view);
        }
    }
    return true;
}
