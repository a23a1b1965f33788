/*
 * Builds finite lattices as join and meet tables from a name, a JSON value or a file, checks them,
 * writes them as JSON and finds a familiar name for one. givenLattice chooses the route: a name is
 * split into factors whose lattices are multiplied, and a file is parsed and read either from its
 * tables or from its covers. Tables must pass latticeFault, while covers are closed into an order
 * whose joins and meets are then searched. Input that fails raises std::invalid_argument with the
 * reason. Elements are numbered from 0, and entry (i, j) of a table stands at i * size + j.
 */
#include "evidence/lattice_catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "verify/evidence_document.hpp"

namespace {

using Word = std::uint64_t;
constexpr int kWordBits = 64;

// A relation on the elements as one row of bits per element: bit j of row i is (i, j).
struct ElementRows {
    int size = 0;            // elements 0..size-1
    std::size_t words = 0;   // words per row
    std::vector<Word> bits;  // row i from i * words

    // The word count is rounded up: 64 elements take one word, 65 take two. The members must stay
    // declared in this order, since bits is sized from words and words from n. Bits past the last
    // element stay 0, which lets sameRow compare whole words.
    explicit ElementRows(int n)
        : size(n),
          words(static_cast<std::size_t>(n + kWordBits - 1) / kWordBits),
          bits(static_cast<std::size_t>(n) * words, 0) {}
    Word* row(int i) { return bits.data() + static_cast<std::size_t>(i) * words; }
    const Word* row(int i) const { return bits.data() + static_cast<std::size_t>(i) * words; }
    bool has(int i, int j) const { return (row(i)[j / kWordBits] >> (j % kWordBits)) & 1; }
    // For j = 70 this sets bit 6 of the row's word 1.
    void set(int i, int j) { row(i)[j / kWordBits] |= Word{1} << (j % kWordBits); }
};

// Whether row a of one relation and row b of another hold the same members, after intersecting
// row a with row c when c is not negative.
bool sameRow(const ElementRows& rows, int a, int c, int b) {
    // All rows come from the one relation passed in. Mind the order of the arguments: c, the row
    // to intersect with, stands before b, the row compared against.
    for (std::size_t w = 0; w < rows.words; ++w) {
        Word left = rows.row(a)[w] & (c < 0 ? ~Word{0} : rows.row(c)[w]);
        if (left != rows.row(b)[w]) return false;
    }
    return true;
}

// The first member of row a ∩ row b that is not in row of e, or -1.
int firstMissing(const ElementRows& rows, int a, int b, int e) {
    for (int k = 0; k < rows.size; ++k) {
        if (rows.has(a, k) && rows.has(b, k) && !rows.has(e, k)) return k;
    }
    return -1;
}

// The inner part of a double index, without the outer brackets that callers add: pair(2, 5) gives
// 2][5.
std::string pair(int i, int j) { return std::to_string(i) + "][" + std::to_string(j); }

// The up-sets (i ≤ j in row i) and the down-sets (row j) of an order.
struct OrderSets {
    // The two relations are each other's transpose. Keeping both lets one routine serve joins and
    // meets: on up it finds least upper bounds, on down greatest lower bounds.
    ElementRows up;
    ElementRows down;
    explicit OrderSets(int n) : up(n), down(n) {}
};

// Reads the join table alone and fills both relations in one pass. On tables not yet checked the
// result need not be an order, which is why latticeFault tests it further.
OrderSets orderOfJoin(const FiniteLattice& lattice) {
    OrderSets order(lattice.size);
    for (int i = 0; i < lattice.size; ++i) {
        for (int j = 0; j < lattice.size; ++j) {
            if (lattice.join(i, j) == j) {
                order.up.set(i, j);
                order.down.set(j, i);
            }
        }
    }
    return order;
}

// The least of the common upper bounds of i and j (rows of sets), or -1 when there is none.
int leastOfBoth(const ElementRows& sets, int i, int j) {
    // The wanted k is the one whose row equals the intersection of rows i and j. In M3, with atoms
    // 1, 2, 3 and top 4, the up-sets {1, 4} and {2, 4} meet in {4}, the up-set of 4, so 1 and 2
    // have the join 4. In an order no two elements share a row, so at most one k fits. Given
    // down-sets, the same search yields the greatest lower bound.
    for (int k = 0; k < sets.size; ++k) {
        if (sets.has(i, k) && sets.has(j, k) && sameRow(sets, i, j, k)) return k;
    }
    return -1;
}

// A number written in decimal, nothing else; -1 when it is none or exceeds the bound.
int boundedNumber(std::string_view text, int bound) {
    int value = 0;
    // Seven digits fit an int, so the length test leaves no room for overflow.
    if (text.empty() || text.size() > 7) return -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > bound) return -1;
    // from_chars accepts a minus sign, so "-0" would otherwise pass as 0. Leading zeros are
    // allowed: "007" is 7.
    if (!(text[0] >= '0' && text[0] <= '9')) return -1;
    return value;
}

