#pragma once

// Deciding one sentence of the language in process, with its evidence in the user's words.
//
// The sentence is translated into the engine's sentences (input/language_translation.hpp), each
// decided by the reader, the reduction and the closures as a data file is. The evidence is the
// engine's, read back: every engine name replaced by the user's variable, 0, 1 or the term that a
// definitional variable names. A derivation's premise steps become the user's premises; a
// definition's premise d<t becomes t <= t (reflexivity); a bound of 0 or 1 becomes the rule
// "least" (0 <= t) or "greatest" (t <= 1). For an equation as the conclusion, the derivations of
// both inequalities stand in one list, and its countermodel is the smallest lattice in which
// either fails, both being searched together. A countermodel is cut down to the interval between
// the elements of 0 and 1, where 0 is the least element and 1 the greatest, and renumbered.
//
// What this header offers:
//   decideLanguageSentence   a parsed sentence: verdict, counts, evidence document;
//   decideLanguageText       the same from one line of text, with a parse error's column.
// A document is handed out only once place.checker has confirmed it; one that it refuses throws
// EvidenceRefused, where any other fault of the evidence's construction is the decision's error.
// The files of the evidence are written from the document by writeEvidenceFiles, as a data
// file's are.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/whole_file.hpp"
#include "engine/engine.hpp"
#include "evidence/countermodel.hpp"
#include "evidence/evidence_document.hpp"
#include "evidence/evidence_files.hpp"
#include "input/language_parser.hpp"
#include "input/language_translation.hpp"

enum class LanguageVerdict { Holds, DoesNotHold, Error };

struct LanguageDecision {
    LanguageVerdict verdict = LanguageVerdict::Error;
    std::string name;            // the sentence's name, or its text when it has none
    std::string text;            // the sentence as the answers show it
    bool bounded = false;        // decided over bounded lattices: 0 or 1 occurs
    int variables = 0;           // the user's variables
    int auxiliaryVariables = 0;  // the engine's others: 0/1, definitional, the reduction's
    int reducedPremises = 0;     // over the engine sentences
    int passes = 0;              // closure passes over the engine sentences; -1 when not counted
    std::string error;           // why there is no verdict; empty unless verdict is Error
    int errorColumn = 0;         // for a parse error: the column, from 1; 0 otherwise
    std::string hint;            // for a parse error: a likely fix; empty for none
    // The evidence, unless not asked for or not decided: the record, and the JSON document that
    // the checker reads, rendered from it.
    std::optional<EvidenceDocument> document;
    nlohmann::json evidence;  // null without a document
};

// Where the sentence stands, for the evidence's "file" and "line" fields.
struct LanguagePlace {
    std::string file = "<command line>";
    int line = 1;
    long searchLimit = kDefaultSearchLimit;  // conflicts the solver may spend; 0: no search
    // The checker that the document passes before it is handed out.
    EvidenceChecker checker = independentCheck;
};

// Decided on the caller's workspace, which keeps the material of the evidence until it decides
// again.
LanguageDecision decideLanguageSentence(Workspace& workspace, const LanguageSentence& sentence,
                                        const LanguagePlace& place, bool withEvidence);
// The same and the next on a workspace of their own, for a sentence decided now and then.
LanguageDecision decideLanguageSentence(const LanguageSentence& sentence,
                                        const LanguagePlace& place = {}, bool withEvidence = true);
LanguageDecision decideLanguageText(std::string_view text, const LanguagePlace& place = {},
                                    bool withEvidence = true);
