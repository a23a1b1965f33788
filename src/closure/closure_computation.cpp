#include "closure/closure_computation.hpp"

#include <algorithm>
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

int memberCount(const VarSet& set, int words) {
    int count = 0;
    for (int w = 0; w < words; ++w) count += std::popcount(set.words[w]);
    return count;
}

int firstMember(const VarSet& set, int words) {
    for (int w = 0; w < words; ++w) {
        if (set.words[w] != 0) return w * 64 + std::countr_zero(set.words[w]);
    }
    return 0;
}

// A set of premise numbers 1..kMaxPremises.
using PremiseSet = std::array<Word, kMaxPremises / 64 + 1>;

void includePremise(PremiseSet& set, int i) { set[i >> 6] |= Word{1} << (i & 63); }

// The first member of set above after, or 0.
int nextPremise(const PremiseSet& set, int after) {
    int from = after + 1;
    for (int w = from >> 6; w < static_cast<int>(set.size()); ++w) {
        Word bits = set[w];
        if (w == from >> 6) bits &= ~Word{0} << (from & 63);
        if (bits != 0) return w * 64 + std::countr_zero(bits);
    }
    return 0;
}

// Every member added to closure(x) entered through premise, which applied with the closures as
// they stand now: they only grow, so the reason stays valid whatever follows.
void recordEntries(ClosureReasons& reasons, int x, const VarSet& added, int premise, int words) {
    std::array<std::int16_t, kMaxVariables + 1>& enteredBy = reasons.enteredBy[x];
    forEachMember(added, words, [&](int y) { enteredBy[y] = static_cast<std::int16_t>(premise); });
}

