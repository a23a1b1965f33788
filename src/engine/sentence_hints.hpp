#pragma once

#include <string>
#include <string_view>

#include "base/fatal_report.hpp"
#include "input/data_file_stream.hpp"
#include "store/problem_store.hpp"

// A short explanation of a report, or empty when none fits: a relation sign other than "<" in a
// premise or the conclusion, a section keyword misspelt where a keyword is missing, the name that
// is not declared, declared twice or too long, the character that cannot stand in a name, or the
// two ways of writing with parentheses a term that mixes "+" and "*". The store is as the report
// left it; lineInRecord is the record's line that was read last, from 1.
std::string hintFor(const SentenceRecord& record, const ProblemStore& store,
                    const FatalReport& report, int lineInRecord);

// The hint for a stream without any "\name" line, given its line that looks most like one.
std::string nameHintFor(const MisspeltLine& line);
