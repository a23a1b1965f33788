#pragma once

// Finite lattices given by their join and meet tables, and the operations that make a countermodel
// smaller: quotients by principal congruences and the list of all small lattices.

#include <cstdint>
#include <utility>
#include <vector>

struct FiniteLattice {
    int size = 0;                          // elements 0..size-1
    std::vector<std::uint16_t> joinTable;  // joinTable[i * size + j], symmetric
    std::vector<std::uint16_t> meetTable;  // meetTable[i * size + j], symmetric

    int join(int i, int j) const { return joinTable[static_cast<std::size_t>(i * size + j)]; }
    int meet(int i, int j) const { return meetTable[static_cast<std::size_t>(i * size + j)]; }
    bool below(int i, int j) const { return join(i, j) == j; }  // i ≤ j
};

FiniteLattice emptyLattice(int size);

// The same lattice numbered along a linear extension, 0 the least and size-1 the greatest;
// renumbered[e] is the new number of element e.
FiniteLattice renumberedByLinearExtension(const FiniteLattice& lattice,
                                          std::vector<int>& renumbered);

// Every covering pair (i, j), j covering i, ordered by j and then by i.
std::vector<std::pair<int, int>> coveringPairs(const FiniteLattice& lattice);

// The classes of the least congruence that identifies a and b, as classOf[e], or nothing (an empty
// vector) as soon as it would identify keptApart.first with keptApart.second. Adds to *work the
// table entries it looked at.
std::vector<int> principalCongruence(const FiniteLattice& lattice, int a, int b,
                                     std::pair<int, int> keptApart, long* work = nullptr);

// The lattice of the classes; the classes are numbered 0.. in the order of their first element.
FiniteLattice quotientLattice(const FiniteLattice& lattice, std::vector<int>& classOf);

constexpr int kSmallLatticeMaxSize = 8;

// Every lattice of 1 to kSmallLatticeMaxSize elements, one of each isomorphism class, numbered
// along a linear extension, listed by size. Computed once and kept.
const std::vector<FiniteLattice>& smallLattices();

// Checks that the tables are those of a lattice: idempotent, commutative, associative, absorptive.
bool isLattice(const FiniteLattice& lattice);
