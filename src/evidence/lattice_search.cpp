#include "evidence/lattice_search.hpp"

#include <algorithm>
#include <cadical.hpp>
#include <climits>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The solver learns one clause at every conflict: counting them counts the conflicts.
struct ConflictCounter : CaDiCaL::Learner {
    long learned = 0;  // clauses learned since the count was last reset
    bool learning(int) override {
        ++learned;
        return false;  // the literals are not wanted
    }
    void learn(int) override {}
};

// Which families of literals a term needs. A term t of a lattice is known by the set of elements
// above it (t ≤ e) or the set below it (e ≤ t): a join is above e exactly when each operand is,
// a meet below e exactly when each operand is, so either family of a term is defined from its
// operands' without any table. A term that needs the other family too (and every variable) has a
// literal per element for its value, which ties both families to the order.
struct TermNeeds {
    bool above = false;  // literals "t ≤ e"
    bool below = false;  // literals "e ≤ t"
    bool value = false;  // literals "t = e"
};

// The sentence encoded for lattices of n elements, numbered along a linear extension with 0 the
// least and n-1 the greatest. The order between the inner elements is a literal per pair: fixed by
// assumptions for each lattice of the list, or left to the solver under the lattice laws.
struct SizeEncoding {
    int n = 0;                                    // elements
    std::unique_ptr<CaDiCaL::Solver> solver;      // one per size, used for every lattice of it
    ConflictCounter counter;                      // connected to the solver
    int variableCount = 0;                        // solver variables 1..variableCount
    std::vector<int> clauses;                     // each ended by 0, until handed to the solver
    int truth = 0;                                // a literal fixed true
    std::vector<int> order;                       // [i * n + j]: the literal of i ≤ j
    std::vector<int> above;                       // [t]: first of n literals "t ≤ e", or 0
    std::vector<int> below;                       // [t]: first of n literals "e ≤ t", or 0
    std::vector<int> value;                       // [t]: first of n literals "t = e", or 0
    std::vector<std::pair<int, int>> innerPairs;  // (i, j), 0 < i < j < n-1: the free literals
};

int block(SizeEncoding& encoding, int count) {
    const int first = encoding.variableCount + 1;
    encoding.variableCount += count;
    return first;
}

// The order's literals of the listed lattices are mostly the fixed truth or its negation. The
// solver drops a clause that the truth satisfies and the negation from any other as it adds them,
// at no small cost a literal; they are left out here, which leaves the solver as it would be.
void addClause(SizeEncoding& encoding, std::initializer_list<int> literals) {
    const int truth = encoding.truth;
    bool falsified = true;
    for (int literal : literals) {
        if (literal == truth) return;
        falsified = falsified && literal == -truth;
    }
    for (int literal : literals) {
        if (literal != -truth || falsified) encoding.clauses.push_back(literal);
    }
    encoding.clauses.push_back(0);
}

int orderLiteral(const SizeEncoding& encoding, int i, int j) {
    return encoding.order[static_cast<std::size_t>(i * encoding.n + j)];
}

// The order's literals; with orderUnknown, the laws that make it a lattice's: transitivity, and
// a least upper bound for every pair (a finite poset with a least element and all joins is a
// lattice). Antisymmetry comes with the numbering: i ≤ j only when i ≤ j as numbers.
void encodeOrder(SizeEncoding& encoding, bool orderUnknown) {
    const int n = encoding.n;
    encoding.truth = block(encoding, 1);
    encoding.clauses.push_back(encoding.truth);
    encoding.clauses.push_back(0);
    encoding.order.assign(static_cast<std::size_t>(n * n), -encoding.truth);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            int& literal = encoding.order[static_cast<std::size_t>(i * n + j)];
            if (i == j || i == 0 || j == n - 1) {
                literal = encoding.truth;
            } else if (i < j) {
                literal = block(encoding, 1);
                encoding.innerPairs.emplace_back(i, j);
            }
        }
    }
    if (!orderUnknown) return;
    for (auto [i, j] : encoding.innerPairs) {
        for (int k = j + 1; k < n - 1; ++k) {
            addClause(encoding, {-orderLiteral(encoding, i, j), -orderLiteral(encoding, j, k),
                                 orderLiteral(encoding, i, k)});
        }
    }
    for (auto [i, j] : encoding.innerPairs) {
        // The join of i and j is some k ≥ j above both and below every common upper bound.
        std::vector<int> candidates;
        for (int k = j; k < n; ++k) {
            const int isJoin = block(encoding, 1);
            candidates.push_back(isJoin);
            addClause(encoding, {-isJoin, orderLiteral(encoding, i, k)});
            addClause(encoding, {-isJoin, orderLiteral(encoding, j, k)});
            for (int e = j; e < n; ++e) {
                addClause(encoding, {-isJoin, -orderLiteral(encoding, i, e),
                                     -orderLiteral(encoding, j, e), orderLiteral(encoding, k, e)});
            }
        }
        for (int candidate : candidates) encoding.clauses.push_back(candidate);
        encoding.clauses.push_back(0);
    }
}

