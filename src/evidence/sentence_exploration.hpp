#pragma once

// The questions that follow "does it hold in all lattices?": which lattices up to a size refute
// the sentence, does it hold over distributive lattices, is there a small modular countermodel.

#include <string>
#include <vector>

#include "evidence/finite_lattice.hpp"
#include "evidence/sentence_in_lattice.hpp"

struct FoundCountermodel {
    FiniteLattice lattice;               // numbered along a linear extension, 0 the least
    std::vector<int> elementOf;          // [v]: element of the sentence's variables[v]
    std::size_t failingAlternative = 0;  // the first inequality of the conclusion that fails
};

struct CountermodelList {
    std::vector<FoundCountermodel> countermodels;  // by size, then in the enumeration's order
    int latticesTried = 0;                         // lattices of 2..maxSize elements decided
    int undecided = 0;         // lattices whose decision reached its limit of assignments
    bool interrupted = false;  // an interrupt stopped the list before every candidate was tried
};

// The candidates that refute the sentence, in their order, each with its first falsifying
// assignment; each decision may try assignmentLimit partial assignments.
CountermodelList countermodelsAmong(const LatticeSentence& sentence,
                                    const std::vector<FiniteLattice>& candidates,
                                    long long assignmentLimit = kDefaultAssignmentLimit);

// Every lattice of 2 to maxSize elements (at most kEnumerationMaxSize), one of each isomorphism
// class, that refutes the sentence, each with its first falsifying assignment; with modularOnly,
// only the modular ones. Each decision may try assignmentLimit partial assignments.
CountermodelList countermodelsUpTo(const LatticeSentence& sentence, int maxSize,
                                   bool modularOnly = false,
                                   long long assignmentLimit = kDefaultAssignmentLimit);

// Whether x ≤ z implies x + y*z = (x + y)*z, for all x, y, z.
bool isModular(const FiniteLattice& lattice);
bool isDistributive(const FiniteLattice& lattice);

// Sentences with up to this many variables are decided over distributive lattices by trying the
// assignments in the two-element lattice (2^20 of them at most); beyond, a SAT solver decides.
constexpr int kTwoElementExhaustiveVariables = 20;

struct DistributiveDecision {
    bool holds = false;
    bool bySolver = false;               // the SAT solver's answer; else every assignment tried
    std::vector<int> elementOf;          // when it fails: the elements 0, 1 of the two-element
                                         // lattice, [v] for the sentence's variables[v]
    std::size_t failingAlternative = 0;  // the first inequality of the conclusion that fails
    long long assignmentsTried = 0;      // partial assignments visited; 0 by the solver
    std::string how;                     // how it was shown, in a sentence
};

// A Horn sentence holds in every distributive lattice exactly when it holds in the two-element
// lattice: they form the quasivariety that it generates, each a sublattice of a power of it. The
// same for bounded lattices and 0 and 1.
DistributiveDecision decideOverDistributive(
    const LatticeSentence& sentence, int exhaustiveVariables = kTwoElementExhaustiveVariables);
