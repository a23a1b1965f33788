#include "closure/closure_computation.hpp"

#include <bit>
#include <cstdint>
#include <memory>

#include "report/details_report.hpp"
#include "run/fatal_report.hpp"

namespace {

// Below this many premise examinations the passes run to their end at every level, so that a
// small sentence gets its true pass count; beyond it, at levels P and N, propagation is cheaper.
constexpr long kPassBudget = 1L << 14;
constexpr long kNoBudget = -1;

using Word = std::uint64_t;

// The words that can hold variables 1..varCount.
int wordsFor(int varCount) { return varCount / 64 + 1; }

bool isSubset(const VarSet& part, const VarSet& whole, int words) {
    for (int w = 0; w < words; ++w) {
        if ((part.words[w] & ~whole.words[w]) != 0) return false;
    }
    return true;
}

bool isEmpty(const VarSet& set, int words) {
    for (int w = 0; w < words; ++w) {
        if (set.words[w] != 0) return false;
    }
    return true;
}

void exclude(VarSet& set, int v) { set.words[v >> 6] &= ~(Word{1} << (v & 63)); }

// Calls visit(v) for every member v of set, in ascending number.
template <typename Visit>
void forEachMember(const VarSet& set, int words, Visit&& visit) {
    for (int w = 0; w < words; ++w) {
        for (Word bits = set.words[w]; bits != 0; bits &= bits - 1) {
            visit(w * 64 + std::countr_zero(bits));
        }
    }
}

void validate(const ProblemStore& store) {
    if (store.premiseCount == 0) reportDesignError("1: bad prno");
}

VarSet initialClosures(ProblemStore& store) {
    VarSet allVariables;
    for (int x = 1; x <= store.varCount; ++x) {
        VarSet& closure = store.closureOf(x);
        closure.makeEmpty();
        closure.include(static_cast<VarIndex>(x));
        allVariables.include(static_cast<VarIndex>(x));
    }
    return allVariables;
}

// The passes. A variable is examined in a pass only when that can change its closure: when its
// closure grew in its last examination (a premise may have become applicable after the loop had
// passed it), or when a closure on the join side of a premise that applies to it has grown since.
// Skipping the others changes nothing: an examination that found nothing to add finds nothing
// again from the same closures. Returns false when the budget ran out before the last pass.
bool runPasses(ProblemStore& store, const VarSet& allVariables, ClosureLines* written,
               long budget) {
    const int varCount = store.varCount;
    const int premiseCount = store.premiseCount;
    const int words = wordsFor(varCount);

    VarSet toExamine = allVariables;
    // watchers[j]: the variables with an applicable premise whose join side holds j.
    std::array<VarSet, kMaxVariables + 1> watchers{};
    std::array<VarSet, kMaxVariables + 1> joinReach{};
    long spent = 0;

    // Updates are made in place: a later premise in the same pass already sees the grown closure,
    // which saves passes but makes the pass count depend on the order of the premises.
    bool changed = true;
    while (changed) {
        long examined = 0;
        forEachMember(toExamine, words, [&](int) { ++examined; });
        spent += examined * premiseCount;
        if (budget != kNoBudget && spent > budget) return false;

        changed = false;
        ++store.stepCount;
        for (int k = 1; k <= varCount; ++k) {
            if (!toExamine.contains(static_cast<VarIndex>(k))) continue;
            exclude(toExamine, k);
            VarSet& closure = store.closureOf(k);
            VarSet reach = joinReach[k];
            bool grew = false;
            for (int i = 1; i <= premiseCount; ++i) {
                if (!isSubset(store.meetSet(i), closure, words)) continue;
                const VarSet& joinSet = store.joinSet(i);
                VarSet aboveJoin = allVariables;
                forEachMember(joinSet, words,
                              [&](int j) { aboveJoin.intersect(store.closureOf(j)); });
                reach.unite(joinSet);
                if (!isSubset(aboveJoin, closure, words)) {
                    grew = true;
                    closure.unite(aboveJoin);
                }
            }
            for (int w = 0; w < words; ++w) reach.words[w] &= ~joinReach[k].words[w];
            forEachMember(reach, words, [&](int j) {
                watchers[j].include(static_cast<VarIndex>(k));
                joinReach[k].include(static_cast<VarIndex>(j));
            });
            if (grew) {
                changed = true;
                toExamine.include(static_cast<VarIndex>(k));
                toExamine.unite(watchers[k]);
            }
        }
        if (written != nullptr) writeClosures(store, !changed, *written);
    }
    return true;
}

// Fixed tables for propagation, obtained once per computation.
struct Propagation {
    // missing[k * (kMaxPremises + 1) + i]: members of meetSet(i) not yet in closure(k).
    std::unique_ptr<std::int16_t[]> missing{
        new std::int16_t[(kMaxVariables + 1) * (kMaxPremises + 1)]};
    // The premises whose meet side, and whose join side, holds a variable, as lists per variable.
    std::unique_ptr<std::int16_t[]> meetUsers{new std::int16_t[kMaxVariables * kMaxPremises]};
    std::unique_ptr<std::int16_t[]> joinUsers{new std::int16_t[kMaxVariables * kMaxPremises]};
    std::array<int, kMaxVariables + 2> meetStart{};
    std::array<int, kMaxVariables + 2> joinStart{};
    // appliesTo[i]: the variables to whose closure premise i applies.
    std::array<VarSet, kMaxPremises + 1> appliesTo{};
    // newMembers[k]: members that entered closure(k) and have not been followed yet.
    std::array<VarSet, kMaxVariables + 1> newMembers{};
};

// The premises that hold each variable on one side, listed per variable in ascending number.
void listUsers(ProblemStore& store, bool meetSide, std::int16_t* users,
               std::array<int, kMaxVariables + 2>& start) {
    const int words = wordsFor(store.varCount);
    std::array<int, kMaxVariables + 2> count{};
    for (int i = 1; i <= store.premiseCount; ++i) {
        const VarSet& side = meetSide ? store.meetSet(i) : store.joinSet(i);
        forEachMember(side, words, [&](int v) { ++count[v]; });
    }
    start[0] = 0;
    for (int v = 0; v <= kMaxVariables; ++v) start[v + 1] = start[v] + count[v];
    std::array<int, kMaxVariables + 2> next = start;
    for (int i = 1; i <= store.premiseCount; ++i) {
        const VarSet& side = meetSide ? store.meetSet(i) : store.joinSet(i);
        forEachMember(side, words, [&](int v) { users[next[v]++] = static_cast<std::int16_t>(i); });
    }
}

void propagate(ProblemStore& store, const VarSet& allVariables) {
    const int varCount = store.varCount;
    const int premiseCount = store.premiseCount;
    const int words = wordsFor(varCount);
    auto tables = std::make_unique<Propagation>();
    Propagation& p = *tables;
    listUsers(store, true, p.meetUsers.get(), p.meetStart);
    listUsers(store, false, p.joinUsers.get(), p.joinStart);

    constexpr int kRow = kMaxPremises + 1;
    for (int i = 1; i <= premiseCount; ++i) {
        int size = 0;
        forEachMember(store.meetSet(i), words, [&](int) { ++size; });
        for (int k = 1; k <= varCount; ++k)
            p.missing[k * kRow + i] = static_cast<std::int16_t>(size);
    }

    VarSet pending;  // the variables with members still to follow
    for (int k = 1; k <= varCount; ++k) {
        p.newMembers[k] = store.closureOf(k);
        pending.include(static_cast<VarIndex>(k));
    }

    auto apply = [&](int k, int i) {
        VarSet aboveJoin = allVariables;
        forEachMember(store.joinSet(i), words,
                      [&](int j) { aboveJoin.intersect(store.closureOf(j)); });
        VarSet& closure = store.closureOf(k);
        VarSet added;
        for (int w = 0; w < words; ++w) added.words[w] = aboveJoin.words[w] & ~closure.words[w];
        if (isEmpty(added, words)) return;
        closure.unite(added);
        p.newMembers[k].unite(added);
        pending.include(static_cast<VarIndex>(k));
    };

    while (!isEmpty(pending, words)) {
        int k = 0;
        forEachMember(pending, words, [&](int v) {
            if (k == 0) k = v;
        });
        exclude(pending, k);
        VarSet followed = p.newMembers[k];
        p.newMembers[k].makeEmpty();
        // A premise whose meet side is now complete applies to k from here on.
        forEachMember(followed, words, [&](int v) {
            for (int u = p.meetStart[v]; u < p.meetStart[v + 1]; ++u) {
                int i = p.meetUsers[u];
                if (--p.missing[k * kRow + i] == 0) {
                    p.appliesTo[i].include(static_cast<VarIndex>(k));
                    apply(k, i);
                }
            }
        });
        // closure(k) grew: every premise with k on its join side may now add more wherever it
        // applies.
        for (int u = p.joinStart[k]; u < p.joinStart[k + 1]; ++u) {
            int i = p.joinUsers[u];
            forEachMember(p.appliesTo[i], words, [&](int target) { apply(target, i); });
        }
    }
}

}  // namespace

void computeClosures(ProblemStore& store) {
    if (store.allDetails) {
        computeClosuresByPasses(store);
        return;
    }
    validate(store);
    VarSet allVariables = initialClosures(store);
    store.stepCount = 0;
    if (runPasses(store, allVariables, nullptr, kPassBudget)) return;
    int passesMade = store.stepCount;
    initialClosures(store);
    propagate(store, allVariables);
    store.stepCount = passesMade;
}

void computeClosuresByPasses(ProblemStore& store) {
    validate(store);
    VarSet allVariables = initialClosures(store);
    store.stepCount = 0;
    std::unique_ptr<ClosureLines> written;
    if (store.allDetails) {
        written = std::make_unique<ClosureLines>();
        writeClosures(store, false, *written);
    }
    runPasses(store, allVariables, written.get(), kNoBudget);
}

void computeClosuresByPropagation(ProblemStore& store) {
    validate(store);
    VarSet allVariables = initialClosures(store);
    store.stepCount = 0;
    propagate(store, allVariables);
}
