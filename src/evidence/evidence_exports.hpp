#pragma once

// The evidence in the tools that mathematicians use: the countermodel as a Sage lattice, the
// diagram and the derivation as a LaTeX document, and the sentence as a first-order problem in
// TPTP for a general prover.

#include <string>
#include <vector>

#include "evidence/countermodel.hpp"
#include "evidence/derivation.hpp"

// Where a sentence comes from, for the headers of the exports.
struct ExportSource {
    std::string name;                    // the sentence's name, as UTF-8
    std::string dataFile;                // the file as named on the command line
    int line = 0;                        // of the sentence's \name line (or its own), from 1
    std::string fileKind = "Data file";  // what the file is, for the LaTeX document
    std::string lattices = "lattices";   // what the verdict is about: "bounded lattices ..."
};

// A Sage script that builds the countermodel as L, the element of each variable in v, and asserts
// that every premise holds and the conclusion fails in it.
std::string sageScript(const SentenceTerms& terms, const Countermodel& model,
                       const ExportSource& source);

// A LaTeX document that compiles on its own: for a failing sentence the countermodel's Hasse
// diagram in TikZ with the elements of the variables, for a holding one the derivation as
// numbered steps with their rules. The diagram's elements are placed at positions[e] (inches),
// or by their levels when positions is empty.
std::string texDocument(const SentenceTerms& terms, const Countermodel* model,
                        const std::vector<DerivationStep>* steps, const ExportSource& source,
                        const std::vector<std::pair<double, double>>& positions = {});

// The pieces shared with the exports of sentences of the language, whose terms come already
// written in each tool's notation.

// A Python string literal.
std::string pythonText(const std::string& text);
// Text for LaTeX's text mode: its special characters escaped.
std::string texText(const std::string& text);

// Two sides of an inequality, each a term in the notation of the export.
using ExportInequality = std::pair<std::string, std::string>;

// The Sage script of a countermodel: variables are the (name, element) pairs of v, premises and
// conclusion are Sage expressions over L and v.
std::string sageScriptOf(const FiniteLattice& lattice,
                         const std::vector<std::pair<std::string, int>>& variables,
                         const std::vector<ExportInequality>& premises,
                         const ExportInequality& conclusion, const ExportSource& source);

// A premise or the conclusion of a countermodel's document: its sides in LaTeX's math mode and
// the elements that they take in the lattice.
struct TexRelation {
    ExportInequality sides;
    bool equation = false;  // lhs = rhs; else lhs <= rhs
    int lhsElement = -1;    // -1 when not known
    int rhsElement = -1;
};

// The LaTeX document of a countermodel: names[e] are the names shown at element e; each premise
// and the failing conclusion are shown with the elements of their sides.
std::string texCountermodelOf(const FiniteLattice& lattice,
                              const std::vector<std::vector<std::string>>& names,
                              const std::vector<TexRelation>& premises,
                              const TexRelation& conclusion, const ExportSource& source,
                              const std::vector<std::pair<double, double>>& positions);

// One step of a derivation for the LaTeX document: its sides in math mode and its rule.
struct ExportStep {
    ExportInequality sides;  // lhs <= rhs, in LaTeX's math mode
    std::string rule;        // the rule's name, as in the evidence document
    std::vector<int> uses;   // the numbers of the earlier steps it applies to
};

// The LaTeX document of a derivation: the steps numbered from 1 with their rules.
std::string texDerivationOf(const std::vector<ExportStep>& steps, const ExportSource& source);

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
