#pragma once

// Every lattice of a given number of elements, one of each isomorphism class, and a canonical form
// that tells isomorphic lattices apart from the others.
//
// The lattices of n + 1 elements are made from those of n: taking an atom away from a lattice of
// three or more elements always leaves a lattice (no join is an atom, and a meet that was the atom
// becomes the least element), so every lattice arises from a smaller one by adding a new atom
// below a suitable up-set. The copies that arise more than once meet in their canonical form.

#include <cstdint>
#include <vector>

#include "evidence/finite_lattice.hpp"

// Orders of up to this many elements have a canonical form: one 64-bit up-set per element.
constexpr int kCanonicalFormMaxSize = 64;
// The enumeration's bound, set by its time and memory: see latticesBySize.
constexpr int kEnumerationMaxSize = 13;

// The up-sets of the order, bit j of form[i] set when i ≤ j, under a numbering that isomorphic
// lattices share: the least of their encodings over the numberings that a refinement of the
// elements by their neighbours leaves open. The numbering is a linear extension, so form[0] is
// the least element's up-set and form[size-1] the greatest's. Size at most kCanonicalFormMaxSize.
std::vector<std::uint64_t> canonicalForm(const FiniteLattice& lattice);

bool isomorphic(const FiniteLattice& a, const FiniteLattice& b);

// The lattice whose order has the given up-sets (bit j of upSets[i] set when i ≤ j), numbered as
// they are; an empty lattice when some pair has no join or no meet.
FiniteLattice latticeOfUpSets(const std::vector<std::uint64_t>& upSets);

// The lattices of 1 to maxSize elements (at most kEnumerationMaxSize), one of each isomorphism
// class: bySize[n] holds those of n elements in the order of their canonical forms, each numbered
// by its form, and bySize[0] is empty. The counts are 1, 1, 1, 2, 5, 15, 53, 222, 1078, 5994,
// 37622, 262776, 2018305 for 1 to 13 elements. Each size takes about eight times the one before.
std::vector<std::vector<FiniteLattice>> latticesBySize(int maxSize);

// The lattices of one element more than the given ones, one of each isomorphism class, in the
// order of their canonical forms and numbered by them, when the given ones are all the lattices of
// one size, each numbered along a linear extension with 0 the least.
std::vector<FiniteLattice> latticesOneLarger(const std::vector<FiniteLattice>& lattices);