VarSet initialClosures(ProblemStore& store) {
    if (store.closureReasons != nullptr) {
        for (auto& enteredBy : store.closureReasons->enteredBy) enteredBy.fill(0);
    }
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
// again from the same closures. Within an examination only the premises whose lowest meet member
// lies in the closure are looked at, in ascending number as all are: no other one can apply.
// Returns false when the budget ran out before the last pass.
bool runPasses(ProblemStore& store, const VarSet& allVariables, ClosureLines* written,
               long budget) {
    const int varCount = store.varCount;
    const int premiseCount = store.premiseCount;
    const int words = wordsFor(varCount);

    VarSet toExamine = allVariables;
    // watchers[j]: the variables with an applicable premise whose join side holds j.
    std::array<VarSet, kMaxVariables + 1> watchers{};
    std::array<VarSet, kMaxVariables + 1> joinReach{};
    // byLowestMeet[v]: the premises whose meet side has v as its lowest member; candidates[k]: the
    // premises whose lowest meet member lies in closure(k). Both only grow.
    std::array<PremiseSet, kMaxVariables + 1> byLowestMeet{};
    std::array<PremiseSet, kMaxVariables + 1> candidates{};
    for (int i = 1; i <= premiseCount; ++i) {
        includePremise(byLowestMeet[firstMember(store.meetSet(i), words)], i);
    }
    auto addCandidates = [&](int k, const VarSet& members) {
        forEachMember(members, words, [&](int v) {
            for (std::size_t w = 0; w < candidates[k].size(); ++w)
                candidates[k][w] |= byLowestMeet[v][w];
        });
    };
    for (int k = 1; k <= varCount; ++k) {
        candidates[k] = byLowestMeet[0];  // a meet side without members lies below everything
        addCandidates(k, store.closureOf(k));
    }
    long spent = 0;

    // Updates are made in place: a later premise in the same pass already sees the grown closure,
    // which saves passes but makes the pass count depend on the order of the premises.
    bool changed = true;
    while (changed) {
        spent += static_cast<long>(memberCount(toExamine, words)) * premiseCount;
        if (budget != kNoBudget && spent > budget) return false;

        changed = false;
        ++store.stepCount;
        for (int k = 1; k <= varCount; ++k) {
            if (!toExamine.contains(static_cast<VarIndex>(k))) continue;
            exclude(toExamine, k);
            VarSet& closure = store.closureOf(k);
            VarSet reach = joinReach[k];
            bool grew = false;
            for (int i = nextPremise(candidates[k], 0); i != 0; i = nextPremise(candidates[k], i)) {
                if (!isSubset(store.meetSet(i), closure, words)) continue;
                const VarSet& joinSet = store.joinSet(i);
                VarSet aboveJoin = allVariables;
                forEachMember(joinSet, words,
                              [&](int j) { aboveJoin.intersect(store.closureOf(j)); });
                reach.unite(joinSet);
                if (!isSubset(aboveJoin, closure, words)) {
                    grew = true;
                    VarSet added;
                    for (int w = 0; w < words; ++w)
                        added.words[w] = aboveJoin.words[w] & ~closure.words[w];
                    closure.unite(added);
                    addCandidates(k, added);
                    if (store.closureReasons != nullptr)
                        recordEntries(*store.closureReasons, k, added, i, words);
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
    // Row 0 holds the size of every meet side; the row of each variable starts as its copy.
    for (int i = 1; i <= premiseCount; ++i) {
        p.missing[i] = static_cast<std::int16_t>(memberCount(store.meetSet(i), words));
    }
    for (int k = 1; k <= varCount; ++k) {
        std::copy_n(p.missing.get() + 1, premiseCount, p.missing.get() + k * kRow + 1);
    }

    VarSet pending;  // the variables with members still to follow
    for (int k = 1; k <= varCount; ++k) {
        p.newMembers[k] = store.closureOf(k);
        pending.include(static_cast<VarIndex>(k));
    }

    // What lies above every member of the join side of premise i, among the candidates.
    auto aboveJoinOf = [&](int i, const VarSet& candidates) {
        VarSet aboveJoin = candidates;
        forEachMember(store.joinSet(i), words,
                      [&](int j) { aboveJoin.intersect(store.closureOf(j)); });
        return aboveJoin;
    };
    auto addTo = [&](int target, const VarSet& aboveJoin, int premise) {
        VarSet& closure = store.closureOf(target);
        VarSet added;
        for (int w = 0; w < words; ++w) added.words[w] = aboveJoin.words[w] & ~closure.words[w];
        if (isEmpty(added, words)) return;
        closure.unite(added);
        if (store.closureReasons != nullptr)
            recordEntries(*store.closureReasons, target, added, premise, words);
        p.newMembers[target].unite(added);
        pending.include(static_cast<VarIndex>(target));
    };

    // Settles closure(k): completes it through the premises that apply to k itself, then hands its
    // growth to the premises that read it from their join side. A join side whose closures are
    // still to settle is settled first, so that k takes those closures whole rather than member
    // by member; on a cycle the closure as it stands is taken and the rest follows later.
    VarSet settling;
    auto settle = [&](auto& self, int k) -> void {
        settling.include(static_cast<VarIndex>(k));
        VarSet grown;
        while (!isEmpty(p.newMembers[k], words)) {
            VarSet followed = p.newMembers[k];
            p.newMembers[k].makeEmpty();
            grown.unite(followed);
            // A premise whose meet side is now complete applies to k from here on.
            forEachMember(followed, words, [&](int v) {
                for (int u = p.meetStart[v]; u < p.meetStart[v + 1]; ++u) {
                    int i = p.meetUsers[u];
                    if (--p.missing[k * kRow + i] != 0) continue;
                    p.appliesTo[i].include(static_cast<VarIndex>(k));
                    forEachMember(store.joinSet(i), words, [&](int j) {
                        if (pending.contains(static_cast<VarIndex>(j)) &&
                            !settling.contains(static_cast<VarIndex>(j))) {
                            self(self, j);
                        }
                    });
                    addTo(k, aboveJoinOf(i, allVariables), i);
                }
            });
        }
        exclude(pending, k);
        // Only the members that have just entered closure(k) can newly lie above a whole join side
        // that holds k; the rest was added when the premise was last applied.
        for (int u = p.joinStart[k]; u < p.joinStart[k + 1]; ++u) {
            int i = p.joinUsers[u];
            if (isEmpty(p.appliesTo[i], words)) continue;
            VarSet aboveJoin = aboveJoinOf(i, grown);
            if (isEmpty(aboveJoin, words)) continue;
            forEachMember(p.appliesTo[i], words, [&](int target) { addTo(target, aboveJoin, i); });
        }
        exclude(settling, k);
    };
    for (int k = firstMember(pending, words); k != 0; k = firstMember(pending, words)) {
        settle(settle, k);
    }
}

}  // namespace

void computeClosures(ProblemStore& store) {
    if (store.allDetails) {
        computeClosuresByPasses(store);
        return;
    }
    VarSet allVariables = initialClosures(store);
    store.stepCount = 0;
    if (runPasses(store, allVariables, nullptr, kPassBudget)) return;
    // The closures the passes reached are lower bounds of the result: propagation goes on from
    // them, following every member they hold.
    int passesMade = store.stepCount;
    propagate(store, allVariables);
    store.stepCount = passesMade;
}

void computeClosuresByPasses(ProblemStore& store) {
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
    VarSet allVariables = initialClosures(store);
    store.stepCount = 0;
    propagate(store, allVariables);
}