// Ends the messages about unknown names. A new kind of name has to be added here, in namedFactor
// and in looksLikeFactor.
const char* const kNamesSaid =
    "a lattice is 2, chain:N, 2^N, M3, M:N, N5, a product such as chain:2xchain:3, or a JSON file "
    "of a lattice";

std::string tooLarge(std::string_view name) {
    return "the lattice " + std::string(name) + " has more than " +
           std::to_string(kGivenLatticeMaxSize) + " elements";
}

// One factor: every name but a product. The size bound is checked before a table is built.
FiniteLattice namedFactor(std::string_view name) {
    // Two bounds give two messages: text that boundedNumber refuses is said to need a number,
    // while a number above the caller's own bound is reported as a lattice that is too large.
    auto number = [&](std::string_view digits, int bound) {
        int value = boundedNumber(digits, 1 << 20);
        if (value < 0) {
            throw std::invalid_argument("\"" + std::string(name) +
                                        "\" needs a number: " + kNamesSaid);
        }
        if (value > bound) throw std::invalid_argument(tooLarge(name));
        return value;
    };
    if (name == "2") return chainLattice(2);
    if (name == "M3") return diamondLattice(3);
    if (name == "N5") return pentagonLattice();
    if (name.starts_with("chain:")) {
        int size = number(name.substr(6), kGivenLatticeMaxSize);
        // An empty chain would have no least element, and the code below takes element 0 for
        // granted.
        if (size < 1) throw std::invalid_argument("a chain has at least one element");
        return chainLattice(size);
    }
    // The number counts the atoms; the least and the greatest element come on top, hence the bound
    // lowered by 2. M:0 is the chain of two elements and M:1 that of three.
    if (name.starts_with("M:"))
        return diamondLattice(number(name.substr(2), kGivenLatticeMaxSize - 2));
    // Here the bound applies to the exponent, so the largest table has 2^10 = 1024 elements a
    // side. 2^0 is the lattice of one element.
    if (name.starts_with("2^")) return subsetLattice(number(name.substr(2), 10));
    throw std::invalid_argument("unknown lattice \"" + std::string(name) + "\": " + kNamesSaid);
}

// Cuts at each x, which works because no factor's name contains that letter. There is at least one
// part, and empty parts are kept: "2x" gives "2" and "", and the empty one is later refused. The
// parts are views into name, so its text must outlive them.
std::vector<std::string_view> factorsOf(std::string_view name) {
    std::vector<std::string_view> factors;
    for (std::size_t from = 0;;) {
        std::size_t at = name.find('x', from);
        factors.push_back(name.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) return factors;
        from = at + 1;
    }
}

// Looks at the prefix, not at the number behind it. So "chain:abc" counts as a lattice name and
// namedFactor can complain about its number, instead of a file of that name being looked for.
bool looksLikeFactor(std::string_view factor) {
    return factor == "2" || factor == "M3" || factor == "N5" || factor.starts_with("chain:") ||
           factor.starts_with("M:") || factor.starts_with("2^");
}

// The reference points into value and is good only as long as value lives.
const nlohmann::json& field(const nlohmann::json& value, const char* name) {
    auto at = value.find(name);
    if (at == value.end()) throw std::invalid_argument(std::string("no \"") + name + "\" field");
    return *at;
}

int elementOfJson(const nlohmann::json& value, int n, const std::string& where) {
    // The range is tested on the wide type before the value is narrowed to int. A number written
    // with a fraction, such as 2.0, is no integer here and is refused.
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() >= n) {
        throw std::invalid_argument(where + " is " + value.dump() + ", not an element 0.." +
                                    std::to_string(n - 1));
    }
    return value.get<int>();
}

