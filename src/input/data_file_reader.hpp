#pragma once

#include <string>
#include <string_view>

#include "store/problem_store.hpp"

// The data file after the dialogue: from its first line to "\end", with store.dataFile open.
void readSentenceSections(ProblemStore& store);

// True when no character is left before the physical end or the first Ctrl-Z.
bool atEndOfData(ProblemStore& store);
// The next line of the data file: its first 255 characters, the comment removed.
void readDataLine(ProblemStore& store, Text& line);
// As readDataLine, with every space deleted.
void readSqueezedLine(ProblemStore& store, Text& line);

// Reads the one sentence of text, a data file's text that stays in place while it is read, from
// its first line to "\end", as the dialogue reads a data file; a refusal ends with the reader's
// fatal report, and store.dataLineNumber is then the line read last.
void readSentenceOf(ProblemStore& store, std::string_view text);

// What the reader reported of a data file's text that is no sentence.
struct SentenceReadFault {
    std::string message;  // the numbered report
    int dataLine = 0;     // the line of the text read last, from 1; 0 when none was read
};

// Reads the one sentence of a data file's text with a store of its own, which checks the
// sections, the variables and every premise and conclusion line; nothing is reduced. False with
// the fault when the reader refuses it. Line numbers in lines count from the text's first line.
bool readSentenceText(std::string_view text, SentenceLines& lines, SentenceReadFault& fault);
