#include "evidence/lattice_enumeration.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <set>
#include <stdexcept>

namespace {

using UpSet = std::uint64_t;

bool hasBit(UpSet set, int e) { return (set >> e) & 1; }

// The search for the canonical form of one order: colours are refined by the colours of the
// elements above and below until they settle, then one element of the first cell of several is
// singled out, each in turn, and refined again, down to numberings with every colour once.
struct CanonicalSearch {
    int n = 0;                // elements 0..n-1
    std::vector<UpSet> up;    // up[i]: bit j when i ≤ j
    std::vector<UpSet> down;  // down[j]: bit i when i ≤ j
    std::vector<UpSet> best;  // the least encoding so far
    bool found = false;       // best holds one
    // Room that every refinement reuses.
    std::vector<int> signature;  // row e: e's colour, then its elements above, then below, counted
                                 // by colour
    std::vector<int> byColour;   // the elements sorted by their rows
};

// Colours 0..k-1 in the order of the given ones.
int rankColours(std::vector<int>& colour) {
    std::vector<int> values = colour;
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (int& c : colour)
        c = static_cast<int>(std::lower_bound(values.begin(), values.end(), c) - values.begin());
    return static_cast<int>(values.size());
}

// Colours 0..k-1 of the elements, refined until a round splits no colour; the new colour of an
// element orders first by its old one, so the refinement only splits cells in place. The first
// colours come from the sizes of the down-sets, so the final numbering is a linear extension.
void refine(CanonicalSearch& search, std::vector<int>& colour) {
    const int n = search.n;
    const std::size_t width = 2 * static_cast<std::size_t>(n) + 1;
    int colours = rankColours(colour);
    search.signature.resize(width * static_cast<std::size_t>(n));
    search.byColour.resize(static_cast<std::size_t>(n));
    auto row = [&](int e) { return search.signature.begin() + static_cast<long>(width) * e; };
    for (;;) {
        std::fill(search.signature.begin(), search.signature.end(), 0);
        for (int e = 0; e < n; ++e) {
            auto counts = row(e);
            counts[0] = colour[static_cast<std::size_t>(e)];
            const UpSet self = UpSet{1} << e;
            for (UpSet rest = search.up[static_cast<std::size_t>(e)] & ~self; rest != 0;
                 rest &= rest - 1)
                ++counts[1 + colour[static_cast<std::size_t>(std::countr_zero(rest))]];
            for (UpSet rest = search.down[static_cast<std::size_t>(e)] & ~self; rest != 0;
                 rest &= rest - 1)
                ++counts[1 + n + colour[static_cast<std::size_t>(std::countr_zero(rest))]];
        }
        auto rowLess = [&](int a, int b) {
            return std::lexicographical_compare(row(a), row(a) + static_cast<long>(width), row(b),
                                                row(b) + static_cast<long>(width));
        };
        std::iota(search.byColour.begin(), search.byColour.end(), 0);
        std::sort(search.byColour.begin(), search.byColour.end(), rowLess);
        int next = -1;
        for (int k = 0; k < n; ++k) {
            const int e = search.byColour[static_cast<std::size_t>(k)];
            if (k == 0 || rowLess(search.byColour[static_cast<std::size_t>(k - 1)], e)) ++next;
            colour[static_cast<std::size_t>(e)] = next;
        }
        if (next + 1 == colours) return;
        colours = next + 1;
    }
}

// Two elements with the same elements strictly above and strictly below: swapping them is an
// automorphism, so singling out either leads to the same forms.
bool twins(const CanonicalSearch& search, int a, int b) {
    const UpSet both = (UpSet{1} << a) | (UpSet{1} << b);
    return (search.up[static_cast<std::size_t>(a)] & ~both) ==
               (search.up[static_cast<std::size_t>(b)] & ~both) &&
           (search.down[static_cast<std::size_t>(a)] & ~both) ==
               (search.down[static_cast<std::size_t>(b)] & ~both);
}

void searchFrom(CanonicalSearch& search, std::vector<int> colour) {
    refine(search, colour);
    const int n = search.n;
    // The first colour with several elements.
    std::vector<int> count(static_cast<std::size_t>(n), 0);
    for (int c : colour) ++count[static_cast<std::size_t>(c)];
    int cell = -1;
    for (int c = 0; c < n && cell < 0; ++c) {
        if (count[static_cast<std::size_t>(c)] > 1) cell = c;
    }
    if (cell < 0) {
        std::vector<UpSet> form(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (hasBit(search.up[static_cast<std::size_t>(i)], j))
                    form[static_cast<std::size_t>(colour[static_cast<std::size_t>(i)])] |=
                        UpSet{1} << colour[static_cast<std::size_t>(j)];
            }
        }
        if (!search.found || form < search.best) search.best = std::move(form);
        search.found = true;
        return;
    }
    std::vector<int> tried;
    for (int v = 0; v < n; ++v) {
        if (colour[static_cast<std::size_t>(v)] != cell) continue;
        if (std::any_of(tried.begin(), tried.end(), [&](int u) { return twins(search, u, v); }))
            continue;
        tried.push_back(v);
        std::vector<int> singled(static_cast<std::size_t>(n));
        for (int e = 0; e < n; ++e) {
            int c = colour[static_cast<std::size_t>(e)];
            singled[static_cast<std::size_t>(e)] = 2 * c + (c == cell && e != v ? 1 : 0);
        }
        searchFrom(search, std::move(singled));
    }
}