// Entries are assigned in place, so table must already have room for n * n of them. Each has been
// found to lie below n before it is narrowed to 16 bits.
void readTable(const nlohmann::json& value, const char* name, int n,
               std::vector<std::uint16_t>& table) {
    const nlohmann::json& rows = field(value, name);
    if (!rows.is_array() || rows.size() != static_cast<std::size_t>(n)) {
        throw std::invalid_argument(std::string("\"") + name + "\" is not a list of " +
                                    std::to_string(n) + " rows");
    }
    for (int i = 0; i < n; ++i) {
        const nlohmann::json& row = rows[static_cast<std::size_t>(i)];
        if (!row.is_array() || row.size() != static_cast<std::size_t>(n)) {
            throw std::invalid_argument(std::string(name) + "[" + std::to_string(i) +
                                        "] is not a row of " + std::to_string(n) + " elements");
        }
        for (int j = 0; j < n; ++j) {
            table[static_cast<std::size_t>(i * n + j)] = static_cast<std::uint16_t>(elementOfJson(
                row[static_cast<std::size_t>(j)], n, std::string(name) + "[" + pair(i, j) + "]"));
        }
    }
}

// Checks the form of the list and the range of its elements, but not that a pair is a true cover:
// latticeOfCovers takes any pairs that generate the order, and checkCoversAgree compares them with
// the tables.
std::vector<std::pair<int, int>> coverPairs(const nlohmann::json& covers, int n) {
    if (!covers.is_array()) throw std::invalid_argument("\"covers\" is not a list of pairs");
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t k = 0; k < covers.size(); ++k) {
        const nlohmann::json& cover = covers[k];
        const std::string where = "covers[" + std::to_string(k) + "]";
        if (!cover.is_array() || cover.size() != 2)
            throw std::invalid_argument(where + " is not a pair [lower, upper]");
        int lower = elementOfJson(cover[0], n, where + "[0]");
        int upper = elementOfJson(cover[1], n, where + "[1]");
        // The order is reflexive anyway, so such a pair would otherwise vanish without a word.
        if (lower == upper) {
            throw std::invalid_argument(where + " puts " + std::to_string(lower) + " below itself");
        }
        pairs.emplace_back(lower, upper);
    }
    return pairs;
}

// Why i and j have no join (no meet): no common upper (lower) bound, or none least (greatest).
std::string missingBound(const ElementRows& sets, int i, int j, bool join) {
    // The search has already failed when this runs; the second scan finds out which way. Two
    // elements without any covers have no common bound at all, while two with several minimal
    // upper bounds have no least one.
    bool anyBound = false;
    for (int k = 0; k < sets.size && !anyBound; ++k) anyBound = sets.has(i, k) && sets.has(j, k);
    const std::string bound = join ? "upper" : "lower";
    return "the covers give " + std::to_string(i) + " and " + std::to_string(j) + " no " +
           (join ? "join" : "meet") + ": " +
           (anyBound
                ? "their " + bound + " bounds have no " + (join ? "least" : "greatest") + " one"
                : "they have no " + bound + " bound");
}

// The order that the pairs generate, with its joins and meets, or the fault that stops it.
FiniteLattice latticeOfCovers(const nlohmann::json& covers, int n) {
    // The steps build on each other: the pairs are closed under transitivity, then cycles are
    // refused, then the down-sets are copied from the finished up-sets, and only then are bounds
    // searched. Pairs that follow from others do no harm: 0<1, 1<2 and 0<2 give the same chain as
    // the first two alone.
    OrderSets order(n);
    for (int e = 0; e < n; ++e) {
        order.up.set(e, e);
        order.down.set(e, e);
    }
    for (auto [lower, upper] : coverPairs(covers, n)) order.up.set(lower, upper);
    // The transitive closure, row by row: whatever lies above a member of a row lies above the
    // row's element (Warshall's order of the middle element).
    for (int middle = 0; middle < n; ++middle) {
        for (int i = 0; i < n; ++i) {
            // For 0<1 and 1<2, when middle is 1, row 0 = {0, 1} takes in row 1 = {1, 2} and
            // becomes {0, 1, 2}. The middle element must be the outer loop, or longer paths could
            // be missed in a single run.
            if (!order.up.has(i, middle)) continue;
            for (std::size_t w = 0; w < order.up.words; ++w)
                order.up.row(i)[w] |= order.up.row(middle)[w];
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (!order.up.has(i, j)) continue;
            // After the closure a cycle of any length shows up as two different elements that lie
            // below each other. It must be caught here, because leastOfBoth counts on distinct
            // elements having distinct rows.
            if (i != j && order.up.has(j, i)) {
                throw std::invalid_argument("the covers make a cycle: " + std::to_string(i) +
                                            " lies below " + std::to_string(j) + " and " +
                                            std::to_string(j) + " below " + std::to_string(i));
            }
            order.down.set(j, i);
        }
    }
    FiniteLattice lattice = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        // Join and meet are symmetric, so half the pairs are searched and each result is written
        // to both (i, j) and (j, i). On the diagonal the two writes hit the same cell.
        for (int j = i; j < n; ++j) {
            const int join = leastOfBoth(order.up, i, j);
            const int meet = leastOfBoth(order.down, i, j);
            if (join < 0) throw std::invalid_argument(missingBound(order.up, i, j, true));
            if (meet < 0) throw std::invalid_argument(missingBound(order.down, i, j, false));
            for (auto [x, y] : {std::pair{i, j}, std::pair{j, i}}) {
                lattice.joinTable[static_cast<std::size_t>(x * n + y)] =
                    static_cast<std::uint16_t>(join);
                lattice.meetTable[static_cast<std::size_t>(x * n + y)] =
                    static_cast<std::uint16_t>(meet);
            }
        }
    }
    return lattice;
}

