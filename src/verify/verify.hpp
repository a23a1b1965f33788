#pragma once

// The independent checker of a verdict's evidence: checkEvidence for a data file's sentence,
// read by readEvidenceSentence, and checkLanguageEvidence (language_evidence_check.hpp) for a
// sentence of the language. The checker writes nothing and ends nothing: it returns the first
// fault it finds, and the verify command makes the lines and the exit status of it.
//
// It shares only the data-file reader with the decision, and with it the reader's refusals: the
// sections, the variables, and the checks of a premise or conclusion line before it is taken
// (checkTermLine), so that the checker takes a sentence exactly when the decision does. Nothing is
// reduced: it parses the sentence's terms itself, builds the countermodel's order from its covers,
// evaluates every premise and the conclusion as written, and checks a derivation step by step by
// the rules of lattices. Nothing of the reduction's splitting, the closures or the evidence
// builder is used, so a fault there cannot hide itself here.

#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "input/data_file_reader.hpp"
#include "store/problem_store.hpp"

// Checks the evidence against the sentence; empty when it holds, else the first failure, naming
// the step (by id) or the element, cover or variable that fails.
std::string checkEvidence(const SentenceLines& lines, const nlohmann::json& evidence);

// The sentence of a data file that the evidence is of, read with the data file's line numbers:
// the one whose "\name" line is the evidence's line, or the file's only one. Empty when it is a
// sentence whose terms the checker reads, else why it cannot be checked.
std::string readEvidenceSentence(std::istream& data, const nlohmann::json& evidence,
                                 SentenceLines& lines);
