#pragma once

#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

// The command verify: kAllHold when the evidence holds ("verified: ..." on out), kEvidenceFails
// with the first failing step or element named ("not verified: ..." on out), kNotDecided when a
// file cannot be read or is not a sentence or JSON (the message on err). Either file, not both,
// may be "-", standard input. Evidence of a sentence of the language given with a FILE is checked
// against the sentence of the sentence file at the evidence's line.
int runVerify(const std::string& dataFile, const std::string& evidenceFile,
              std::istream& standardInput, std::ostream& out, std::ostream& err);

// The command for a sentence of the language given with -e and its evidence; the statuses as
// runVerify's.
int runVerifySentence(const std::string& sentence, const std::string& evidenceFile,
                      std::istream& standardInput, std::ostream& out, std::ostream& err);

// The evidence of a sentence of the language checked against the sentence, which is source itself
// (sourceIsSentence, verify -e) or the sentence of the sentence file source that stands at the
// evidence's line; sourceName names the file in messages. The statuses as runVerify's.
int verifyLanguageEvidence(const std::string& sourceName, const std::string& source,
                           bool sourceIsSentence, const std::string& evidenceFile,
                           const nlohmann::json& evidence, std::ostream& out, std::ostream& err);