std::string coverText(std::pair<int, int> cover) {
    return std::to_string(cover.first) + "<" + std::to_string(cover.second);
}

// Covers given beside the tables are the tables' covering pairs, each once.
void checkCoversAgree(const nlohmann::json& covers, const FiniteLattice& lattice) {
    // Compares in both directions and reports a missing cover before a surplus one. Each list is
    // sorted before it is searched, as binary_search requires.
    std::vector<std::pair<int, int>> fromTables = coveringPairs(lattice);
    std::vector<std::pair<int, int>> listed = coverPairs(covers, lattice.size);
    std::sort(listed.begin(), listed.end());
    for (const std::pair<int, int>& cover : fromTables) {
        if (!std::binary_search(listed.begin(), listed.end(), cover)) {
            throw std::invalid_argument("the covers and the tables disagree: " + coverText(cover) +
                                        " is a covering pair of the tables, not listed in "
                                        "\"covers\"");
        }
    }
    std::sort(fromTables.begin(), fromTables.end());
    for (const std::pair<int, int>& cover : listed) {
        if (!std::binary_search(fromTables.begin(), fromTables.end(), cover)) {
            throw std::invalid_argument("the covers and the tables disagree: \"covers\" lists " +
                                        coverText(cover) +
                                        ", which is not a covering pair of the tables");
        }
    }
}

// Elements with exactly one lower cover: those that are no join of smaller ones.
std::vector<int> joinIrreducibles(const FiniteLattice& lattice) {
    // The least element has no lower cover and so drops out. In N5 the elements 1, 2 and 3 have
    // one lower cover each and 4 has two, which leaves {1, 2, 3}.
    std::vector<int> lowerCovers(static_cast<std::size_t>(lattice.size), 0);
    for (auto [lower, upper] : coveringPairs(lattice))
        ++lowerCovers[static_cast<std::size_t>(upper)];
    std::vector<int> irreducibles;
    for (int e = 0; e < lattice.size; ++e) {
        if (lowerCovers[static_cast<std::size_t>(e)] == 1) irreducibles.push_back(e);
    }
    return irreducibles;
}

