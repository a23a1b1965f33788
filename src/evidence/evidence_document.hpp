#pragma once

// The evidence of one verdict, built once, in the user's names: the sentence, then the lattice in
// which it fails or the derivation by which it holds. A sentence of a data file is a sentence
// whose names are its own; one of the language has its 0 and 1, its equations and its spelling.
// Every file of the evidence, the JSON document that the checker reads among them, is rendered
// from this record and from nothing else.

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "evidence/finite_lattice.hpp"
#include "input/language_parser.hpp"
#include "store/problem_store.hpp"

// A term as the document writes it, and as a tree for the tools' notations.
struct EvidenceTerm {
    std::string text;   // "(a+b)*c" in a data file's form, "x*(y + z)" in the user's spelling
    LanguageTerm tree;  // the same term; a variable named 0 of a data file is a Variable
};

// lhs <= rhs; in a countermodel, with the elements that its sides take.
struct EvidenceInequality {
    EvidenceTerm lhs;
    EvidenceTerm rhs;
    int lhsElement = -1;  // element of the lattice; -1 outside a countermodel
    int rhsElement = -1;
};

// A premise as the sentence states it: one inequality, or an equation that stands for two
// (lhs <= rhs, then rhs <= lhs). A premise written with >= is the inequality it stands for.
struct EvidencePremise {
    EvidenceTerm lhs;
    EvidenceTerm rhs;
    bool equation = false;
};

struct EvidenceStep {
    EvidenceTerm lhs;       // the step says lhs <= rhs
    EvidenceTerm rhs;       //
    std::string rule;       // "premise", "transitivity", ..., "least", "greatest"
    std::vector<int> uses;  // the numbers of earlier steps, from 1; the step's own is its place
};

// How the countermodel was made, for the record and for measuring.
struct EvidenceConstruction {
    int classes = 0;              // classes of the preorder of the closures
    int generatedSublattice = 0;  // 0 when it was not built
    int afterQuotients = 0;       // after the quotients by principal congruences
    bool foundBySearch = false;   // the lattice came from the solver's search
    int searchedUpTo = 1;         // every lattice up to this size was searched
    long searchLimit = 0;         // conflicts the solver might spend; 0: not asked
    long searchConflicts = 0;     // conflicts it spent
    std::string note;             // how it was made, in a sentence or two
};

struct EvidenceCountermodel {
    FiniteLattice lattice;  // elements 0..size-1 along a linear extension, 0 the least
    // The element of every variable (and of 0 and 1 in a bounded sentence), in the order in
    // which the files list them.
    std::vector<std::pair<std::string, int>> assignment;
    std::vector<EvidenceInequality> premises;  // every inequality of every premise, in order
    EvidenceInequality conclusion;             // the inequality of the conclusion that fails
    int smallerSizesRefuted = 1;               // no lattice of at most this many is one
    EvidenceConstruction construction;
};

enum class EvidenceSource { DataFile, Language };

struct EvidenceDocument {
    // The sentence.
    EvidenceSource source = EvidenceSource::DataFile;
    std::string name;                       // the sentence's name, as UTF-8
    std::string file;                       // as named on the command line
    int line = 0;                           // of its \name line, or its first line, from 1
    std::string sentence;                   // of the language: as the answers show it
    bool bounded = false;                   // of the language: 0 or 1 occurs
    std::vector<EvidencePremise> premises;  // as the sentence states them
    EvidencePremise conclusion;             // the same: an equation stands for two inequalities
    // The verdict and what shows it.
    bool holds = false;
    std::vector<EvidenceStep> derivation;  // when it holds: the conclusion's steps, the last
    // When it does not hold: the smallest lattice that was found, or none with the reason (the
    // lattice was too large to build), and then the checker has nothing to confirm.
    std::optional<EvidenceCountermodel> countermodel;
    std::string countermodelNote;  // why there is none
};

// The document that the checker reads, for a person too: every field of the record that a check
// needs, in the user's names.
nlohmann::json evidenceJson(const EvidenceDocument& document);

// False for a failing sentence without a countermodel: the verdict stands unconfirmed. Every other
// document goes to the checker before it is handed out.
bool hasSomethingToCheck(const EvidenceDocument& document);
bool hasSomethingToCheck(const nlohmann::json& document);

// The sentence that a document is of, as the independent checker reads it: the lines of a data
// file's sentence, or a sentence of the language; one of the two.
struct EvidenceSubject {
    const SentenceLines* lines = nullptr;
    const LanguageSentence* sentence = nullptr;
};

// The checker that every document passes before any byte of it is written or handed out: empty
// when it confirms the document, else the fault. A test puts one that refuses in its place to see
// that every producer asks it.
using EvidenceChecker = std::string (*)(const EvidenceSubject& subject,
                                        const nlohmann::json& document);

// The independent checker of verify/, which shares nothing of the decision.
std::string independentCheck(const EvidenceSubject& subject, const nlohmann::json& document);

// A document that its checker refused: a fault of the program, never handed out as evidence.
struct EvidenceRefused : std::logic_error {
    using std::logic_error::logic_error;
};

// Has the checker confirm the document when it has something to check; throws EvidenceRefused,
// "the evidence fails the independent check: ..." with the fault, when it does not.
void confirmEvidence(EvidenceChecker checker, const EvidenceSubject& subject,
                     const EvidenceDocument& document, const nlohmann::json& json);
