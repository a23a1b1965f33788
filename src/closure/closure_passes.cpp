// The passes. A variable is examined in a pass only when that can change its closure: when its
// closure grew in its last examination (a premise may have become applicable after the loop had
// passed it), or when a closure on the join side of a premise that applies to it has grown since.
// Skipping the others changes nothing: an examination that found nothing to add finds nothing
// again from the same closures. Within an examination only the premises whose lowest meet member
// lies in the closure are looked at, in ascending number as all are: no other one can apply.
#include <array>
#include <cstddef>
#include <cstdint>

#include "closure/closure_internals.hpp"
#include "report/details_report.hpp"

namespace {

// A set of premise numbers 1..kMaxPremises. The operations look only at the first wordCount
// words: those that can hold premises 1..premiseCount.
struct PremiseSet {
    static constexpr int kWords = kMaxPremises / 64 + 1;
    std::array<std::uint64_t, kWords> words{};  // member i is bit i & 63 of words[i >> 6]

    void include(int i) { words[i >> 6] |= std::uint64_t{1} << (i & 63); }
    void makeEmpty(int wordCount) {
        for (int w = 0; w < wordCount; ++w) words[w] = 0;
    }
    void assign(const PremiseSet& other, int wordCount) {
        for (int w = 0; w < wordCount; ++w) words[w] = other.words[w];
    }
    void unite(const PremiseSet& other, int wordCount) {
        for (int w = 0; w < wordCount; ++w) words[w] |= other.words[w];
    }
    bool contains(int i) const { return (words[i >> 6] >> (i & 63)) & 1; }
    void exclude(int i) { words[i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }
};

// The bits of word above bit b, 0..63.
std::uint64_t bitsAbove(std::uint64_t word, int b) {
    return b == 63 ? 0 : word & (~std::uint64_t{0} << (b + 1));
}

}  // namespace

// What the passes know besides the closures. The tables are indexed by variable, 1..varCount, and
// only grow. A store keeps its state from one computation to the next, and each start clears no
// more of it than its sentence uses: a small sentence does not pay for the tables of a large one.
struct PassState {
    int words = 1;         // the words of a VarSet that can hold a variable, 1..4
    int premiseWords = 1;  // the words of a PremiseSet that can hold a premise, 1..8
    VarSet allVariables;   // 1..varCount
    VarSet toExamine;      // the variables to examine in the pass under way or the next one
    std::array<VarSet, kMaxVariables + 1> watchers{};   // [j]: variables k with j in joinReach[k]
    std::array<VarSet, kMaxVariables + 1> joinReach{};  // [k]: the join sides applied to k, united
    // [v]: the premises whose lowest meet member is v; [0]: those with an empty meet side.
    std::array<PremiseSet, kMaxVariables + 1> byLowestMeet{};
    // [k]: the premises whose lowest meet member lies in closure(k); no other one can apply.
    std::array<PremiseSet, kMaxVariables + 1> candidates{};
    // [j]: the premises with j on their join side.
    std::array<PremiseSet, kMaxVariables + 1> joinUsers{};
    // [i]: what lies above every member of the join side of premise i, unless i is in stale: a
    // premise tried again whose join side has not grown needs no new intersection.
    std::array<VarSet, kMaxPremises + 1> aboveJoin{};
    PremiseSet stale;  // the premises whose aboveJoin is to be made again
};

namespace {

void deletePassState(PassState* state) { delete state; }

PassState& passStateOf(ProblemStore& store) {
    if (!store.passState) store.passState = {new PassState{}, deletePassState};
    return *store.passState;
}

// members have entered closure(k): the premises led by one of them may now apply to k.
void addCandidates(PassState& state, int k, const VarSet& members) {
    forEachMember(members, state.words, [&state, k](int v) {
        state.candidates[k].unite(state.byLowestMeet[v], state.premiseWords);
    });
}

void startPasses(PassState& state, ProblemStore& store, const VarSet& allVariables) {
    state.words = wordsFor(store.varCount);
    state.premiseWords = store.premiseCount / 64 + 1;
    state.allVariables = allVariables;
    state.toExamine = allVariables;
    for (int v = 0; v <= store.varCount; ++v) {
        state.watchers[v].makeEmpty();
        state.joinReach[v].makeEmpty();
        state.byLowestMeet[v].makeEmpty(state.premiseWords);
        state.joinUsers[v].makeEmpty(state.premiseWords);
    }
    state.stale.makeEmpty(state.premiseWords);
    for (int i = 1; i <= store.premiseCount; ++i) {
        state.byLowestMeet[store.meetSet(i).firstMember(state.words)].include(i);
        forEachMember(store.joinSet(i), state.words,
                      [&state, i](int j) { state.joinUsers[j].include(i); });
        state.stale.include(i);
    }
    for (int k = 1; k <= store.varCount; ++k) {
        // A meet side without members lies below everything.
        state.candidates[k].assign(state.byLowestMeet[0], state.premiseWords);
        addCandidates(state, k, store.closureOf(k));
    }
}

// What lies above every member of the join side of premise i, made again only when one of their
// closures has grown since it was last made.
const VarSet& aboveJoinSide(PassState& state, ProblemStore& store, int i) {
    VarSet& aboveJoin = state.aboveJoin[i];
    if (!state.stale.contains(i)) return aboveJoin;
    state.stale.exclude(i);
    aboveJoin = state.allVariables;
    forEachMember(store.joinSet(i), state.words,
                  [&aboveJoin, &store](int j) { aboveJoin.intersect(store.closureOf(j)); });
    return aboveJoin;
}

// Applies premise i to closure(k) in place; true when the closure grew.
bool applyPremise(PassState& state, ProblemStore& store, int k, int i) {
    const int words = state.words;
    VarSet& closure = store.closureOf(k);
    const VarSet& aboveJoin = aboveJoinSide(state, store, i);
    if (aboveJoin.isSubsetOf(closure, words)) return false;
    const VarSet added = aboveJoin.without(closure, words);
    growClosure(store, k, added, i, words);
    // The premises with k on their join side now lie below less.
    state.stale.unite(state.joinUsers[k], state.premiseWords);
    addCandidates(state, k, added);
    return true;
}

// Applies every candidate premise to closure(k), in ascending number and in place; true when the
// closure grew. A premise that becomes a candidate on the way is applied in the same examination
// when its number comes later.
bool examineVariable(PassState& state, ProblemStore& store, int k) {
    const int words = state.words;
    const VarSet& closure = store.closureOf(k);
    VarSet reach = state.joinReach[k];
    bool grew = false;
    const PremiseSet& candidates = state.candidates[k];
    for (int w = 0; w < state.premiseWords; ++w) {
        std::uint64_t bits = candidates.words[w];
        while (bits != 0) {
            const int b = std::countr_zero(bits);
            const int i = w * 64 + b;
            bits &= bits - 1;
            if (!store.meetSet(i).isSubsetOf(closure, words)) continue;
            reach.unite(store.joinSet(i));
            if (!applyPremise(state, store, k, i)) continue;
            grew = true;
            bits = bitsAbove(candidates.words[w], b);
        }
    }
    const VarSet newlyReached = reach.without(state.joinReach[k], words);
    forEachMember(newlyReached, words, [&state, k](int j) {
        state.watchers[j].include(static_cast<VarIndex>(k));
        state.joinReach[k].include(static_cast<VarIndex>(j));
    });
    return grew;
}

}  // namespace

bool runPasses(ProblemStore& store, const VarSet& allVariables, ClosureLines* written,
               long budget) {
    // The first pass examines every variable: a budget it exceeds needs no start.
    const long firstPass = static_cast<long>(allVariables.memberCount()) * store.premiseCount;
    if (budget != kNoBudget && firstPass > budget) return false;
    PassState& state = passStateOf(store);
    startPasses(state, store, allVariables);
    long spent = 0;  // premise examinations, counted as every premise for every variable examined

    // Updates are made in place: a later premise in the same pass already sees the grown closure,
    // which saves passes but makes the pass count depend on the order of the premises.
    bool changed = true;
    while (changed) {
        spent += static_cast<long>(state.toExamine.memberCount(state.words)) * store.premiseCount;
        if (budget != kNoBudget && spent > budget) return false;

        changed = false;
        ++store.stepCount;
        for (int k = 1; k <= store.varCount; ++k) {
            if (!state.toExamine.contains(static_cast<VarIndex>(k))) continue;
            state.toExamine.exclude(static_cast<VarIndex>(k));
            if (!examineVariable(state, store, k)) continue;
            changed = true;
            state.toExamine.include(static_cast<VarIndex>(k));
            state.toExamine.unite(state.watchers[k]);
        }
        if (written != nullptr) writeClosures(store, !changed, *written);
    }
    return true;
}