// The sizes of the chains whose product the lattice is, or nothing. The join-irreducibles of a
// product of chains fall into disjoint chains, one per factor, a factor one longer than its chain.
// Conversely, when they do, counting the irreducibles of each chain below an element maps the
// lattice into the product of those chains, and the map reflects the order and is one-to-one (an
// element is the join of the irreducibles below it, and those of a chain below it are the first
// ones of the chain, as many as it counts): the lattice is that product when the sizes agree.
std::vector<int> chainFactors(const FiniteLattice& lattice) {
    // For N5 the irreducibles 1, 2, 3 form the chains {1, 2} and {3}; the product of chains of 3
    // and 2 would have 6 elements, not 5, so there is no answer. The lattice of one element has no
    // irreducibles and also returns an empty list, which knownAs tells apart by the size.
    std::vector<int> irreducibles = joinIrreducibles(lattice);
    const std::size_t k = irreducibles.size();
    auto comparable = [&](std::size_t a, std::size_t b) {
        return lattice.below(irreducibles[a], irreducibles[b]) ||
               lattice.below(irreducibles[b], irreducibles[a]);
    };
    // chainOf[a]: the chain of irreducibles[a], joined through comparable pairs.
    std::vector<std::size_t> chainOf(k);
    // Each irreducible starts as a chain of its own, labelled with its index.
    std::iota(chainOf.begin(), chainOf.end(), 0);
    for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t b = 0; b < a; ++b) {
            if (!comparable(a, b)) continue;
            // A copy is needed, since the loop below overwrites chainOf[a] itself while it is
            // still comparing with the old label.
            const std::size_t from = chainOf[a];
            for (std::size_t& c : chainOf) {
                if (c == from) c = chainOf[b];
            }
        }
    }
    // Merging links elements through a third one: with 1 below both 2 and 3, all three get one
    // label though 2 and 3 are incomparable. Such a group is no chain, so the lattice is no
    // product of chains.
    for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t b = 0; b < a; ++b) {
            if (chainOf[a] == chainOf[b] && !comparable(a, b)) return {};
        }
    }
    std::vector<int> factors;
    long long productSize = 1;
    for (std::size_t c = 0; c < k; ++c) {
        const int length = static_cast<int>(std::count(chainOf.begin(), chainOf.end(), c));
        // Labels that were merged into another have no members left.
        if (length == 0) continue;
        factors.push_back(length + 1);
        productSize *= length + 1;
        // Stopping here also keeps the product from growing beyond what its type can hold.
        if (productSize > lattice.size) return {};
    }
    if (productSize != lattice.size) return {};
    // The order of the factors depends on how the elements are numbered; sorted, isomorphic
    // lattices give the same list.
    std::sort(factors.begin(), factors.end());
    return factors;
}

// The elements other than the least and the greatest.
std::vector<int> middleElements(const FiniteLattice& lattice) {
    // Meeting, or joining, all elements one after another ends at the least, or the greatest,
    // wherever these are numbered. In a lattice of one or two elements nothing is left between
    // them.
    int least = 0;
    int greatest = 0;
    for (int e = 1; e < lattice.size; ++e) {
        least = lattice.meet(least, e);
        greatest = lattice.join(greatest, e);
    }
    std::vector<int> middle;
    for (int e = 0; e < lattice.size; ++e) {
        if (e != least && e != greatest) middle.push_back(e);
    }
    return middle;
}

// Counts each unordered pair once, whichever of the two lies below.
int comparablePairs(const FiniteLattice& lattice, const std::vector<int>& elements) {
    int count = 0;
    for (std::size_t a = 0; a < elements.size(); ++a) {
        for (std::size_t b = a + 1; b < elements.size(); ++b) {
            if (lattice.below(elements[a], elements[b]) || lattice.below(elements[b], elements[a]))
                ++count;
        }
    }
    return count;
}

}  // namespace

// The elements are ordered as their numbers, so the join is the larger number and the meet the
// smaller.
FiniteLattice chainLattice(int size) {
    FiniteLattice chain = emptyLattice(size);
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            chain.joinTable[static_cast<std::size_t>(i * size + j)] =
                static_cast<std::uint16_t>(std::max(i, j));
            chain.meetTable[static_cast<std::size_t>(i * size + j)] =
                static_cast<std::uint16_t>(std::min(i, j));
        }
    }
    return chain;
}

// An element's number is the bit mask of its subset, so union and intersection are bit operations:
// 3 and 5 join to 7 and meet in 1. The caller has to keep atoms small enough for the shift and for
// 16-bit entries.
FiniteLattice subsetLattice(int atoms) {
    const int n = 1 << atoms;
    FiniteLattice subsets = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            subsets.joinTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(i | j);
            subsets.meetTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(i & j);
        }
    }
    return subsets;
}

// Element 0 is the least, 1 to atoms are the pairwise incomparable atoms, and the last number is
// the greatest.
FiniteLattice diamondLattice(int atoms) {
    const int n = atoms + 2;
    const int top = n - 1;
    FiniteLattice diamond = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The cases are tried in order: equal elements or a neutral one give the other
            // operand, and the rest goes to the top for a join or to 0 for a meet. With three
            // atoms, 1 and 2 join to 4 and meet in 0, while 1 and 4 join to 4 and meet in 1.
            int join = i == j || j == 0 ? i : i == 0 ? j : top;
            int meet = i == j || j == top ? i : i == top ? j : 0;
            diamond.joinTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(join);
            diamond.meetTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(meet);
        }
    }
    return diamond;
}

