#include "evidence/lattice_enumeration.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "evidence/lattice_catalogue.hpp"

namespace {

// An order on n elements as one bit per pair, bit i * n + j set when i ≤ j.
using Relation = std::uint64_t;

bool related(Relation relation, int n, int i, int j) { return (relation >> (i * n + j)) & 1; }

// The least encoding over every numbering that keeps 0 and n-1 in place: isomorphic bounded
// orders, and only they, meet there.
Relation bruteCanonical(Relation relation, int n) {
    std::vector<int> label(static_cast<std::size_t>(n));
    std::iota(label.begin(), label.end(), 0);
    Relation best = ~Relation{0};
    do {
        Relation relabelled = 0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (related(relation, n, i, j))
                    relabelled |= Relation{1} << (label[static_cast<std::size_t>(i)] * n +
                                                  label[static_cast<std::size_t>(j)]);
            }
        }
        best = std::min(best, relabelled);
    } while (std::next_permutation(label.begin() + 1, label.end() - 1));
    return best;
}

bool everyPairHasAJoinAndAMeet(Relation relation, int n) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (bool up : {true, false}) {
                auto bound = [&](int k) {
                    return up ? related(relation, n, i, k) && related(relation, n, j, k)
                              : related(relation, n, k, i) && related(relation, n, k, j);
                };
                int extreme = 0;
                for (int k = 0; k < n; ++k) {
                    if (!bound(k)) continue;
                    bool below = true;
                    for (int l = 0; l < n; ++l) {
                        if (bound(l))
                            below = below &&
                                    (up ? related(relation, n, k, l) : related(relation, n, l, k));
                    }
                    extreme += below;
                }
                if (extreme != 1) return false;
            }
        }
    }
    return true;
}

// Every lattice of n elements, by brute force: 0 below all, n-1 above all, and any transitive
// choice of the pairs i < j of the elements between (every finite order has a numbering along
// which it only rises), kept when every pair has a join and a meet.
std::set<Relation> latticesByBruteForce(int n) {
    std::vector<std::pair<int, int>> inner;
    for (int i = 1; i < n - 1; ++i) {
        for (int j = i + 1; j < n - 1; ++j) inner.emplace_back(i, j);
    }
    std::set<Relation> found;
    for (Relation choice = 0; choice < (Relation{1} << inner.size()); ++choice) {
        Relation relation = 0;
        for (int e = 0; e < n; ++e) {
            relation |= Relation{1} << (e * n + e);
            relation |= Relation{1} << e;                // 0 ≤ e
            relation |= Relation{1} << (e * n + n - 1);  // e ≤ n-1
        }
        for (std::size_t k = 0; k < inner.size(); ++k) {
            if ((choice >> k) & 1)
                relation |= Relation{1} << (inner[k].first * n + inner[k].second);
        }
        bool transitive = true;
        for (int i = 0; i < n && transitive; ++i) {
            for (int j = 0; j < n && transitive; ++j) {
                for (int k = 0; k < n && transitive; ++k) {
                    transitive = !(related(relation, n, i, j) && related(relation, n, j, k)) ||
                                 related(relation, n, i, k);
                }
            }
        }
        if (transitive && everyPairHasAJoinAndAMeet(relation, n))
            found.insert(bruteCanonical(relation, n));
    }
    return found;
}

Relation relationOf(const FiniteLattice& lattice) {
    Relation relation = 0;
    for (int i = 0; i < lattice.size; ++i) {
        for (int j = 0; j < lattice.size; ++j) {
            if (lattice.below(i, j)) relation |= Relation{1} << (i * lattice.size + j);
        }
    }
    return relation;
}

FiniteLattice relabelled(const FiniteLattice& lattice, const std::vector<int>& label) {
    const int n = lattice.size;
    FiniteLattice result = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            std::size_t at = static_cast<std::size_t>(label[static_cast<std::size_t>(i)] * n +
                                                      label[static_cast<std::size_t>(j)]);
            result.joinTable[at] =
                static_cast<std::uint16_t>(label[static_cast<std::size_t>(lattice.join(i, j))]);
            result.meetTable[at] =
                static_cast<std::uint16_t>(label[static_cast<std::size_t>(lattice.meet(i, j))]);
        }
    }
    return result;
}