// The subterms of every side, operands first, each once.
std::vector<int> relevantTerms(const SentenceTerms& terms) {
    std::vector<int> relevant;
    auto addSide = [&](int side) {
        for (int t : subtermsOf(terms.pool, side)) relevant.push_back(t);
    };
    for (auto [lhs, rhs] : terms.premises) {
        addSide(lhs);
        addSide(rhs);
    }
    addSide(terms.conclusion.first);
    addSide(terms.conclusion.second);
    std::sort(relevant.begin(), relevant.end());
    relevant.erase(std::unique(relevant.begin(), relevant.end()), relevant.end());
    return relevant;
}

std::vector<TermNeeds> needsOf(const SentenceTerms& terms, const std::vector<int>& relevant) {
    std::vector<TermNeeds> needs(terms.pool.nodes.size());
    // Sides are compared by the elements above them.
    for (auto [lhs, rhs] : terms.premises) {
        needs[static_cast<std::size_t>(lhs)].above = true;
        needs[static_cast<std::size_t>(rhs)].above = true;
    }
    needs[static_cast<std::size_t>(terms.conclusion.first)].above = true;
    needs[static_cast<std::size_t>(terms.conclusion.second)].above = true;
    // Operands have smaller numbers than their terms: going down passes each need on in time.
    for (auto t = relevant.rbegin(); t != relevant.rend(); ++t) {
        const TermNode& node = terms.pool.nodes[static_cast<std::size_t>(*t)];
        TermNeeds& need = needs[static_cast<std::size_t>(*t)];
        if (node.kind == TreeKind::Variable) {
            need.value = true;
            continue;
        }
        const bool isJoin = node.kind == TreeKind::Join;
        if (isJoin ? need.below : need.above) need.value = true;
        (isJoin ? need.above : need.below) = true;
        for (int operand : node.operands) {
            TermNeeds& of = needs[static_cast<std::size_t>(operand)];
            (isJoin ? of.above : of.below) = true;
        }
    }
    return needs;
}

