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
    std::string name;      // the sentence's name, as UTF-8
    std::string dataFile;  // the data file as named on the command line
    int line = 0;          // of the sentence's \name line, from 1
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

// The sentence as a first-order problem: the lattice axioms for j (join) and m (meet), every
// premise s ≤ t as the hypotheses j(s,t) = t and m(s,t) = s, and the conclusion as the
// conjecture; each variable is a constant, so the conjecture is proved exactly when the sentence
// holds in all lattices.
std::string tptpProblem(const SentenceTerms& terms, const ExportSource& source);