// Up to 7 elements the enumeration finds exactly the classes that brute force finds, each once.
TEST(LatticeEnumeration, SameClassesAsBruteForceUpToSevenElements) {
    std::vector<std::vector<FiniteLattice>> bySize = latticesBySize(7);
    ASSERT_EQ(bySize.size(), 8u);
    EXPECT_TRUE(bySize[0].empty());
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        // One element: the relation 0 ≤ 0 alone.
        const std::set<Relation> expected =
            n == 1 ? std::set<Relation>{1} : latticesByBruteForce(n);
        std::set<Relation> enumerated;
        for (const FiniteLattice& lattice : bySize[static_cast<std::size_t>(n)]) {
            ASSERT_EQ(lattice.size, n);
            ASSERT_TRUE(isLattice(lattice));
            enumerated.insert(n == 1 ? relationOf(lattice)
                                     : bruteCanonical(relationOf(lattice), n));
        }
        EXPECT_EQ(enumerated.size(), bySize[static_cast<std::size_t>(n)].size()) << "each once";
        EXPECT_EQ(enumerated, expected);
    }
}

// Past brute force, the known counts, each lattice numbered along a linear extension.
TEST(LatticeEnumeration, KnownCountsUpToTenElements) {
    const std::size_t kCounts[] = {0, 1, 1, 1, 2, 5, 15, 53, 222, 1078, 5994};
    std::vector<std::vector<FiniteLattice>> bySize = latticesBySize(10);
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(bySize[static_cast<std::size_t>(n)].size(), kCounts[n]) << n;
        for (const FiniteLattice& lattice : bySize[static_cast<std::size_t>(n)]) {
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    if (lattice.below(i, j)) {
                        ASSERT_LE(i, j) << "not along a linear extension";
                    }
                }
            }
        }
    }
    EXPECT_TRUE(isLattice(bySize[10].back()));
    EXPECT_THROW(latticesBySize(kEnumerationMaxSize + 1), std::invalid_argument);
}

// The canonical form does not see the numbering, and it tells the list of small lattices apart
// lattice by lattice, as the enumeration's own list.
TEST(LatticeEnumeration, CanonicalFormIgnoresNumberingAndSeparatesShapes) {
    std::mt19937 rng(1357);
    std::set<std::vector<std::uint64_t>> forms;
    for (const FiniteLattice& lattice : smallLattices()) {
        std::vector<std::uint64_t> form = canonicalForm(lattice);
        EXPECT_TRUE(forms.insert(form).second) << "two shapes of one form";
        std::vector<int> label(static_cast<std::size_t>(lattice.size));
        std::iota(label.begin(), label.end(), 0);
        for (int k = 0; k < 3; ++k) {
            std::shuffle(label.begin(), label.end(), rng);
            ASSERT_EQ(canonicalForm(relabelled(lattice, label)), form);
        }
        EXPECT_TRUE(isomorphic(latticeOfUpSets(form), lattice));
    }
    std::set<std::vector<std::uint64_t>> enumerated;
    for (const std::vector<FiniteLattice>& size : latticesBySize(kSmallLatticeMaxSize)) {
        for (const FiniteLattice& lattice : size) enumerated.insert(canonicalForm(lattice));
    }
    EXPECT_EQ(enumerated, forms) << "the same classes as the list of small lattices";
}

// Atoms and coatoms covered as the cycles of a bipartite graph: each atom below two coatoms, each
// coatom above two atoms, so refinement by neighbours alone gives all atoms one colour and all
// coatoms another, however the cycles go. A 6-cycle beside an 8-cycle has two orbits of atoms,
// which only the search of the numberings tells apart; a 14-cycle has one.
FiniteLattice cyclesLattice(const std::vector<int>& cycleLengths) {
    int atoms = 0;
    for (int length : cycleLengths) atoms += length / 2;
    const int top = 2 * atoms + 1;
    nlohmann::json covers = nlohmann::json::array();
    int first = 0;
    for (int length : cycleLengths) {
        const int half = length / 2;
        for (int k = 0; k < half; ++k) {
            const int atom = 1 + first + k;
            covers.push_back({0, atom});
            covers.push_back({atom, 1 + atoms + first + k});
            covers.push_back({atom, 1 + atoms + first + (k + 1) % half});
            covers.push_back({1 + atoms + first + k, top});
        }
        first += half;
    }
    return latticeOfJson({{"elements", top + 1}, {"covers", covers}});
}

TEST(LatticeEnumeration, CanonicalFormWhereRefinementCannotTell) {
    const FiniteLattice twoCycles = cyclesLattice({6, 8});
    const FiniteLattice oneCycle = cyclesLattice({14});
    ASSERT_EQ(twoCycles.size, 16);
    EXPECT_FALSE(isomorphic(twoCycles, oneCycle));
    std::mt19937 rng(97531);
    std::vector<int> label(16);
    std::iota(label.begin(), label.end(), 0);
    const std::vector<std::uint64_t> form = canonicalForm(twoCycles);
    for (int k = 0; k < 20; ++k) {
        std::shuffle(label.begin(), label.end(), rng);
        ASSERT_EQ(canonicalForm(relabelled(twoCycles, label)), form) << k;
    }
}

}  // namespace