FiniteLattice pentagonLattice() {
    // 0 < 1 < 2 < 4 and 0 < 3 < 4.
    const int n = 5;
    // The -1 is never compared, because the branch for element 3 comes before the one that uses
    // ranks.
    const int rank[n] = {0, 1, 2, -1, 3};  // on the long side; 3 is alone
    FiniteLattice pentagon = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            int join = 0;
            int meet = 0;
            if (i == j) {
                join = meet = i;
            } else if (i == 3 || j == 3) {
                int other = i == 3 ? j : i;
                // Element 3 is comparable only with 0 and 4, besides itself. So 3 and 2 join to 4
                // and meet in 0, but 3 and 0 join to 3, and 3 and 4 meet in 3.
                join = other == 0 ? 3 : 4;
                meet = other == 4 ? 3 : 0;
            } else {
                join = rank[i] > rank[j] ? i : j;
                meet = rank[i] > rank[j] ? j : i;
            }
            pentagon.joinTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(join);
            pentagon.meetTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(meet);
        }
    }
    return pentagon;
}

// The pair (ia, ib) gets the number ia * b.size + ib, and both operations work on each part
// separately. For chains of 2 and 3, element 2 is (0, 2) and 3 is (1, 0); they join to (1, 2),
// which is 5, and meet in (0, 0), which is 0. The size of the product is not checked here, so
// callers must bound it first.
FiniteLattice productLattice(const FiniteLattice& a, const FiniteLattice& b) {
    const int n = a.size * b.size;
    FiniteLattice product = emptyLattice(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            int ia = i / b.size, ib = i % b.size, ja = j / b.size, jb = j % b.size;
            product.joinTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(a.join(ia, ja) * b.size + b.join(ib, jb));
            product.meetTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(a.meet(ia, ja) * b.size + b.meet(ib, jb));
        }
    }
    return product;
}

// Each part between the x's has to look like a factor, so one misspelt part makes the whole text
// no lattice name.
bool looksLikeLatticeName(std::string_view text) {
    std::vector<std::string_view> factors = factorsOf(text);
    return std::all_of(factors.begin(), factors.end(), looksLikeFactor);
}

FiniteLattice namedLattice(std::string_view name) {
    std::vector<std::string_view> factors = factorsOf(name);
    FiniteLattice product = namedFactor(factors[0]);
    for (std::size_t k = 1; k < factors.size(); ++k) {
        FiniteLattice factor = namedFactor(factors[k]);
        // The sizes are multiplied in a wider type and tested before the product's tables are
        // allocated.
        if (static_cast<long long>(product.size) * factor.size > kGivenLatticeMaxSize)
            throw std::invalid_argument(tooLarge(name));
        product = productLattice(product, factor);
    }
    return product;
}

FiniteLattice latticeOfJson(const nlohmann::json& value) {
    if (!value.is_object()) throw std::invalid_argument("not a JSON object");
    // An evidence document: its countermodel, when it has one.
    if (!value.contains("elements") &&
        (value.contains("countermodel") || value.contains("verdict"))) {
        auto countermodel = value.find("countermodel");
        if (countermodel == value.end() || countermodel->is_null())
            throw std::invalid_argument("the evidence holds no countermodel");
        // An "elements" field of the document itself takes precedence; without one the same
        // reading is applied to the nested countermodel.
        return latticeOfJson(*countermodel);
    }
    const nlohmann::json& elements = field(value, "elements");
    if (!elements.is_number_integer() || elements.get<long long>() < 1 ||
        elements.get<long long>() > kGivenLatticeMaxSize) {
        throw std::invalid_argument("\"elements\" is " + elements.dump() + ", not a count 1.." +
                                    std::to_string(kGivenLatticeMaxSize));
    }
    const int n = elements.get<int>();
    // One table is enough to choose this route, so a value with "join" but no "meet" is told about
    // the missing field even if it has covers.
    const bool tables = value.contains("join") || value.contains("meet");
    if (!tables && !value.contains("covers"))
        throw std::invalid_argument("neither \"join\" and \"meet\" tables nor \"covers\"");
    if (!tables) return latticeOfCovers(value["covers"], n);
    FiniteLattice lattice = emptyLattice(n);
    readTable(value, "join", n, lattice.joinTable);
    readTable(value, "meet", n, lattice.meetTable);
    // The covers are compared only after the tables have proved to be a lattice, since covering
    // pairs make sense only for an order.
    if (std::string fault = latticeFault(lattice); !fault.empty())
        throw std::invalid_argument(fault);
    if (value.contains("covers")) checkCoversAgree(value["covers"], lattice);
    return lattice;
}

