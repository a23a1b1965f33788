#include "input/data_file_stream.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "base/bounded_text.hpp"
#include "base/line_ends.hpp"
#include "input/keyword_spelling.hpp"
#include "input/language_parser.hpp"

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

// Takes what the stream buffer already holds into bytes[0, end), or waits for at least one byte:
// a stream fed by a pipe yields its sentences as they arrive. False at the physical end.
bool takeBytesFrom(std::istream* input, std::vector<char>& bytes, std::size_t& at,
                   std::size_t& end) {
    std::streambuf* source = input == nullptr ? nullptr : input->rdbuf();
    if (source == nullptr) return false;
    std::streamsize ready = source->in_avail();
    if (ready <= 0) {
        if (source->sgetc() == kEndOfFile) return false;
        ready = std::max<std::streamsize>(source->in_avail(), 1);
    }
    if (bytes.size() < kChunkLength) bytes.resize(kChunkLength);
    ready = std::min<std::streamsize>(ready, static_cast<std::streamsize>(kChunkLength));
    std::streamsize taken = source->sgetn(bytes.data(), ready);
    at = 0;
    end = taken > 0 ? static_cast<std::size_t>(taken) : 0;
    return end > 0;
}

bool takeBytes(SentenceStream& stream) {
    return takeBytesFrom(stream.input, stream.bytes, stream.at, stream.end);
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
template <bool kFindBackslash>
std::size_t lineLengthIn(const char* from, std::size_t count, std::size_t* backslash);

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
        const std::size_t k = lineLengthIn<false>(from, count, nullptr);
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
std::string_view readerView(std::string_view line) { return keptLine(line); }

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
    // The phases that wait for a keyword stay where they are on a line without one.
    if (view.empty() && phase != SentencePhase::NameLine &&
        phase != SentencePhase::ConclusionLine) {
        return phase;
    }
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

// What a line read within a sentence does to it: it starts the next sentence, it is the last one
// the sentence takes, or it is taken and the phase moves on.
enum class LineRole { StartsNext, Last, Taken };

// nameLine: the line is a "\name" line; view: the line as the reader tests it for keywords, or
// empty when it holds no backslash.
LineRole roleOf(SentencePhase& phase, bool variablesOnNameLine, bool nameLine,
                std::string_view view) {
    if (phase != SentencePhase::NameLine && nameLine) return LineRole::StartsNext;
    if (phase == SentencePhase::EndLine) return LineRole::Last;
    // The reader looks for "\variables" from the "\name" line on.
    phase = phase == SentencePhase::NameLine && variablesOnNameLine ? SentencePhase::Variables
                                                                    : phaseAfter(phase, view);
    return LineRole::Taken;
}

// A Ctrl-Z read since the last record took one belongs to this record.
void takeStrayCtrlZ(SentenceStream& stream, SentenceRecord& record) {
    if (stream.strayCtrlZLine == 0) return;
    if (record.ctrlZLine == 0) record.ctrlZLine = stream.strayCtrlZLine;
    stream.strayCtrlZLine = 0;
}

// How many of the count bytes at from come before the first CR, LF or Ctrl-Z (count for none);
// with kFindBackslash, *backslash: where the first backslash before it stands, count for none.
template <bool kFindBackslash>
std::size_t lineLengthIn(const char* from, std::size_t count, std::size_t* backslash) {
    if constexpr (kFindBackslash) *backslash = count;
    auto isFirstBackslash = [&](std::size_t k) {
        if constexpr (kFindBackslash) return from[k] == '\\' && *backslash == count;
        return false;
    };
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time: a mark on each byte below 27 (CR, LF and Ctrl-Z are) or that is
        // a backslash. The lowest mark is always such a byte; marks above it may be borrows.
        constexpr std::uint64_t kOnes = 0x0101010101010101U;
        constexpr std::uint64_t kHighBits = 0x8080808080808080U;
        constexpr std::uint64_t kBelow = 27;
        constexpr std::uint64_t kBackslashes = kOnes * static_cast<unsigned char>('\\');
        while (k + 8 <= count) {
            std::uint64_t word = 0;
            std::memcpy(&word, from + k, sizeof word);
            std::uint64_t marks = (word - kOnes * kBelow) & ~word;
            if constexpr (kFindBackslash) {
                const std::uint64_t other = word ^ kBackslashes;
                marks |= (other - kOnes) & ~other;
            }
            marks &= kHighBits;
            if (marks == 0) {
                k += 8;
                continue;
            }
            k += static_cast<std::size_t>(std::countr_zero(marks)) / 8;
            if (endsLine(from[k])) return k;
            if (isFirstBackslash(k)) *backslash = k;
            ++k;
        }
    }
    for (; k < count; ++k) {
        if (endsLine(from[k])) return k;
        if (isFirstBackslash(k)) *backslash = k;
    }
    return count;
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
    const bool variablesOnNameLine = holds(readerView(stream.line), "\\variables");

    SentencePhase phase = SentencePhase::NameLine;
    while (readStreamLine(stream)) {
        const bool keywords = mayHoldKeyword(stream.line);
        // The role of a line without keywords depends on the phase alone.
        const std::string_view view = keywords ? readerView(stream.line) : std::string_view{};
        const LineRole role =
            roleOf(phase, variablesOnNameLine, keywords && holds(view, "\\name"), view);
        if (role == LineRole::StartsNext) {
            stream.lineStartsNext = true;
            return true;
        }
        takeStrayCtrlZ(stream, record);
        appendLine(record, stream.line);
        if (role == LineRole::Last) return true;
    }
    return true;
}

