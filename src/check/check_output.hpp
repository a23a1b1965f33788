#pragma once

#include <string>
#include <string_view>

#include "check/sentence_check.hpp"

enum class OutputFormat { Text, Tsv, Jsonl };

// Where a result stands in the input.
struct ResultPlace {
    std::string_view file;   // the data file as named on the command line, "-" for standard input
    int line = 0;            // line of the sentence's "\name" line, from 1; 0 for a whole file
    bool lineShown = false;  // the text form shows line: the file holds several sentences
};

// Appends a message as the text lines show it: a control character as an escape ("\t", "\n",
// "\r", "\x1b", "\u009b"), a byte that is no UTF-8 as U+FFFD.
void appendShownText(std::string& output, std::string_view text);
// The same for a file name or a name, which tell sentences apart: a backslash that would begin
// an escape (before "\\", "t", "n", "r", "x", "u" or an escaped character) is doubled.
void appendShownName(std::string& output, std::string_view name);

// Appends the output line of one result, with its line end; the tsv and jsonl lines carry the
// time that the sentence took only when timing, so that the lines of two runs can be compared.
void appendResultLine(std::string& output, OutputFormat format, bool timing,
                      const ResultPlace& place, const SentenceResult& result);