void encodeTerms(SizeEncoding& encoding, const SentenceTerms& terms) {
    const int n = encoding.n;
    const std::vector<int> relevant = relevantTerms(terms);
    const std::vector<TermNeeds> needs = needsOf(terms, relevant);
    const std::size_t poolSize = terms.pool.nodes.size();
    encoding.above.assign(poolSize, 0);
    encoding.below.assign(poolSize, 0);
    encoding.value.assign(poolSize, 0);
    for (int t : relevant) {
        const std::size_t at = static_cast<std::size_t>(t);
        const TermNode& node = terms.pool.nodes[at];
        if (needs[at].above) encoding.above[at] = block(encoding, n);
        if (needs[at].below) encoding.below[at] = block(encoding, n);
        if (needs[at].value) encoding.value[at] = block(encoding, n);
        if (node.kind != TreeKind::Variable) {
            // Join: t ≤ e iff every operand ≤ e. Meet: e ≤ t iff e ≤ every operand.
            const std::vector<int>& family =
                node.kind == TreeKind::Join ? encoding.above : encoding.below;
            const int own = family[at];
            for (int e = 0; e < n; ++e) {
                for (int operand : node.operands) {
                    addClause(encoding,
                              {-(own + e), family[static_cast<std::size_t>(operand)] + e});
                }
                encoding.clauses.push_back(own + e);
                for (int operand : node.operands)
                    encoding.clauses.push_back(-(family[static_cast<std::size_t>(operand)] + e));
                encoding.clauses.push_back(0);
            }
        }
        const int value = encoding.value[at];
        if (value == 0) continue;
        for (int v = 0; v < n; ++v) encoding.clauses.push_back(value + v);
        encoding.clauses.push_back(0);
        // t = v ties "t ≤ e" to v ≤ e and "e ≤ t" to e ≤ v; two values are ruled out with it.
        for (int v = 0; v < n; ++v) {
            for (int e = 0; e < n; ++e) {
                if (const int aboveT = encoding.above[at]; aboveT != 0) {
                    addClause(encoding, {-(value + v), -orderLiteral(encoding, v, e), aboveT + e});
                    addClause(encoding,
                              {-(value + v), orderLiteral(encoding, v, e), -(aboveT + e)});
                }
                if (const int belowT = encoding.below[at]; belowT != 0) {
                    addClause(encoding, {-(value + v), -orderLiteral(encoding, e, v), belowT + e});
                    addClause(encoding,
                              {-(value + v), orderLiteral(encoding, e, v), -(belowT + e)});
                }
            }
        }
    }
    // lhs ≤ rhs iff every element above rhs is above lhs.
    for (auto [lhs, rhs] : terms.premises) {
        for (int e = 0; e < n; ++e) {
            addClause(encoding, {-(encoding.above[static_cast<std::size_t>(rhs)] + e),
                                 encoding.above[static_cast<std::size_t>(lhs)] + e});
        }
    }
    // The conclusion fails: some element is above its right side and not above its left.
    const int lhsAbove = encoding.above[static_cast<std::size_t>(terms.conclusion.first)];
    const int rhsAbove = encoding.above[static_cast<std::size_t>(terms.conclusion.second)];
    const int witness = block(encoding, n);
    for (int e = 0; e < n; ++e) {
        addClause(encoding, {-(witness + e), rhsAbove + e});
        addClause(encoding, {-(witness + e), -(lhsAbove + e)});
    }
    for (int e = 0; e < n; ++e) encoding.clauses.push_back(witness + e);
    encoding.clauses.push_back(0);
}

std::unique_ptr<SizeEncoding> encodingFor(const SentenceTerms& terms, int n, bool orderUnknown) {
    auto encoding = std::make_unique<SizeEncoding>();
    encoding->n = n;
    encoding->solver = std::make_unique<CaDiCaL::Solver>();
    encoding->solver->connect_learner(&encoding->counter);
    encodeOrder(*encoding, orderUnknown);
    encodeTerms(*encoding, terms);
    // Its variables made at once rather than as the clauses reach them; they are made in the
    // same order either way.
    encoding->solver->reserve(encoding->variableCount);
    for (int literal : encoding->clauses) encoding->solver->add(literal);
    encoding->clauses = {};
    return encoding;
}

// The element of every occurring variable in the solver's model.
std::vector<int> assignmentOf(const SizeEncoding& encoding, const SentenceTerms& terms) {
    std::vector<int> elements;
    for (const std::string& name : terms.occurringUserNames) {
        const int term = terms.pool.index.at("v" + name);
        const int value = encoding.value[static_cast<std::size_t>(term)];
        int element = 0;
        while (element < encoding.n - 1 && encoding.solver->val(value + element) <= 0) ++element;
        elements.push_back(element);
    }
    return elements;
}

FiniteLattice latticeOfModel(const SizeEncoding& encoding) {
    const int n = encoding.n;
    std::vector<bool> below(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int literal = orderLiteral(encoding, i, j);
            below[static_cast<std::size_t>(i * n + j)] =
                encoding.solver->val(std::abs(literal)) * literal > 0;
        }
    }
    return latticeOfOrderRelation(below, n);
}

// The solver is trusted with nothing: the lattice must be one, and the assignment must make every
// premise hold and the conclusion fail.
void acceptCountermodel(const SentenceTerms& terms, const LatticeSearch& found) {
    const FiniteLattice& lattice = found.lattice;
    if (lattice.size == 0 || !isLattice(lattice)) {
        throw std::logic_error("the solver's order is no lattice");
    }
    std::vector<int> values = termElements(
        terms.pool, lattice, elementsByName(terms.occurringUserNames, found.elementOfOccurring));
    for (auto [lhs, rhs] : terms.premises) {
        if (!lattice.below(values[static_cast<std::size_t>(lhs)],
                           values[static_cast<std::size_t>(rhs)])) {
            throw std::logic_error("the solver's assignment fails the premise " +
                                   termText(terms.pool, lhs) + "<" + termText(terms.pool, rhs));
        }
    }
    if (lattice.below(values[static_cast<std::size_t>(terms.conclusion.first)],
                      values[static_cast<std::size_t>(terms.conclusion.second)])) {
        throw std::logic_error("the solver's assignment satisfies the conclusion");
    }
}

}  // namespace