bool betweenSentences(const SentenceStream& stream) {
    return !stream.lineStartsNext && !stream.dataEnded && stream.blankLinesPassed == 0 &&
           stream.spacesCarried == 0 && stream.strayCtrlZLine == 0;
}

namespace {

LineScan scanOneLine(SentenceScan& scan, std::string_view bytes, std::size_t& at, bool dataEnds) {
    scan.lineStartsSentence = false;
    scan.sentenceEnded = false;
    if (scan.carriageReturnEnded) {
        if (at == bytes.size()) return LineScan::Partial;
        if (bytes[at] == kLineFeed) ++at;
        scan.carriageReturnEnded = false;
    }
    const std::size_t count = bytes.size() - at;
    const std::size_t scanned = scan.partialLength;
    std::size_t backslash = 0;
    const std::size_t length =
        scanned + lineLengthIn<true>(bytes.data() + at + scanned, count - scanned, &backslash);
    backslash = scan.partialBackslash != std::string_view::npos ? scan.partialBackslash
                : backslash < count - scanned                   ? scanned + backslash
                                                                : std::string_view::npos;
    if (length == count && !dataEnds) {
        scan.partialLength = length;
        scan.partialBackslash = backslash;
        return LineScan::Partial;
    }
    scan.partialLength = 0;
    scan.partialBackslash = std::string_view::npos;
    if (length < count && bytes[at + length] == kCtrlZ) return LineScan::CtrlZ;
    if (length == 0 && count == 0) return LineScan::Partial;
    const std::string_view line = bytes.substr(at, length);
    scan.lineStart = at;
    at += length;
    // A line that ends at CR LF and holds at most 255 characters is kept by the stream as it is.
    bool keptAsItIs = false;
    if (length < count) {
        scan.carriageReturnEnded = bytes[at] == kCarriageReturn;
        ++at;
        if (scan.carriageReturnEnded && at < bytes.size() && bytes[at] == kLineFeed) {
            ++at;
            scan.carriageReturnEnded = false;
            keptAsItIs = length <= kKeptLength;
        }
    }
    ++scan.lineNumber;
    // What the stream keeps of a line begins with its first 255 characters, where keywords count.
    const bool keywords = backslash < std::min(length, kKeptLength);
    const std::string_view view = keywords ? readerView(line) : std::string_view{};
    const bool nameLine = keywords && holds(view, "\\name");
    auto phase = static_cast<SentencePhase>(scan.phase);
    if (scan.inSentence) {
        switch (roleOf(phase, scan.variablesOnNameLine, nameLine, view)) {
            case LineRole::StartsNext:
                scan.sentenceEnded = true;
                scan.endedAsItIs = scan.sentenceAsItIs;
                break;
            case LineRole::Last:
                scan.inSentence = false;
                scan.sentenceEnded = true;
                scan.endedAsItIs = scan.sentenceAsItIs && keptAsItIs;
                return LineScan::Whole;
            case LineRole::Taken:
                scan.phase = static_cast<int>(phase);
                scan.sentenceAsItIs = scan.sentenceAsItIs && keptAsItIs;
                return LineScan::Whole;
        }
    } else if (!nameLine) {
        return LineScan::Whole;
    }
    scan.lineStartsSentence = true;
    ++scan.sentences;
    scan.inSentence = true;
    scan.phase = static_cast<int>(SentencePhase::NameLine);
    scan.variablesOnNameLine = holds(view, "\\variables");
    scan.sentenceAsItIs = keptAsItIs;
    return LineScan::Whole;
}

}  // namespace

LineScan scanStreamLines(SentenceScan& scan, std::string_view bytes, std::size_t& at,
                         bool dataEnds) {
    for (;;) {
        const LineScan scanned = scanOneLine(scan, bytes, at, dataEnds);
        if (scanned != LineScan::Whole || scan.lineStartsSentence || scan.sentenceEnded) {
            return scanned;
        }
    }
}

bool readNextLanguageLine(LanguageStream& stream, LanguageLine& sentence) {
    while (!stream.ended) {
        if (stream.at == stream.end &&
            !takeBytesFrom(stream.input, stream.bytes, stream.at, stream.end)) {
            // The last line needs no line end.
            stream.ended = true;
            const bool whole =
                stream.lineUnderWay && joinLanguageLine(stream.join, stream.line, sentence);
            stream.line.clear();
            return whole || finishLanguageLines(stream.join, sentence);
        }
        if (stream.carriageReturnEnded) {
            stream.carriageReturnEnded = false;
            if (stream.bytes[stream.at] == kLineFeed) {
                ++stream.at;
                continue;
            }
        }
        const char* from = stream.bytes.data() + stream.at;
        const char* end = stream.bytes.data() + stream.end;
        const char* lineEnd =
            std::find_if(from, end, [](char c) { return c == kCarriageReturn || c == kLineFeed; });
        if (stream.line.size() + static_cast<std::size_t>(lineEnd - from) > kMaxSentenceLineBytes) {
            throw std::length_error("line " + std::to_string(stream.join.lineNumber + 1) +
                                    " is longer than 16 MiB");
        }
        stream.line.append(from, lineEnd);
        stream.lineUnderWay = true;
        stream.at += static_cast<std::size_t>(lineEnd - from);
        if (lineEnd == end) continue;
        stream.carriageReturnEnded = *lineEnd == kCarriageReturn;
        ++stream.at;
        const bool whole = joinLanguageLine(stream.join, stream.line, sentence);
        stream.line.clear();
        stream.lineUnderWay = false;
        if (whole) return true;
    }
    return false;
}

TextBuffer::TextBuffer(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
}
