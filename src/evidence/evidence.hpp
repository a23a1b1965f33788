#pragma once

// The evidence of a verdict: a finite lattice in which every premise holds and the conclusion
// fails, or a derivation of the conclusion from the premises by the rules of lattices.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_report.hpp"
#include "base/whole_file.hpp"
#include "engine/engine.hpp"
#include "evidence/countermodel.hpp"
#include "evidence/evidence_document.hpp"
#include "evidence/evidence_files.hpp"
#include "evidence/lattice_search.hpp"
#include "store/problem_store.hpp"

struct EvidencePlace {
    std::filesystem::path directory;  // where the files go
    std::string stem;                 // file names without extension
    std::string dataFile;  // the "file" field: the data file as named on the command line
    int firstLine = 0;     // the "line" field: line of the sentence's \name line, from 1
    long searchLimit = kDefaultSearchLimit;  // conflicts the solver may spend; 0: no search
    const LatticeSearch* search = nullptr;   // a search already made for it; nullptr: its own
    // The checker that the document passes before any byte of it is written or handed out.
    EvidenceChecker checker = independentCheck;
    // Where the files, written whole, wait for their names (a run names them once it has written
    // the sentence's line); nullptr names them at once.
    StagedFiles* staged = nullptr;
};

// The store as the decision left it: read with store.sentenceLines, store.reducedTexts and
// store.closureReasons set, closures computed. The evidence in the user's names, which are the data
// file's own, not yet checked: the record that the language's builder makes its own of; the
// builder does not check its work a second time, the independent checker does, before
// buildEvidence or writeEvidence hands anything out. Closures that their reasons do not explain
// throw std::logic_error. The reader refuses every premise or conclusion line that is no term (a
// name against a parenthesis, an operand missing next to an operator, empty parentheses) before it
// is reduced; a line that the builder still could not read as terms throws std::invalid_argument, a
// std::logic_error too.
EvidenceDocument dataFileEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                                  const EvidencePlace& place);
// The same as the JSON document that the checker reads, once place.checker has confirmed it; one
// that it refuses throws EvidenceRefused.
nlohmann::json buildEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                             const EvidencePlace& place);

// Writes the files of the evidence as writeEvidenceFiles does. A document that place.checker
// refuses throws EvidenceRefused with the fault before any file is written, as buildEvidence
// throws it before the document is handed out: a fault of the construction is never evidence.
EvidenceFiles writeEvidence(ProblemStore& store, const SentenceLines& lines, bool holds,
                            const EvidencePlace& place);

// One sentence decided on a workspace of its own with all that its evidence is made from, from the
// text of a data file (CR LF line ends): for a sentence decided now and then (convert, tests). The
// store stays valid as long as this record does.
struct DecidedSentence {
    std::unique_ptr<Workspace> workspace;  // the decider's
    ProblemStore* store = nullptr;         // closures computed unless report is set
    const SentenceLines* lines = nullptr;  // the sentence's lines as read
    std::optional<FatalReport> report;     // the report that ended the reading, if one did
    bool holds = false;                    // the verdict; meaningless when report is set
    int nameLine = 0;                      // line of the \name line in the text, from 1; 0 for none
};
DecidedSentence decideForEvidence(std::string_view dataFileText);

// The evidence of a sentence decided by decideForEvidence, with "file" set to fileName; with a
// search, its countermodel comes from that search (see countermodelAfterSearch).
nlohmann::json evidenceFor(DecidedSentence& decided, std::string_view fileName = "sentence.txt",
                           long searchLimit = kDefaultSearchLimit,
                           const LatticeSearch* search = nullptr);