// Writes covers and both tables, a form that latticeOfJson reads back, comparing the two
// descriptions. The ordered type keeps the fields in the order in which they are added.
nlohmann::ordered_json latticeAsJson(const FiniteLattice& lattice) {
    nlohmann::ordered_json value;
    value["elements"] = lattice.size;
    value["covers"] = nlohmann::ordered_json::array();
    for (auto [lower, upper] : coveringPairs(lattice)) value["covers"].push_back({lower, upper});
    for (const char* word : {"join", "meet"}) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (int i = 0; i < lattice.size; ++i) {
            nlohmann::ordered_json row = nlohmann::ordered_json::array();
            for (int j = 0; j < lattice.size; ++j)
                row.push_back(word[0] == 'j' ? lattice.join(i, j) : lattice.meet(i, j));
            rows.push_back(std::move(row));
        }
        value[word] = std::move(rows);
    }
    return value;
}

FiniteLattice latticeOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::invalid_argument(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // Read as verify reads evidence: a key given twice would leave it open which lattice is meant.
    nlohmann::json value;
    if (std::string fault = readEvidenceDocument(text.str(), value); !fault.empty()) {
        // The prefix names a command that the user of this function need not have run, so it is
        // replaced by a neutral one.
        const std::string forVerify = "not JSON for verify: ";
        if (fault.rfind(forVerify, 0) == 0) fault = "not JSON: " + fault.substr(forVerify.size());
        throw std::invalid_argument(file.string() + ": " + fault);
    }
    // The reading functions do not know the file, so its name is put in front of their message
    // here.
    try {
        return latticeOfJson(value);
    } catch (const std::invalid_argument& fault) {
        throw std::invalid_argument(file.string() + ": " + fault.what());
    }
}

FiniteLattice givenLattice(std::string_view nameOrFile) {
    // Names win over files: a file called M3 in the current directory is reached only through a
    // path such as ./M3.
    if (looksLikeLatticeName(nameOrFile)) return namedLattice(nameOrFile);
    std::error_code error;
    // The overload with an error code does not throw for a path that cannot be examined; it yields
    // false, and the text is then treated as naming no file.
    if (!std::filesystem::exists(nameOrFile, error)) {
        // A product with one factor misspelt: say which.
        std::vector<std::string_view> factors = factorsOf(nameOrFile);
        // This call ends in an exception: at least one factor failed looksLikeFactor, and
        // namedFactor refuses such a factor by name. For "chain:2xfoo" the message speaks of
        // "foo".
        if (factors.size() > 1 && std::any_of(factors.begin(), factors.end(), looksLikeFactor))
            return namedLattice(nameOrFile);
        throw std::invalid_argument("\"" + std::string(nameOrFile) +
                                    "\" is neither a known lattice nor a file: " + kNamesSaid);
    }
    return latticeOfFile(nameOrFile);
}