std::vector<UpSet> canonicalFormOfOrder(const std::vector<UpSet>& up) {
    CanonicalSearch search;
    search.n = static_cast<int>(up.size());
    search.up = up;
    search.down.assign(up.size(), 0);
    for (int i = 0; i < search.n; ++i) {
        for (int j = 0; j < search.n; ++j) {
            if (hasBit(up[static_cast<std::size_t>(i)], j))
                search.down[static_cast<std::size_t>(j)] |= UpSet{1} << i;
        }
    }
    std::vector<int> colour(up.size());
    for (std::size_t e = 0; e < up.size(); ++e) colour[e] = std::popcount(search.down[e]);
    searchFrom(search, std::move(colour));
    return search.best;
}

std::vector<UpSet> upSetsOf(const FiniteLattice& lattice) {
    std::vector<UpSet> up(static_cast<std::size_t>(lattice.size), 0);
    for (int i = 0; i < lattice.size; ++i) {
        for (int j = 0; j < lattice.size; ++j) {
            if (lattice.below(i, j)) up[static_cast<std::size_t>(i)] |= UpSet{1} << j;
        }
    }
    return up;
}

// The lattices of one size made from those one smaller, each given by its canonical form, whose
// numbering puts 0 least and size-1 greatest.
struct AtomAddition {
    std::vector<UpSet> up;                          // the smaller lattice's up-sets
    FiniteLattice lattice;                          // the same with its tables
    std::set<std::vector<UpSet>>* forms = nullptr;  // the larger lattices found
};

// Whether the new atom a may lie below exactly the elements of above (and itself): above is an
// up-set without 0, and a meet of two of its elements is in it or 0 (then a is their new meet).
// The join of a and any other element x then exists too: two least elements u, v of above over x
// would have a meet above x, so in above, so u = v.
bool atomFits(const AtomAddition& step, UpSet above) {
    const FiniteLattice& lattice = step.lattice;
    for (UpSet rest = above; rest != 0; rest &= rest - 1) {
        const int x = std::countr_zero(rest);
        for (UpSet others = rest & (rest - 1); others != 0; others &= others - 1) {
            int meet = lattice.meet(x, std::countr_zero(others));
            if (meet != 0 && !hasBit(above, meet)) return false;
        }
    }
    return true;
}

void addAtom(AtomAddition& step, UpSet above) {
    const int m = step.lattice.size;
    std::vector<UpSet> up = step.up;
    up[0] |= UpSet{1} << m;
    up.push_back(above | (UpSet{1} << m));
    step.forms->insert(canonicalFormOfOrder(up));
}

