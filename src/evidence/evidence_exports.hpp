#pragma once

// The evidence in the tools that mathematicians use: the countermodel as a Sage lattice, the
// diagram and the derivation as a LaTeX document, and the sentence as a first-order problem in
// TPTP for a general prover.

#include <string>
#include <vector>

#include "evidence/countermodel.hpp"
#include "evidence/evidence_document.hpp"
#include "evidence/hasse_drawing.hpp"
#include "input/language_parser.hpp"

// Where a sentence comes from, for the headers of the exports.
struct ExportSource {
    std::string name;                    // the sentence's name, as UTF-8
    std::string dataFile;                // the file as named on the command line
    int line = 0;                        // of the sentence's \name line (or its own), from 1
    std::string fileKind = "Data file";  // what the file is, for the LaTeX document
    std::string lattices = "lattices";   // what the verdict is about: "bounded lattices ..."
};

// A Sage script that builds the countermodel as L, the element of each variable in v, and asserts
// that every premise holds and the conclusion fails in it; for a document with a countermodel.
std::string sageScript(const EvidenceDocument& document);

// A LaTeX document that compiles on its own: for a failing sentence the countermodel's Hasse
// diagram in TikZ with the elements of the variables, for a holding one the derivation as
// numbered steps with their rules. The diagram is the drawing given, or one drawn here.
std::string texDocument(const EvidenceDocument& document, const HasseDrawing* drawing = nullptr);

// A Python string literal.
std::string pythonText(const std::string& text);
// Text for LaTeX's text mode: its special characters escaped.
std::string texText(const std::string& text);

// The sentence as a first-order problem: the lattice axioms for j (join) and m (meet), every
// premise s ≤ t as the hypotheses j(s,t) = t and m(s,t) = s, and the conclusion as the one
// conjecture; each variable is a constant, so the conjecture is proved exactly when the sentence
// holds in all lattices.
std::string tptpProblem(const SentenceTerms& terms, const ExportSource& source);

// The pieces of a first-order problem, shared with the sentences of the language.

// The constant of a variable: its name quoted, every byte that a quoted constant cannot hold
// written as #xx (hexadecimal), so that different names give different constants.
std::string tptpConstant(const std::string& name);
// The join (or the meet) of two or more terms of the problem, nested from the left.
std::string tptpOperation(bool join, const std::vector<std::string>& operands);

// A premise or the conclusion, its sides terms of the problem.
struct TptpRelation {
    std::string lhs;
    std::string rhs;
    bool equation = false;  // lhs = rhs; else lhs <= rhs
};

// The problem of a sentence; when bounded, with the constants '0' and '1' and their axioms. The
// names are those of the variables, for a comment on each constant that is written otherwise.
std::string tptpProblemOf(const std::vector<TptpRelation>& premises, const TptpRelation& conclusion,
                          const ExportSource& source, bool bounded,
                          const std::vector<std::string>& names = {});

// The sentence of the language as one first-order problem, in the user's names and terms: an
// equation is one formula, as a premise and as the conjecture; a bounded sentence gets the
// constants '0' and '1' with their axioms.
std::string languageTptpProblem(const LanguageSentence& sentence, const ExportSource& source);
