#pragma once

// A finite lattice in which every premise of a failing sentence holds and its conclusion fails.

#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "evidence/evidence_terms.hpp"
#include "evidence/finite_lattice.hpp"
#include "store/problem_store.hpp"

using EvidenceClock = std::chrono::steady_clock;

// The sentence's terms as written, every variable, user or auxiliary, shown as a term.
struct SentenceTerms {
    TermPool pool;                              // every term below
    std::vector<std::string> userNames;         // the declared user variables, in order
    std::vector<std::pair<int, int>> premises;  // (lhs, rhs) of every premise line
    std::pair<int, int> conclusion{-1, -1};     // (lhs, rhs) of the conclusion line
    std::vector<int> termOfVariable;            // [v]: the term of variable v, 1..varCount
    std::vector<std::string>
        occurringUserNames;  // user variables that occur, the conclusion's first
};

SentenceTerms readSentenceTerms(ProblemStore& store, const SentenceLines& lines);

// The generated sublattice of the completion stops growing at this size: its tables already hold a
// million entries each, and the text and the document show them all.
constexpr int kGeneratedSizeCap = 1024;

struct Countermodel {
    FiniteLattice lattice;           // numbered along a linear extension
    std::vector<int> elementOfUser;  // [u]: element of userNames[u]; 0 when it occurs nowhere
    // How it was made, for the record and for measuring.
    int classCount = 0;                // classes of the preorder of the closures
    int generatedSize = 0;             // the generated sublattice; 0 when it was not built
    bool generationOutOfTime = false;  // it was not built in its half of the time
    int quotientSize = 0;              // after the quotients by principal congruences
    int searchedUpTo = 0;              // every lattice up to this size was searched; 0 for none
    bool foundBySearch = false;        // the lattice came from the search of small lattices
    std::string note;                  // what happened, in a sentence or two
};

// The generated sublattice and its quotients take at most half of the time to the deadline, the
// search the rest; a generated sublattice of more than sizeCap elements is not built, and the
// search alone may then find a countermodel. A model without elements (and a note that says why)
// when nothing was found. Throws std::logic_error when the closures do not refute the conclusion.
Countermodel findCountermodel(ProblemStore& store, const SentenceTerms& terms,
                              EvidenceClock::time_point deadline, int sizeCap = kGeneratedSizeCap);

// The element of every term of the pool under the given elements of the user variables, -1 for a
// term with a variable that has none.
std::vector<int> termElements(const TermPool& pool, const FiniteLattice& lattice,
                              const std::unordered_map<std::string, int>& elementOfName);

// names[k] to elements[k], for every k.
std::unordered_map<std::string, int> elementsByName(const std::vector<std::string>& names,
                                                    const std::vector<int>& elements);