// Chooses whether element e (and so far every element above it) lies above the new atom, from
// the greatest element down: the numbering is a linear extension, so everything above e is
// decided before e.
void chooseUpSet(AtomAddition& step, int e, UpSet above) {
    if (e == 0) {
        if (atomFits(step, above)) addAtom(step, above);
        return;
    }
    chooseUpSet(step, e - 1, above);
    const UpSet strictlyAbove = step.up[static_cast<std::size_t>(e)] & ~(UpSet{1} << e);
    if ((strictlyAbove & ~above) == 0) chooseUpSet(step, e - 1, above | (UpSet{1} << e));
}

}  // namespace

std::vector<std::uint64_t> canonicalForm(const FiniteLattice& lattice) {
    if (lattice.size > kCanonicalFormMaxSize)
        throw std::invalid_argument("a canonical form holds at most 64 elements");
    return canonicalFormOfOrder(upSetsOf(lattice));
}

bool isomorphic(const FiniteLattice& a, const FiniteLattice& b) {
    return a.size == b.size && canonicalForm(a) == canonicalForm(b);
}

FiniteLattice latticeOfUpSets(const std::vector<std::uint64_t>& upSets) {
    const int n = static_cast<int>(upSets.size());
    std::vector<UpSet> down(upSets.size(), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (hasBit(upSets[static_cast<std::size_t>(i)], j))
                down[static_cast<std::size_t>(j)] |= UpSet{1} << i;
        }
    }
    // A least upper bound is an upper bound whose own up-set is the set of all upper bounds.
    auto boundWithSet = [](UpSet bounds, const std::vector<UpSet>& of) {
        for (UpSet rest = bounds; rest != 0; rest &= rest - 1) {
            int k = std::countr_zero(rest);
            if (of[static_cast<std::size_t>(k)] == bounds) return k;
        }
        return -1;
    };
    FiniteLattice lattice = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            int join = boundWithSet(
                upSets[static_cast<std::size_t>(i)] & upSets[static_cast<std::size_t>(j)], upSets);
            int meet = boundWithSet(
                down[static_cast<std::size_t>(i)] & down[static_cast<std::size_t>(j)], down);
            if (join < 0 || meet < 0) return FiniteLattice{};
            lattice.joinTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(join);
            lattice.meetTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(meet);
        }
    }
    return lattice;
}

std::vector<FiniteLattice> latticesOneLarger(const std::vector<FiniteLattice>& lattices) {
    std::set<std::vector<UpSet>> forms;
    for (const FiniteLattice& smaller : lattices) {
        if (smaller.size + 1 > kEnumerationMaxSize)
            throw std::invalid_argument("the lattices are enumerated up to 13 elements");
        if (smaller.size == 1) {
            forms.insert(std::vector<UpSet>{3, 2});
            continue;
        }
        AtomAddition step;
        step.up = upSetsOf(smaller);
        step.lattice = smaller;
        step.forms = &forms;
        // The greatest element lies above every atom.
        const int top = smaller.size - 1;
        chooseUpSet(step, top - 1, UpSet{1} << top);
    }
    std::vector<FiniteLattice> larger;
    for (const std::vector<UpSet>& form : forms) larger.push_back(latticeOfUpSets(form));
    return larger;
}

std::vector<std::vector<FiniteLattice>> latticesBySize(int maxSize) {
    if (maxSize > kEnumerationMaxSize)
        throw std::invalid_argument("the lattices are enumerated up to 13 elements");
    std::vector<std::vector<FiniteLattice>> bySize(static_cast<std::size_t>(std::max(maxSize, 0)) +
                                                   1);
    for (int n = 1; n <= maxSize; ++n) {
        bySize[static_cast<std::size_t>(n)] =
            n == 1 ? std::vector<FiniteLattice>{emptyLattice(1)}
                   : latticesOneLarger(bySize[static_cast<std::size_t>(n - 1)]);
    }
    return bySize;
}
