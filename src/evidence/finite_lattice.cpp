#include "evidence/finite_lattice.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <set>

namespace {

using Word = std::uint64_t;
constexpr int kWordBits = 64;

// Elements in an order that never puts an element before one below it: by the size of the down-set.
std::vector<int> linearExtension(const FiniteLattice& lattice) {
    const int n = lattice.size;
    std::vector<int> downCount(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (lattice.below(i, j)) ++downCount[static_cast<std::size_t>(j)];
        }
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return downCount[static_cast<std::size_t>(a)] < downCount[static_cast<std::size_t>(b)];
    });
    return order;
}

struct UnionFind {
    std::vector<int> parent;  // parent[e]: e itself for the representative of a class

    explicit UnionFind(int size) : parent(static_cast<std::size_t>(size)) {
        std::iota(parent.begin(), parent.end(), 0);
    }
    int find(int e) {
        while (parent[static_cast<std::size_t>(e)] != e) {
            int up = parent[static_cast<std::size_t>(e)];
            parent[static_cast<std::size_t>(e)] = parent[static_cast<std::size_t>(up)];
            e = up;
        }
        return e;
    }
    // False when a and b were in one class already.
    bool unite(int a, int b) {
        a = find(a);
        b = find(b);
        if (a == b) return false;
        parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        return true;
    }
};

// A bounded poset on up to kSmallLatticeMaxSize elements as one bit per pair: bit i * n + j set
// when i ≤ j.
using SmallOrder = std::uint64_t;

bool smallBelow(SmallOrder order, int n, int i, int j) { return (order >> (i * n + j)) & 1; }

// The join and meet tables of the order, or an empty lattice when some pair has no least upper
// bound (a finite bounded poset with all joins has all meets). A least upper bound is an upper
// bound whose own up-set is the set of all upper bounds; likewise below.
FiniteLattice latticeOfOrder(SmallOrder order, int n) {
    std::array<unsigned, kSmallLatticeMaxSize> up{};
    std::array<unsigned, kSmallLatticeMaxSize> down{};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (smallBelow(order, n, i, j)) {
                up[static_cast<std::size_t>(i)] |= 1u << j;
                down[static_cast<std::size_t>(j)] |= 1u << i;
            }
        }
    }
    auto boundWithSet = [&](unsigned bounds, const std::array<unsigned, kSmallLatticeMaxSize>& of) {
        for (unsigned rest = bounds; rest != 0; rest &= rest - 1) {
            int k = std::countr_zero(rest);
            if (of[static_cast<std::size_t>(k)] == bounds) return k;
        }
        return -1;
    };
    std::array<std::uint16_t, kSmallLatticeMaxSize * kSmallLatticeMaxSize> joins{};
    std::array<std::uint16_t, kSmallLatticeMaxSize * kSmallLatticeMaxSize> meets{};
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            int least =
                boundWithSet(up[static_cast<std::size_t>(i)] & up[static_cast<std::size_t>(j)], up);
            int greatest = boundWithSet(
                down[static_cast<std::size_t>(i)] & down[static_cast<std::size_t>(j)], down);
            if (least < 0 || greatest < 0) return FiniteLattice{};
            for (auto [x, y] : {std::pair{i, j}, std::pair{j, i}}) {
                joins[static_cast<std::size_t>(x * n + y)] = static_cast<std::uint16_t>(least);
                meets[static_cast<std::size_t>(x * n + y)] = static_cast<std::uint16_t>(greatest);
            }
        }
    }
    FiniteLattice lattice = emptyLattice(n);
    std::copy_n(joins.begin(), n * n, lattice.joinTable.begin());
    std::copy_n(meets.begin(), n * n, lattice.meetTable.begin());
    return lattice;
}

