#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

// A stream that holds any number of sentences, each from its "\name" line to its "\end" line, with
// any text between them. Lines end at CR LF, at a CR alone or at a LF alone, so that files from
// any editor read alike; a Ctrl-Z ends the data. Every record is cut along the sections exactly as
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
};

// A line between sentences that looks like a misspelt "\name", for the hint when none is found.
struct MisspeltLine {
    int lineNumber = 0;  // from 1; 0 for none
    std::string text{};  // as read
};

struct SentenceStream {
    std::istream* input;  // read through its stream buffer, never ahead of what it holds
    int lineNumber = 0;   // lines of the stream read so far

    // The line last read: its first 255 characters and, when no "{" came before it, the first
    // character other than a space after them, so that the reader can tell a line too long.
    std::string line{};
    bool lineStartsNext = false;  // line is a "\name" line that starts the next record
    bool lineSettled = false;     // while line is read: nothing more of it is to be kept

    std::vector<char> bytes{};         // taken from the stream buffer, not yet read
    std::size_t at = 0;                // next byte of bytes to read
    std::size_t end = 0;               // bytes[at..end) are still to be read
    bool dataEnded = false;            // the physical end or a Ctrl-Z was reached
    bool carriageReturnEnded = false;  // the last line ended at a CR: a LF next belongs to it
    MisspeltLine nameLike{};           // the first such line before any sentence
};

// The next sentence of the stream; false when no "\name" line is left.
bool readNextSentence(SentenceStream& stream, SentenceRecord& record);
