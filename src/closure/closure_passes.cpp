// The passes. A variable is examined in a pass only when that can change its closure: when its
// closure grew in its last examination (a premise may have become applicable after the loop had
// passed it), or when a closure on the join side of a premise that applies to it has grown since.
// Skipping the others changes nothing: an examination that found nothing to add finds nothing
// again from the same closures. Within an examination only the premises whose lowest meet member
// lies in the closure are looked at, in ascending number as all are: no other one can apply.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "closure/closure_internals.hpp"
#include "details/details_file.hpp"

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
    // Made by the propagation when it first runs on this store.
    std::unique_ptr<Propagation, void (*)(Propagation*)> propagation{nullptr, nullptr};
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

// The passes of a sentence whose variable numbers all lie below 64, with PremiseWords words of
// premises: every set of variables is one word and every loop over words has a fixed length. The
// tables are local and made only for the sentence's own variables and premises. The same
// examinations, closures and counts as examineVariable and runPasses below, with one saving more:
// a premise applied to k is not tried on k again until a closure on its join side has grown.
template <int PremiseWords>
struct OneWordPasses {
    using Word = std::uint64_t;
    using Premises = std::array<Word, PremiseWords>;     // premise i is bit i & 63 of [i >> 6]
    static constexpr int kPremises = 64 * PremiseWords;  // premise numbers lie below this

    std::array<Word, kPremises> meet;       // [i]: meetSet(i)
    std::array<Word, kPremises> join;       // [i]: joinSet(i)
    std::array<Word, kPremises> aboveJoin;  // [i]: as PassState::aboveJoin
    std::array<Premises, 64> byLowestMeet;  // [v]: as PassState::byLowestMeet
    std::array<Premises, 64> candidates;    // [k]: as PassState::candidates
    std::array<Premises, 64> joinUsers;     // [j]: as PassState::joinUsers
    std::array<Word, 64> watchers;          // [j]: variables, as PassState::watchers
    std::array<Word, 64> joinReach;         // [k]: variables, as PassState::joinReach
    // [k]: premises applied to k whose join side has not grown since: they add nothing to k, and
    // their join side is in joinReach[k] already.
    std::array<Premises, 64> spent;
    Premises stale;     // as PassState::stale
    Word allVariables;  // 1..varCount

    static void include(Premises& set, int i) { set[i >> 6] |= Word{1} << (i & 63); }
    static void unite(Premises& set, const Premises& other) {
        for (int w = 0; w < PremiseWords; ++w) set[w] |= other[w];
    }
    static void remove(Premises& set, const Premises& other) {
        for (int w = 0; w < PremiseWords; ++w) set[w] &= ~other[w];
    }
};

// The numbers 1..count as a word: its bits 1 to count, count 0..63.
std::uint64_t lowBitsFromOne(int count) {
    return count == 63 ? ~std::uint64_t{1} : (std::uint64_t{1} << (count + 1)) - 2;
}