// The smallest encoding of the order over the relabellings that keep the elements sorted by the
// sizes of their down-sets and up-sets: an isomorphism keeps both, so isomorphic orders meet there,
// and only elements alike in both are ever swapped.
SmallOrder canonicalOrder(SmallOrder order, int n) {
    std::array<int, kSmallLatticeMaxSize> invariant{};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (smallBelow(order, n, j, i)) invariant[static_cast<std::size_t>(i)] += 16;
            if (smallBelow(order, n, i, j)) invariant[static_cast<std::size_t>(i)] += 1;
        }
    }
    // byInvariant holds the elements sorted; each block of equal invariants is permuted in place.
    std::vector<int> byInvariant(static_cast<std::size_t>(n));
    std::iota(byInvariant.begin(), byInvariant.end(), 0);
    std::sort(byInvariant.begin(), byInvariant.end(), [&](int a, int b) {
        return std::pair{invariant[static_cast<std::size_t>(a)], a} <
               std::pair{invariant[static_cast<std::size_t>(b)], b};
    });
    std::vector<std::pair<int, int>> blocks;  // [from, to) of byInvariant
    for (int from = 0; from < n;) {
        int to = from + 1;
        while (to < n &&
               invariant[static_cast<std::size_t>(byInvariant[static_cast<std::size_t>(to)])] ==
                   invariant[static_cast<std::size_t>(byInvariant[static_cast<std::size_t>(from)])])
            ++to;
        if (to - from > 1) blocks.emplace_back(from, to);
        from = to;
    }
    SmallOrder best = ~SmallOrder{0};
    for (;;) {
        std::array<int, kSmallLatticeMaxSize> label{};
        for (int k = 0; k < n; ++k)
            label[static_cast<std::size_t>(byInvariant[static_cast<std::size_t>(k)])] = k;
        SmallOrder relabelled = 0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (smallBelow(order, n, i, j))
                    relabelled |= SmallOrder{1} << (label[static_cast<std::size_t>(i)] * n +
                                                    label[static_cast<std::size_t>(j)]);
            }
        }
        best = std::min(best, relabelled);
        // The next combination of block permutations, like an odometer.
        std::size_t b = 0;
        while (b < blocks.size() && !std::next_permutation(byInvariant.begin() + blocks[b].first,
                                                           byInvariant.begin() + blocks[b].second))
            ++b;
        if (b == blocks.size()) return best;
    }
}

// The naturally labelled bounded posets on n elements whose inner elements 1..j-1 have the strict
// down-sets downs[1..j-1] (bit i: i lies below): each further inner element takes a down-closed set
// of the elements before it.
struct PosetEnumeration {
    int n = 0;  // elements, 0 the least and n-1 the greatest
    std::array<unsigned, kSmallLatticeMaxSize> downs{};  // strict down-sets of the inner elements
    std::set<SmallOrder> seen;                           // canonical orders of the lattices found
    std::vector<FiniteLattice>* found = nullptr;         // the lattices, one per isomorphism class
};

SmallOrder orderOf(const PosetEnumeration& e) {
    const int n = e.n;
    SmallOrder order = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            bool below = i == j || i == 0 || j == n - 1 ||
                         (j < n - 1 && ((e.downs[static_cast<std::size_t>(j)] >> i) & 1));
            if (below) order |= SmallOrder{1} << (i * n + j);
        }
    }
    return order;
}

// Chooses the down-set of inner element j; the recursion is as deep as there are inner elements.
void enumerateFrom(PosetEnumeration& e, int j) {
    if (j == e.n - 1) {
        SmallOrder order = orderOf(e);
        FiniteLattice lattice = latticeOfOrder(order, e.n);
        if (lattice.size == 0) return;
        if (e.seen.insert(canonicalOrder(order, e.n)).second) e.found->push_back(lattice);
        return;
    }
    const unsigned before = (1u << j) - 2u;  // inner elements 1..j-1
    for (unsigned down = 0; down <= before; ++down) {
        if ((down & ~before) != 0) continue;
        bool closed = true;
        for (int i = 1; i < j && closed; ++i) {
            if ((down >> i) & 1) closed = (e.downs[static_cast<std::size_t>(i)] & ~down) == 0;
        }
        if (!closed) continue;
        e.downs[static_cast<std::size_t>(j)] = down;
        enumerateFrom(e, j + 1);
    }
}

}  // namespace

FiniteLattice emptyLattice(int size) {
    FiniteLattice lattice;
    lattice.size = size;
    lattice.joinTable.assign(static_cast<std::size_t>(size * size), 0);
    lattice.meetTable.assign(static_cast<std::size_t>(size * size), 0);
    return lattice;
}

FiniteLattice renumberedByLinearExtension(const FiniteLattice& lattice,
                                          std::vector<int>& renumbered) {
    const int n = lattice.size;
    std::vector<int> order = linearExtension(lattice);
    renumbered.assign(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < n; ++k)
        renumbered[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;
    FiniteLattice result = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            std::size_t at = static_cast<std::size_t>(renumbered[static_cast<std::size_t>(i)] * n +
                                                      renumbered[static_cast<std::size_t>(j)]);
            result.joinTable[at] = static_cast<std::uint16_t>(
                renumbered[static_cast<std::size_t>(lattice.join(i, j))]);
            result.meetTable[at] = static_cast<std::uint16_t>(
                renumbered[static_cast<std::size_t>(lattice.meet(i, j))]);
        }
    }
    return result;
}

