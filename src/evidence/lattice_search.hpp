#pragma once

// The smallest lattice in which a sentence fails, searched by a SAT solver: size by size, first
// every lattice of the list of small lattices, then lattices whose order is left to the solver.

#include <vector>

#include "evidence/countermodel.hpp"
#include "evidence/finite_lattice.hpp"

// The search stops at this size; the construction of the closures' lattice is the fallback.
constexpr int kSolverLatticeMaxSize = 12;

struct LatticeSearch {
    FiniteLattice lattice;                // the countermodel; no elements when none was found
    std::vector<int> elementOfOccurring;  // [k]: element of terms.occurringUserNames[k]
    std::size_t alternative = 0;          // the alternative that the lattice refutes
    int smallerSizesRefuted = 1;          // no lattice of at most this many elements fails it
    bool outOfConflicts = false;          // the solver's limit of conflicts ended the search
    long conflicts = 0;                   // conflicts the solver spent, 0..conflictLimit
};

// Every lattice of 2 to maxSize elements, by size, until one holds an assignment under which every
// premise holds and the conclusion fails; the solver may spend conflictLimit conflicts in all, so
// that the same sentence gets the same answer on any machine. A one-element lattice satisfies
// every inequality, so the search starts at two. The assignment found is evaluated before it is
// returned: one that fails the sentence throws std::logic_error.
LatticeSearch searchSmallestCountermodel(const SentenceTerms& terms, long conflictLimit,
                                         int maxSize = kSolverLatticeMaxSize);

// The same for a sentence that fails where any one of the alternatives fails, as an equation
// fails where one of its inequalities does (each alternative being the sentence with that one as
// its conclusion): every alternative is tried at a size before the next size, so that the lattice
// found is the smallest for the sentence whatever the order of the alternatives, and the sizes
// ruled out are ruled out for all of them. One limit of conflicts for all.
LatticeSearch searchSmallestCountermodel(const std::vector<const SentenceTerms*>& alternatives,
                                         long conflictLimit, int maxSize = kSolverLatticeMaxSize);

// The lattice of a partial order on n elements given as below[i * n + j] (i ≤ j), or an empty one
// when some pair has no join or no meet.
FiniteLattice latticeOfOrderRelation(const std::vector<bool>& below, int n);