// Returns the first fault found, or an empty string for a lattice. The checks run from simple to
// costly and later ones rest on earlier ones: equal operands, symmetry, agreement of the two
// orders, transitivity, and last the bounds. Entries must already lie in 0 to n - 1, since they
// are used as row numbers. Antisymmetry needs no check of its own: if i + j = j and j + i = i,
// symmetry makes i and j equal.
std::string latticeFault(const FiniteLattice& lattice) {
    const int n = lattice.size;
    for (const char* word : {"join", "meet"}) {
        const bool join = word[0] == 'j';
        for (int i = 0; i < n; ++i) {
            int same = join ? lattice.join(i, i) : lattice.meet(i, i);
            if (same != i) {
                return std::string(word) + "[" + pair(i, i) + "] is " + std::to_string(same) +
                       ", not " + std::to_string(i);
            }
            for (int j = 0; j < i; ++j) {
                int ij = join ? lattice.join(i, j) : lattice.meet(i, j);
                int ji = join ? lattice.join(j, i) : lattice.meet(j, i);
                if (ij != ji) {
                    return std::string(word) + "[" + pair(i, j) + "] is " + std::to_string(ij) +
                           " but " + word + "[" + pair(j, i) + "] is " + std::to_string(ji);
                }
            }
        }
    }
    // The order of the join: i ≤ j when i + j = j. The meet must give the same order.
    OrderSets order = orderOfJoin(lattice);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Once this holds for all pairs, the order read from the join serves to judge the meet
            // table as well.
            if ((lattice.meet(i, j) == i) != order.up.has(i, j)) {
                return "join[" + pair(i, j) + "] is " + std::to_string(lattice.join(i, j)) +
                       " but meet[" + pair(i, j) + "] is " + std::to_string(lattice.meet(i, j)) +
                       ": the tables disagree on whether " + std::to_string(i) + " lies below " +
                       std::to_string(j);
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (!order.up.has(i, j)) continue;
            for (int k = 0; k < n; ++k) {
                if (order.up.has(j, k) && !order.up.has(i, k)) {
                    return "the join's order is not transitive: " + std::to_string(i) + " + " +
                           std::to_string(j) + " is " + std::to_string(j) + " and " +
                           std::to_string(j) + " + " + std::to_string(k) + " is " +
                           std::to_string(k) + ", but " + std::to_string(i) + " + " +
                           std::to_string(k) + " is " + std::to_string(lattice.join(i, k));
                }
            }
        }
    }
    // Each entry is the least upper bound (greatest lower bound) of its pair: its up-set (down-set)
    // is the set of all common upper (lower) bounds.
    for (int i = 0; i < n; ++i) {
        // The diagonal and the symmetry have been checked above, so the pairs with j < i stand for
        // the rest.
        for (int j = 0; j < i; ++j) {
            for (const char* word : {"join", "meet"}) {
                const bool join = word[0] == 'j';
                const ElementRows& sets = join ? order.up : order.down;
                const int entry = join ? lattice.join(i, j) : lattice.meet(i, j);
                if (sameRow(sets, i, j, entry)) continue;
                const char* bound = join ? "an upper" : "a lower";
                const char* side = join ? "below" : "above";
                // Two faults are told apart: the entry is no common bound, or it is one but
                // another bound lies outside its row. In the second case transitivity puts the
                // entry's row within the common bounds, so the mismatch means that some bound is
                // missing from it and firstMissing finds one.
                if (!sets.has(i, entry) || !sets.has(j, entry)) {
                    return std::string(word) + "[" + pair(i, j) + "] is " + std::to_string(entry) +
                           ", which is not " + bound + " bound of " + std::to_string(i) + " and " +
                           std::to_string(j);
                }
                return std::string(word) + "[" + pair(i, j) + "] is " + std::to_string(entry) +
                       ", but " + std::to_string(firstMissing(sets, i, j, entry)) + " is " + bound +
                       " bound of " + std::to_string(i) + " and " + std::to_string(j) + " that " +
                       std::to_string(entry) + " is not " + side;
            }
        }
    }
    return {};
}

// Tries the names from the most specific kind on and returns an empty string when none fits. The
// square 2^2 with a new top added is such a case: its three irreducibles are linked but form no
// chain, and its middle elements have two comparable pairs.
std::string knownAs(const FiniteLattice& lattice) {
    const int n = lattice.size;
    if (n == 2) return "2";
    std::vector<int> factors = chainFactors(lattice);
    // The second condition lets the lattice of one element through, whose list of factors is empty
    // although it is a chain.
    if (!factors.empty() || n == 1) {
        if (factors.size() <= 1) return "chain:" + std::to_string(n);
        if (std::all_of(factors.begin(), factors.end(), [](int f) { return f == 2; }))
            return "2^" + std::to_string(factors.size());
        std::string name;
        // Factors 2 and 3 give "chain:2xchain:3", which namedLattice can read again.
        for (int f : factors) name += (name.empty() ? "chain:" : "xchain:") + std::to_string(f);
        return name;
    }
    std::vector<int> middle = middleElements(lattice);
    const int comparable = comparablePairs(lattice, middle);
    // With no two middle elements comparable, each of them is an atom, and n - 2 is their number.
    // Smaller lattices of this shape have been named above, such as the one with four elements,
    // which is 2^2.
    if (n >= 5 && comparable == 0) return n == 5 ? "M3" : "M:" + std::to_string(n - 2);
    // Three middle elements with a single comparable pair are a chain of two beside a lone
    // element, which is the shape of the pentagon.
    if (n == 5 && comparable == 1) return "N5";
    return {};
}
