#pragma once

// The engine's one face: a workspace that decides sentence after sentence, and decide().
//
// A sentence comes as the text of a data file (a record of a stream) or as a parsed sentence of
// the language; the caller says what is to be kept beyond the verdict, and gets a decision back.
// Deciding never writes to a console: only the dialogue, which drives the store itself, has one.
// The workspace is the decider's own; it is used on one thread at a time, and what a decision
// keeps (its material) lives in the workspace until it decides the next sentence.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_report.hpp"
#include "engine/sentence_hints.hpp"
#include "input/data_file_stream.hpp"
#include "input/language_parser.hpp"
#include "input/language_translation.hpp"
#include "store/problem_store.hpp"

enum class Verdict { Holds, DoesNotHold, Error };

inline constexpr int kPassesNotCounted = -1;

// One engine sentence as the closures left it, with what the store's hooks kept: what the
// evidence of its verdict is made from.
struct DecidedPart {
    ProblemStore store;                       // no console; tables obtained once
    SentenceLines lines;                      // the sentence's lines as read, when kept
    std::vector<std::string> reducedTexts;    // text of reduced premise i at i - 1, when kept
    std::unique_ptr<ClosureReasons> reasons;  // why members entered closures; made when first kept
    bool holds = false;                       // the verdict of this engine sentence
};

// What a caller wants kept of a decision beyond its verdict and counts. Keeping costs: the
// reader copies the lines, the reduction its texts, and the closures record a reason for every
// member they add.
struct Keep {
    bool lines = false;          // the sentence's lines as read
    bool reducedTexts = false;   // the reduced premises' texts
    bool reasons = false;        // the closures' reasons
    bool evidence = false;       // all of the above, for every engine sentence of the sentence
    bool variableNames = false;  // the user's variables by name, in the order declared
    // The details file of a data-file sentence, written as the dialogue writes it at its level;
    // nullptr writes none. A failure to write it shows in this stream's state.
    std::ostream* details = nullptr;
    bool allDetails = false;  // level A: closures after every pass; else level P
};

inline constexpr Keep kKeepEvidence{true, true, true, true, true};

// What became of one sentence.
struct Decision {
    Verdict verdict = Verdict::Error;
    std::string name;            // the sentence's name; empty when it was not reached
    int variables = 0;           // the user's variables
    int auxiliaryVariables = 0;  // the variables the decider made besides them
    int reducedPremises = 0;     // premises the reduction recorded
    int passes = 0;        // closure passes to the fixed point; kPassesNotCounted when the closures
                           // were completed by propagation, which counts none
    bool bounded = false;  // a sentence of the language in which 0 or 1 occurs
    std::vector<std::string> variableNames;  // with keep.variableNames

    // Why there is no verdict; all empty and 0 when there is one.
    std::string error;                  // the report that ended the sentence
    int errorLine = 0;                  // a data file's line read last at the report, numbered
                                        // as the record's lines are, from 1
    std::string hint;                   // a common mistake that explains the report; empty for none
    std::optional<FatalReport> report;  // the reader's report, when a data file's reader ended it

    // The material of a verdict, with keep.evidence or the hooks asked for; valid until the
    // workspace decides again. One part for a data file; for a sentence of the language one for
    // every engine sentence of translation, in its order.
    std::vector<DecidedPart*> parts;
    LanguageTranslation translation;  // a sentence of the language, as the engine sentences
};

// One decider's state, reused for sentence after sentence.
struct Workspace {
    // parts[0] decides every sentence; the others hold the further engine sentences of a
    // sentence of the language while their evidence is wanted.
    std::vector<std::unique_ptr<DecidedPart>> parts;
};

// The program's version, as its start-up screen shows it.
std::string_view engineVersion();

// Obtains the workspace's tables; a shortage of memory ends with a fatal report.
void prepareWorkspace(Workspace& workspace);

// Reads and decides the record's sentence as the dialogue would read and decide it alone in its
// data file. A reader's report is the decision's error, never thrown.
Decision decide(Workspace& workspace, const SentenceRecord& record, const Keep& keep = {});
// Decides a sentence of the language: it holds when every engine sentence of its translation
// holds. A sentence beyond the engine's limits, or one whose engine sentence the reader refuses,
// is an error.
Decision decide(Workspace& workspace, const LanguageSentence& sentence, const Keep& keep = {});
