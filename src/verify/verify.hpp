#pragma once

// The independent checker of a verdict's evidence. It shares only the data-file reader with the
// decision: it parses the sentence's terms itself, builds the countermodel's order from its
// covers, evaluates every premise and the conclusion as written, and checks a derivation step by
// step by the rules of lattices. Nothing of the reduction, the closures or the evidence builder
// is used, so a fault there cannot hide itself here.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "store/problem_store.hpp"

// Checks the evidence against the sentence; empty when it holds, else the first failure, naming
// the step (by id) or the element, cover or variable that fails.
std::string checkEvidence(const SentenceLines& lines, const nlohmann::json& evidence);

// The command: exit 0 when the evidence holds ("verified: ..." on out), 1 with the first failing
// step or element named, 2 when a file cannot be read or is not a sentence/JSON (message on err).
int runVerify(const std::string& dataFile, const std::string& evidenceFile, std::ostream& out,
              std::ostream& err);
