#pragma once

// Finite lattices that a user names: the known ones by their names, and any other in a JSON file
// in the countermodel's own form; and the name that a given lattice is known by.
//
// Names:  2            the two-element lattice
//         chain:N      the chain of N elements, 0 < 1 < ... < N-1
//         2^N          the subsets of an N-element set, element e the subset of e's bits
//         M3, M:N      0, N atoms 1..N, and N+1 above them all (M3 the diamond)
//         N5           the pentagon: 0 < 1 < 2 < 4 and 0 < 3 < 4
//         AxB          a product, A and B names themselves: (a, b) is a * |B| + b
// Each names its elements so that 0 is the least, the greatest the last, and every element comes
// after those below it.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "evidence/finite_lattice.hpp"

// A lattice given by name or in a file holds at most this many elements: its tables hold a
// million entries each, and a decision in it is slow for any but the smallest sentences.
constexpr int kGivenLatticeMaxSize = 1024;

FiniteLattice chainLattice(int size);
FiniteLattice subsetLattice(int atoms);   // 2^atoms
FiniteLattice diamondLattice(int atoms);  // M_atoms
FiniteLattice pentagonLattice();          // N5
FiniteLattice productLattice(const FiniteLattice& a, const FiniteLattice& b);

// The lattice of a name; throws std::invalid_argument saying why when it names none.
FiniteLattice namedLattice(std::string_view name);
// Whether the text is a name of the list above, however large or malformed its numbers: the
// rest is taken for a file.
bool looksLikeLatticeName(std::string_view text);

// The lattice of a JSON value in the countermodel's form: {"elements": n, "join": [[...]],
// "meet": [[...]]}, or {"elements": n, "covers": [[i, j], ...]} with i below j (the order is
// what the pairs generate), or both, which must agree; or an evidence document whose
// "countermodel" is such a value. Throws std::invalid_argument naming the fault when the value
// is malformed or its tables or covers are not those of a lattice.
FiniteLattice latticeOfJson(const nlohmann::json& value);
// The lattice in that form: "elements", "covers", "join" and "meet", numbered as it is.
nlohmann::ordered_json latticeAsJson(const FiniteLattice& lattice);
// The same read from a file; the fault names the file.
FiniteLattice latticeOfFile(const std::filesystem::path& file);
// A name, or else a file.
FiniteLattice givenLattice(std::string_view nameOrFile);

// Why the tables are not those of a lattice ("join[1][2] is 3, but 4 is an upper bound of 1 and
// 2 that 3 is not below"), or empty when they are. Every entry must be an element.
std::string latticeFault(const FiniteLattice& lattice);

// The name of the list above that the lattice is isomorphic to: a chain, 2^N, M3 or M:N, N5, or a
// product of chains written chain:AxchainB... with A ≤ B ≤ ...; empty when it is none of these.
std::string knownAs(const FiniteLattice& lattice);
