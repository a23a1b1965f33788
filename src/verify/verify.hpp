#pragma once

// The independent checker of a verdict's evidence. It shares only the data-file reader with the
// decision, and with it the reader's refusals: the sections, the variables, and the checks of a
// premise or conclusion line before it is taken (checkTermLine), so that the checker takes a
// sentence exactly when the decision does. Nothing is reduced: it parses the sentence's terms
// itself, builds the countermodel's order from its covers, evaluates every premise and the
// conclusion as written, and checks a derivation step by step by the rules of lattices. Nothing
// of the reduction's splitting, the closures or the evidence builder is used, so a fault there
// cannot hide itself here.

#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "store/problem_store.hpp"

// Checks the evidence against the sentence; empty when it holds, else the first failure, naming
// the step (by id) or the element, cover or variable that fails.
std::string checkEvidence(const SentenceLines& lines, const nlohmann::json& evidence);

// The command: kAllHold when the evidence holds ("verified: ..." on out), kEvidenceFails with the
// first failing step or element named ("not verified: ..." on out), kNotDecided when a file
// cannot be read or is not a sentence or JSON (the message on err). Either file, not both, may be
// "-", standard input.
int runVerify(const std::string& dataFile, const std::string& evidenceFile,
              std::istream& standardInput, std::ostream& out, std::ostream& err);

// The command for a sentence of the language given with -e and its evidence; the statuses as
// runVerify's. Evidence of a sentence of the language given with a FILE is checked by runVerify,
// which reads the FILE as a sentence file.
int runVerifySentence(const std::string& sentence, const std::string& evidenceFile,
                      std::istream& standardInput, std::ostream& out, std::ostream& err);

// What the reader reported of a data file's text that is no sentence.
struct SentenceReadFault {
    std::string message;  // the numbered report
    int dataLine = 0;     // the line of the text read last, from 1; 0 when none was read
};

// Reads the one sentence of a data file's text with the program's own reader, which checks the
// sections, the variables and every premise and conclusion line; nothing is reduced. False with
// the fault when the reader refuses it. Line numbers in lines count from the text's first line.
bool readSentenceText(std::string_view text, SentenceLines& lines, SentenceReadFault& fault);
