#pragma once

#include <string>
#include <string_view>

#include "input/sentence_stream.hpp"

// A short explanation of a report by a common mistake, or empty when none fits: a relation sign
// other than "<" in a premise or the conclusion, or a section keyword misspelt where a keyword is
// missing. lineInRecord is the record's line that was read last, from 1.
std::string hintFor(const SentenceRecord& record, std::string_view message, int lineInRecord);

// The hint for a stream without any "\name" line, given its line that looks most like one.
std::string nameHintFor(const MisspeltLine& line);
