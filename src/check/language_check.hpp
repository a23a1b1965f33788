#pragma once

// Sentences of the language in the check mode, and telling a sentence file from a data file.
//
// A FILE argument of check is read until one of its lines marks it as a data file (a "\name"
// line or another section keyword); such a file is read on as a data file. A
// file without one is a sentence file: one sentence a line. Sentences given with -e are named
// "<command line>" in results and errors, the line being the number of the -e, from 1.

#include <cstdio>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "check/sentence_check.hpp"
#include "input/language_parser.hpp"

constexpr std::string_view kCommandLineName = "<command line>";
// The stem of the output files of -e sentences: command-line.json, or command-line@2.json for
// the second of several.
constexpr std::string_view kCommandLineStem = "command-line";

// Decides one sentence for the check mode; its evidence is written when files.evidenceDir is
// set. A parse error gives the error's line and column in the file, with the caret lines.
// file and line are what the evidence names; line is also the line of a -e sentence's error.
SentenceResult decideLanguageLine(Workspace& workspace, const LanguageLine& sentence,
                                  std::string_view file, int line, const SentenceFiles& files);

// Whether a line of the stream marks a data file, read up to that line or to the stream's end;
// nothing is kept, for a file that is read again from its start. Each byte is looked at once.
bool readsAsDataFile(std::istream& input);

// The bytes taken from a stream that cannot be read twice, until its kind is told: the first
// kHeldInMemory of them in memory, the rest in a temporary file, so that a long input that marks
// no kind (a sentence file from a pipe, or endless bytes) does not take the memory.
struct TakenBytes {
    static constexpr std::size_t kHeldInMemory = std::size_t{8} << 20;

    TakenBytes() = default;
    TakenBytes(const TakenBytes&) = delete;
    TakenBytes& operator=(const TakenBytes&) = delete;
    ~TakenBytes();  // the temporary file goes with it

    // Throws std::system_error when the temporary file cannot be made or written.
    void append(std::string_view bytes);

    std::string head;           // the first bytes taken
    std::FILE* rest = nullptr;  // the bytes after head, in a file that has no name; null for none
};

// Takes the stream's bytes until a line marks a data file (true) or the stream ends (false);
// taken holds every byte taken.
bool readUntilDataFileMark(std::istream& input, TakenBytes& taken);

// The bytes taken to tell a file's kind, handed out again before the rest of the stream, with
// what the stream has ready shown as ready, so that a reader of a pipe waits as it would.
struct ReplayBuffer : std::streambuf {
    // The bytes of spilled, from its start, come after taken; spilled stays its owner's.
    ReplayBuffer(std::string taken, std::streambuf* rest, std::FILE* spilled = nullptr);

  protected:
    int_type underflow() override;
    std::streamsize showmanyc() override;
    std::streamsize xsgetn(char* to, std::streamsize count) override;

  private:
    bool refillFromSpilled();  // false once spilled is read to its end

    std::string taken_;        // the bytes taken, handed out first
    std::FILE* spilled_;       // then these; null once they are all handed out
    std::vector<char> chunk_;  // the piece of spilled_ being handed out
    std::streambuf* rest_;     // the stream after them
    char last_ = 0;            // the one byte that underflow took from rest_
};

// A parse error of a sentence as a result: its message and hint, its line and column in the file
// (line when the sentence has no lines of a file), and the caret lines.
SentenceResult parseFailure(const LanguageLine& sentence, const LanguageError& error, int line);
