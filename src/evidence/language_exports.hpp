#pragma once

// The evidence of a sentence of the language in the tools that mathematicians use, as for a
// sentence of a data file: the countermodel as a Sage lattice, and the diagram or the derivation
// as a LaTeX document. Both are written from the evidence document, in the user's names and
// terms; 0 and 1 are the least and the greatest element of the bounded lattice.

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "evidence/evidence_exports.hpp"
#include "evidence/finite_lattice.hpp"
#include "input/language_parser.hpp"

// The lattice of a countermodel of the document, from its join and meet tables.
FiniteLattice countermodelLattice(const nlohmann::json& countermodel);

// A Sage script that builds the countermodel as L, the element of each variable in v, and
// asserts that every premise holds and the conclusion fails in it; for a document with a
// countermodel.
std::string languageSageScript(const nlohmann::json& evidence);

// A LaTeX document that compiles on its own: for a failing sentence the countermodel's Hasse
// diagram in TikZ, its elements at positions[e] (inches) or by their levels when positions is
// empty; for a holding one the derivation as numbered steps with their rules.
std::string languageTexDocument(const nlohmann::json& evidence,
                                const std::vector<std::pair<double, double>>& positions = {});

// The sentence as one first-order problem, in the user's names and terms: an equation is one
// formula, as a premise and as the conjecture; a bounded sentence gets the constants '0' and '1'
// with their axioms.
std::string languageTptpProblem(const LanguageSentence& sentence, const ExportSource& source);