FiniteLattice latticeOfOrderRelation(const std::vector<bool>& below, int n) {
    auto le = [&](int i, int j) { return below[static_cast<std::size_t>(i * n + j)]; };
    FiniteLattice lattice = emptyLattice(n);
    // The least upper bound is the upper bound below every other one; dually the meet.
    auto bound = [&](int i, int j, bool upper) {
        for (int k = 0; k < n; ++k) {
            if (!(upper ? le(i, k) && le(j, k) : le(k, i) && le(k, j))) continue;
            bool extreme = true;
            for (int m = 0; m < n && extreme; ++m) {
                if (upper ? le(i, m) && le(j, m) : le(m, i) && le(m, j))
                    extreme = upper ? le(k, m) : le(m, k);
            }
            if (extreme) return k;
        }
        return -1;
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int join = bound(i, j, true);
            const int meet = bound(i, j, false);
            if (join < 0 || meet < 0) return FiniteLattice{};
            lattice.joinTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(join);
            lattice.meetTable[static_cast<std::size_t>(i * n + j)] =
                static_cast<std::uint16_t>(meet);
        }
    }
    return lattice;
}

LatticeSearch searchSmallestCountermodel(const std::vector<const SentenceTerms*>& alternatives,
                                         long conflictLimit, int maxSize) {
    LatticeSearch result;
    long remaining = conflictLimit;
    const std::vector<FiniteLattice>& listed = smallLattices();
    for (int n = 2; n <= maxSize; ++n) {
        const bool orderUnknown = n > kSmallLatticeMaxSize;
        std::vector<const FiniteLattice*> candidates;
        if (orderUnknown) {
            candidates.push_back(nullptr);
        } else {
            for (const FiniteLattice& lattice : listed) {
                if (lattice.size == n) candidates.push_back(&lattice);
            }
        }
        if (remaining <= 0) {
            result.outOfConflicts = true;
            return result;
        }
        // Every alternative at this size before the next size: the first found is the smallest
        // for all of them, whatever their order.
        std::vector<std::unique_ptr<SizeEncoding>> encodings;
        for (const SentenceTerms* terms : alternatives) {
            encodings.push_back(encodingFor(*terms, n, orderUnknown));
        }
        for (const FiniteLattice* candidate : candidates) {
            for (std::size_t a = 0; a < alternatives.size(); ++a) {
                if (remaining <= 0) {
                    result.outOfConflicts = true;
                    return result;
                }
                SizeEncoding& encoding = *encodings[a];
                if (candidate != nullptr) {
                    for (auto [i, j] : encoding.innerPairs) {
                        const int literal = orderLiteral(encoding, i, j);
                        encoding.solver->assume(candidate->below(i, j) ? literal : -literal);
                    }
                }
                encoding.solver->limit("conflicts",
                                       static_cast<int>(std::min<long>(remaining, INT_MAX)));
                encoding.counter.learned = 0;
                const int status = encoding.solver->solve();
                const long spent = std::min(encoding.counter.learned, remaining);
                remaining -= spent;
                result.conflicts += spent;
                if (status == 20) continue;
                if (status != 10) {
                    result.outOfConflicts = true;
                    return result;
                }
                result.lattice = candidate != nullptr ? *candidate : latticeOfModel(encoding);
                result.elementOfOccurring = assignmentOf(encoding, *alternatives[a]);
                result.alternative = a;
                acceptCountermodel(*alternatives[a], result);
                return result;
            }
        }
        result.smallerSizesRefuted = n;
    }
    return result;
}

LatticeSearch searchSmallestCountermodel(const SentenceTerms& terms, long conflictLimit,
                                         int maxSize) {
    return searchSmallestCountermodel(std::vector<const SentenceTerms*>{&terms}, conflictLimit,
                                      maxSize);
}
