#pragma once

// Deciding a Horn sentence in one given finite lattice: it fails there when some assignment of
// elements to its variables makes every premise hold and the conclusion fail.
//
// The assignments are tried by backtracking, the variables in their order (as they first occur in
// a sentence of the language, as declared in a data file) and each through the elements 0, 1, ...
// in the lattice's numbering, so the falsifying assignment found is the first in that lexicographic
// order. A premise is evaluated as soon as its last variable has an element, and a failing premise
// cuts off every assignment that extends the partial one; the conclusion likewise, where a holding
// conclusion cuts them off. The work is at most n^v partial assignments for n elements and v
// variables, each costing a few table look-ups per operator.

#include <string>
#include <vector>

#include "evidence/countermodel.hpp"
#include "evidence/finite_lattice.hpp"
#include "input/language_parser.hpp"

enum class SentenceNodeKind { Variable, Least, Greatest, Meet, Join };

struct SentenceNode {
    SentenceNodeKind kind = SentenceNodeKind::Variable;
    int variable = -1;          // for a variable: its number in LatticeSentence::variables
    std::vector<int> operands;  // for a meet or a join: two or more nodes, each numbered lower
};

struct SentenceInequality {
    int lhs = -1;  // node of the left side
    int rhs = -1;  // node of the right side; the inequality says lhs ≤ rhs
};

// A sentence as its value in a lattice needs it: terms as nodes, relations as inequalities.
struct LatticeSentence {
    std::vector<std::string> variables;        // the names that occur, in order of first occurrence
    std::vector<SentenceNode> nodes;           // every term, operands before the terms they build
    std::vector<SentenceInequality> premises;  // all must hold; an equation gives two
    std::vector<SentenceInequality>
        conclusion;  // it fails when one fails: one, or two for an equation
};

// A sentence of the language: >= turned round, = as two inequalities, 0 and 1 as the least and
// the greatest element; its variables in the order of their first occurrence.
LatticeSentence latticeSentenceOf(const LanguageSentence& sentence);
// A sentence of a data file, as its terms were read; its variables in the order declared.
LatticeSentence latticeSentenceOf(const SentenceTerms& terms);

enum class LatticeVerdict { Holds, Fails, Undecided };

// Partial assignments that one decision may try unless told otherwise: a few seconds' work.
constexpr long long kDefaultAssignmentLimit = 100'000'000;

struct SentenceInLattice {
    LatticeVerdict verdict = LatticeVerdict::Undecided;  // Undecided: the limit was reached
    std::vector<int> elementOf;          // [v]: element of variables[v]; empty unless Fails
    std::size_t failingAlternative = 0;  // the first inequality of the conclusion that fails
    long long assignmentsTried = 0;      // partial assignments visited, 0..assignmentLimit
};

// The lattice has at least one element; a one-element lattice satisfies every sentence.
SentenceInLattice decideInLattice(const LatticeSentence& sentence, const FiniteLattice& lattice,
                                  long long assignmentLimit = kDefaultAssignmentLimit);

// The value of a node under a full assignment (elementOf[v] for every variable).
int elementOfNode(const LatticeSentence& sentence, const FiniteLattice& lattice, int node,
                  const std::vector<int>& elementOf);