std::vector<std::pair<int, int>> coveringPairs(const FiniteLattice& lattice) {
    const int n = lattice.size;
    const std::size_t words = static_cast<std::size_t>(n + kWordBits - 1) / kWordBits;
    // downSet[e]: the elements at or below e, one bit each.
    std::vector<Word> downSet(static_cast<std::size_t>(n) * words, 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (lattice.below(i, j)) {
                downSet[static_cast<std::size_t>(j) * words +
                        static_cast<std::size_t>(i / kWordBits)] |= Word{1} << (i % kWordBits);
            }
        }
    }
    std::vector<int> order = linearExtension(lattice);
    std::vector<std::pair<int, int>> covers;
    std::vector<Word> reached(words);
    for (int j = 0; j < n; ++j) {
        // Going down from j in linear order, an element is covered by j exactly when it lies below
        // no lower cover found before it.
        std::fill(reached.begin(), reached.end(), 0);
        std::vector<int> lowerCovers;
        for (int k = n - 1; k >= 0; --k) {
            int i = order[static_cast<std::size_t>(k)];
            if (i == j || !lattice.below(i, j)) continue;
            if ((reached[static_cast<std::size_t>(i / kWordBits)] >> (i % kWordBits)) & 1) continue;
            lowerCovers.push_back(i);
            for (std::size_t w = 0; w < words; ++w) {
                reached[w] |= downSet[static_cast<std::size_t>(i) * words + w];
            }
        }
        std::sort(lowerCovers.begin(), lowerCovers.end());
        for (int i : lowerCovers) covers.emplace_back(i, j);
    }
    return covers;
}

std::vector<int> principalCongruence(const FiniteLattice& lattice, int a, int b,
                                     std::pair<int, int> keptApart, long* work) {
    const int n = lattice.size;
    UnionFind classes(n);
    std::vector<std::pair<int, int>> pending;
    // Every identified pair is followed through every join and meet with every element; the
    // pairs chain each class together, so compatibility carries over to the whole class.
    auto identify = [&](int x, int y) {
        if (!classes.unite(x, y)) return true;
        pending.emplace_back(x, y);
        return classes.find(keptApart.first) != classes.find(keptApart.second);
    };
    if (!identify(a, b)) return {};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (work != nullptr) *work += 2L * n;
        for (int z = 0; z < n; ++z) {
            if (!identify(lattice.join(x, z), lattice.join(y, z))) return {};
            if (!identify(lattice.meet(x, z), lattice.meet(y, z))) return {};
        }
    }
    std::vector<int> classOf(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e) classOf[static_cast<std::size_t>(e)] = classes.find(e);
    return classOf;
}

FiniteLattice quotientLattice(const FiniteLattice& lattice, std::vector<int>& classOf) {
    const int n = lattice.size;
    std::vector<int> numberOfRepresentative(static_cast<std::size_t>(n), -1);
    std::vector<int> representatives;
    for (int e = 0; e < n; ++e) {
        int r = classOf[static_cast<std::size_t>(e)];
        if (numberOfRepresentative[static_cast<std::size_t>(r)] < 0) {
            numberOfRepresentative[static_cast<std::size_t>(r)] =
                static_cast<int>(representatives.size());
            representatives.push_back(e);
        }
        classOf[static_cast<std::size_t>(e)] = numberOfRepresentative[static_cast<std::size_t>(r)];
    }
    const int m = static_cast<int>(representatives.size());
    FiniteLattice quotient = emptyLattice(m);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            int x = representatives[static_cast<std::size_t>(i)];
            int y = representatives[static_cast<std::size_t>(j)];
            std::size_t at = static_cast<std::size_t>(i * m + j);
            quotient.joinTable[at] =
                static_cast<std::uint16_t>(classOf[static_cast<std::size_t>(lattice.join(x, y))]);
            quotient.meetTable[at] =
                static_cast<std::uint16_t>(classOf[static_cast<std::size_t>(lattice.meet(x, y))]);
        }
    }
    return quotient;
}

const std::vector<FiniteLattice>& smallLattices() {
    static const std::vector<FiniteLattice> all = [] {
        std::vector<FiniteLattice> found{emptyLattice(1)};
        for (int n = 2; n <= kSmallLatticeMaxSize; ++n) {
            PosetEnumeration enumeration;
            enumeration.n = n;
            enumeration.found = &found;
            enumerateFrom(enumeration, 1);
        }
        return found;
    }();
    return all;
}

bool isLattice(const FiniteLattice& lattice) {
    const int n = lattice.size;
    for (int x = 0; x < n; ++x) {
        if (lattice.join(x, x) != x || lattice.meet(x, x) != x) return false;
        for (int y = 0; y < n; ++y) {
            if (lattice.join(x, y) != lattice.join(y, x) ||
                lattice.meet(x, y) != lattice.meet(y, x))
                return false;
            if (lattice.join(x, lattice.meet(x, y)) != x ||
                lattice.meet(x, lattice.join(x, y)) != x)
                return false;
            for (int z = 0; z < n; ++z) {
                if (lattice.join(lattice.join(x, y), z) != lattice.join(x, lattice.join(y, z)) ||
                    lattice.meet(lattice.meet(x, y), z) != lattice.meet(x, lattice.meet(y, z)))
                    return false;
            }
        }
    }
    return true;
}