template <int PremiseWords>
PassesEnd runPassesInOneWord(ProblemStore& store, ClosureLines* written, long budget) {
    using Passes = OneWordPasses<PremiseWords>;
    using Word = typename Passes::Word;
    using Premises = typename Passes::Premises;
    Passes s;  // left uninitialised: only the sentence's entries are made and read
    const int varCount = store.varCount;
    const int premiseCount = store.premiseCount;
    VarSet* const closures = store.closureTable.get();  // closures[k - 1]: closure(k)
    auto closureOf = [closures](int k) -> Word& { return closures[k - 1].words[0]; };

    for (int v = 0; v <= varCount; ++v) {
        s.byLowestMeet[v] = Premises{};
        s.joinUsers[v] = Premises{};
        s.spent[v] = Premises{};
        s.watchers[v] = 0;
        s.joinReach[v] = 0;
    }
    for (int i = 1; i <= premiseCount; ++i) {
        const Word meet = store.meetSet(i).words[0];
        const Word join = store.joinSet(i).words[0];
        s.meet[i] = meet;
        s.join[i] = join;
        // An empty meet side, whose countr_zero is 64, is listed under 0.
        Passes::include(s.byLowestMeet[std::countr_zero(meet) & 63], i);
        for (Word bits = join; bits != 0; bits &= bits - 1) {
            Passes::include(s.joinUsers[std::countr_zero(bits)], i);
        }
    }
    // Every premise is stale: the words of premises 1..premiseCount.
    for (int w = 0; w < PremiseWords; ++w) {
        const int top = premiseCount - 64 * w;  // the highest premise in word w, as a bit
        s.stale[w] = top >= 63 ? ~Word{0} : top < 0 ? 0 : (Word{2} << top) - 1;
    }
    s.stale[0] &= ~Word{1};
    s.allVariables = lowBitsFromOne(varCount);
    for (int k = 1; k <= varCount; ++k) {
        Premises candidates = s.byLowestMeet[0];
        for (Word bits = closureOf(k); bits != 0; bits &= bits - 1) {
            Passes::unite(candidates, s.byLowestMeet[std::countr_zero(bits)]);
        }
        s.candidates[k] = candidates;
    }

    auto examine = [&s, &store, &closureOf](int k) {
        // Nothing to try: every candidate is spent on k (as often in the pass that ends them).
        Word untried = 0;
        for (int w = 0; w < PremiseWords; ++w) untried |= s.candidates[k][w] & ~s.spent[k][w];
        if (untried == 0) return false;
        Word closure = closureOf(k);
        Word outside = ~closure;  // kept beside the closure: the test of every candidate reads it
        Word reach = s.joinReach[k];
        bool grew = false;
        Premises& candidates = s.candidates[k];
        Premises& spent = s.spent[k];
        for (int w = 0; w < PremiseWords; ++w) {
            Word bits = candidates[w] & ~spent[w];
            while (bits != 0) {
                const int b = std::countr_zero(bits);
                const int i = w * 64 + b;
                bits &= bits - 1;
                if ((s.meet[i] & outside) != 0) continue;
                reach |= s.join[i];
                spent[w] |= Word{1} << b;
                if (((s.stale[w] >> b) & 1) != 0) {
                    s.stale[w] &= ~(Word{1} << b);
                    Word aboveJoin = s.allVariables;
                    for (Word members = s.join[i]; members != 0; members &= members - 1) {
                        aboveJoin &= closureOf(std::countr_zero(members));
                    }
                    s.aboveJoin[i] = aboveJoin;
                }
                const Word added = s.aboveJoin[i] & outside;
                if (added == 0) continue;
                closure |= added;
                outside = ~closure;
                closureOf(k) = closure;
                if (store.closureReasons != nullptr) {
                    VarSet entered;
                    entered.words[0] = added;
                    recordEntries(*store.closureReasons, k, entered, i, 1);
                }
                Passes::unite(s.stale, s.joinUsers[k]);
                // A premise spent on v with k on its join side made v watch k when v was last
                // examined. What lies above its join side lay in closure(v), and has gained at
                // most added: when closure(v) holds that too, the premise stays spent on v. (One
                // spent on k itself never adds to closure(k), which lies above its join side.)
                for (Word v = s.watchers[k]; v != 0; v &= v - 1) {
                    const int watcher = std::countr_zero(v);
                    if ((added & ~closureOf(watcher)) == 0) continue;
                    Passes::remove(s.spent[watcher], s.joinUsers[k]);
                }
                for (Word members = added; members != 0; members &= members - 1) {
                    Passes::unite(candidates, s.byLowestMeet[std::countr_zero(members)]);
                }
                grew = true;
                // The candidates after i: those that have just become candidates among them.
                bits = bitsAbove(candidates[w] & ~spent[w], b);
            }
        }
        for (Word newly = reach & ~s.joinReach[k]; newly != 0; newly &= newly - 1) {
            s.watchers[std::countr_zero(newly)] |= Word{1} << k;
        }
        s.joinReach[k] = reach;
        return grew;
    };

    Word toExamine = s.allVariables;
    long spent = 0;
    int passesWithinBudget = -1;  // set once the budget has run out
    bool changed = true;
    while (changed) {
        spent += static_cast<long>(std::popcount(toExamine)) * premiseCount;
        if (budget != kNoBudget && spent > budget) {
            if (passesWithinBudget < 0) passesWithinBudget = store.stepCount;
            if (spent > kPastBudgetFactor * budget) {
                store.stepCount = passesWithinBudget;
                return PassesEnd::kStopped;
            }
        }

        changed = false;
        ++store.stepCount;
        for (int k = 1; k <= varCount; ++k) {
            const Word variable = Word{1} << k;
            if ((toExamine & variable) == 0) continue;
            toExamine &= ~variable;
            if (!examine(k)) continue;
            changed = true;
            toExamine |= variable | s.watchers[k];
        }
        if (written != nullptr) writeClosures(store, !changed, *written);
    }
    if (passesWithinBudget < 0) return PassesEnd::kFixedPoint;
    store.stepCount = passesWithinBudget;
    return PassesEnd::kClosedPastBudget;
}

// The passes in one word of variables when the sentence's variables fit in one; nothing when not.
std::optional<PassesEnd> runPassesInOneWordIfTheyFit(ProblemStore& store, ClosureLines* written,
                                                     long budget) {
    if (store.varCount >= 64) return std::nullopt;
    switch (store.premiseCount / 64 + 1) {
        case 1:
            return runPassesInOneWord<1>(store, written, budget);
        case 2:
            return runPassesInOneWord<2>(store, written, budget);
        case 3:
            return runPassesInOneWord<3>(store, written, budget);
        case 4:
            return runPassesInOneWord<4>(store, written, budget);
        case 5:
            return runPassesInOneWord<5>(store, written, budget);
        case 6:
            return runPassesInOneWord<6>(store, written, budget);
        case 7:
            return runPassesInOneWord<7>(store, written, budget);
        case 8:
            return runPassesInOneWord<8>(store, written, budget);
        default:
            return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<Propagation, void (*)(Propagation*)>& keptPropagation(ProblemStore& store) {
    return passStateOf(store).propagation;
}

PassesEnd runPasses(ProblemStore& store, const VarSet& allVariables, ClosureLines* written,
                    long budget) {
    if (const auto inOneWord = runPassesInOneWordIfTheyFit(store, written, budget)) {
        return *inOneWord;
    }
    // The first pass examines every variable: a budget it exceeds needs no start.
    const long firstPass = static_cast<long>(allVariables.memberCount()) * store.premiseCount;
    if (budget != kNoBudget && firstPass > budget) return PassesEnd::kStopped;
    PassState& state = passStateOf(store);
    startPasses(state, store, allVariables);
    long spent = 0;  // premise examinations, counted as every premise for every variable examined

    // Updates are made in place: a later premise in the same pass already sees the grown closure,
    // which saves passes but makes the pass count depend on the order of the premises.
    bool changed = true;
    while (changed) {
        spent += static_cast<long>(state.toExamine.memberCount(state.words)) * store.premiseCount;
        if (budget != kNoBudget && spent > budget) return PassesEnd::kStopped;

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
    return PassesEnd::kFixedPoint;
}
