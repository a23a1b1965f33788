#pragma once

#include "store/problem_store.hpp"

// The data file after the dialogue: from its first line to "\end", with store.dataFile open.
void readSentenceSections(ProblemStore& store);

// True when no character is left before the physical end or the first Ctrl-Z.
bool atEndOfData(ProblemStore& store);
// The next line of the data file: its first 255 characters, the comment removed.
void readDataLine(ProblemStore& store, Text& line);
// As readDataLine, with every space deleted.
void readSqueezedLine(ProblemStore& store, Text& line);
