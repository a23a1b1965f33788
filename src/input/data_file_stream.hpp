#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "input/language_parser.hpp"

// A stream that holds any number of sentences, each from its "\name" line to its "\end" line, with
// any text between them. Lines end at CR LF, at a CR alone or at a LF alone, so that files from
// any editor read alike. A Ctrl-Z ends the data when nothing but spaces, line ends and more Ctrl-Z
// follow it, as the dialogue reads it; one with text after it would drop that text in silence, so
// it is passed over and marks the record it stands in (or the text above whose "\name" line) as
// not to be read. Every record is cut along the sections exactly as
// the reader reads them, so a stream with one sentence gives the reader the lines it would see in
// a data file of its own.
//
// Within a sentence, every line after its name line that holds "\name" (in its first 255
// characters, comment removed) ends the sentence before that line and starts the next one: the
// cut-off sentence then gets the reader's report of what it lacks. Text after an "\end" line up to
// the next "\name" line is skipped.

// One sentence of a stream, as the reader is to see it.
struct SentenceRecord {
    std::string text;   // the sentence's lines from its "\name" line on, each ended by CR LF
    int firstLine = 0;  // line number of the "\name" line in the stream, from 1
    int ctrlZLine = 0;  // line of a Ctrl-Z in it or in the text above it that has text after it; 0
                        // for none
};

// The report of a record whose ctrlZLine is not 0.
inline constexpr std::string_view kCtrlZBeforeTheEnd =
    "a Ctrl-Z (character 26) with text after it: the dialogue would end the file here";

// A line between sentences that looks like a misspelt "\name", for the hint when none is found.
struct MisspeltLine {
    int lineNumber = 0;  // from 1; 0 for none
    std::string text{};  // as read
};

// Hands the bytes of a string to a stream without copying them.
struct TextBuffer : std::streambuf {
    explicit TextBuffer(const std::string& text);
};

struct SentenceStream {
    std::istream* input;  // read through its stream buffer, never ahead of what it holds
    int lineNumber = 0;   // lines of the stream read so far

    // The line last read: its first 255 characters and, when no "{" came before it, the first
    // character other than a space after them, so that the reader can tell a line too long.
    std::string line{};
    bool lineStartsNext = false;  // line is a "\name" line that starts the next record
    bool lineSettled = false;     // while line is read: nothing more of it is to be kept

    std::vector<char> bytes{};  // taken from the stream buffer, not yet read
    std::size_t at = 0;         // next byte of bytes to read
    std::size_t end = 0;        // bytes[at..end) are still to be read
    bool dataEnded = false;     // the physical end or a Ctrl-Z that ends the data was reached
    bool carriageReturnEnded = false;  // the last line ended at a CR: a LF next belongs to it
    MisspeltLine nameLike{};           // the first such line before any sentence

    // After a Ctrl-Z with text after it, the blank lines between are counted, not read.
    int blankLinesPassed = 0;       // lines to add to lineNumber before the next line
    std::size_t spacesCarried = 0;  // spaces that begin the next line, at most 255
    int strayCtrlZLine = 0;         // line of such a Ctrl-Z not yet given to a record; 0 for none
};

// The next sentence of the stream; false when no "\name" line is left.
bool readNextSentence(SentenceStream& stream, SentenceRecord& record);

// True when the stream stands after a sentence's last line with nothing carried over from a
// Ctrl-Z: its bytes from stream.at on, read from a new stream that has read lineNumber lines and
// ended the last at a CR when carriageReturnEnded, give the sentences this one would.
bool betweenSentences(const SentenceStream& stream);

// Where a stream's sentences start and end, found line by line in its bytes without cutting them
// out, as readNextSentence would cut them: a sentence's bytes from its "\name" line to the end of
// its last line, read by readNextSentence from a stream of their own that has read the lines
// before, give the record the whole stream gives. Lines holding a Ctrl-Z are not scanned (what
// it does depends on what follows).
struct SentenceScan {
    int lineNumber = 0;                // lines scanned so far
    bool carriageReturnEnded = false;  // the last line ended at a CR: a LF next belongs to it
    bool inSentence = false;           // the lines since the last "\name" line belong to it
    int phase = 0;                     // where the sentence stands, as readNextSentence keeps it
    bool variablesOnNameLine = false;  // the sentence's "\name" line holds "\variables" too
    int sentences = 0;                 // sentences started so far
    std::size_t lineStart = 0;         // where in its bytes the line last scanned began
    // Of a line whose end has not come yet: its bytes scanned so far and where its first
    // backslash stands among them (npos for none), so that each byte is scanned once.
    std::size_t partialLength = 0;
    std::size_t partialBackslash = std::string_view::npos;
    bool lineStartsSentence = false;  // the line last scanned is a sentence's "\name" line
    bool sentenceEnded = false;       // a sentence ended with the line last scanned or before it
    bool endedAsItIs = false;         // that sentence's record is its bytes, as sentenceAsItIs says
    // Every line of the sentence under way ended at CR LF and holds at most 255 characters: the
    // stream's record of it is its bytes as they stand.
    bool sentenceAsItIs = false;
};

enum class LineScan {
    Whole,    // a line that starts or ends a sentence was scanned; at passed over it and its end
    Partial,  // the bytes end before a line does; at stands at its first byte
    CtrlZ,    // a line holds a Ctrl-Z; at stands at its first byte
};

// Scans the lines that begin at bytes[at] (after a LF that ends the line before) up to one that
// starts or ends a sentence; dataEnds: nothing follows the bytes.
LineScan scanStreamLines(SentenceScan& scan, std::string_view bytes, std::size_t& at,
                         bool dataEnds);

// A sentence file read as a stream: each sentence of the language as soon as its last line has
// come, the same sentences with the same lines as languageLines gives of the whole text.
struct LanguageStream {
    std::istream* input;               // read through its stream buffer, never ahead of it
    LanguageLineJoin join{};           // the lines taken so far
    std::string line{};                // the line under way, without its line end
    bool lineUnderWay = false;         // a byte of the line under way has come
    std::vector<char> bytes{};         // taken from the stream buffer, not yet read
    std::size_t at = 0;                // next byte of bytes to read
    std::size_t end = 0;               // bytes[at..end) are still to be read
    bool carriageReturnEnded = false;  // the last line ended at a CR: a LF next belongs to it
    bool ended = false;                // the physical end was reached
};

// A line of a sentence file is held whole: past this length, which no sentence needs, the file is
// refused rather than held.
inline constexpr std::size_t kMaxSentenceLineBytes = std::size_t{16} << 20;

// The next sentence of a sentence file; false when none is left. Throws std::length_error at a
// line longer than kMaxSentenceLineBytes.
bool readNextLanguageLine(LanguageStream& stream, LanguageLine& sentence);
