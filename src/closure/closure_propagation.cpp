// Propagation: every member that enters a closure is followed to the premises whose meet side it
// completes, and every grown closure to the premises whose join side holds it. The closures are
// the least fixed point whatever the order of the updates, and whatever lower bounds they start
// from, as long as every member they start with is followed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "closure/closure_internals.hpp"

namespace {

constexpr int kRow = kMaxPremises + 1;  // the length of one variable's row of missing

// The state of one propagation, obtained once per computation. Tables by variable are indexed
// 1..varCount, by premise 1..premiseCount.
struct Propagation {
    int words = 1;        // the words of a VarSet that can hold a variable, 1..4
    VarSet allVariables;  // 1..varCount
    // [k * kRow + i]: the members of meetSet(i) not yet followed in closure(k), 0..255; row 0
    // holds the size of every meet side.
    std::unique_ptr<std::int16_t[]> missing{
        new std::int16_t[(kMaxVariables + 1) * (kMaxPremises + 1)]};
    // The premises whose meet side holds v are meetUsers[meetStart[v]] up to, not including,
    // meetUsers[meetStart[v + 1]], in ascending number; joinUsers likewise for the join sides.
    std::unique_ptr<std::int16_t[]> meetUsers{new std::int16_t[kMaxVariables * kMaxPremises]};
    std::unique_ptr<std::int16_t[]> joinUsers{new std::int16_t[kMaxVariables * kMaxPremises]};
    std::array<int, kMaxVariables + 2> meetStart{};      // [v]: first entry of v in meetUsers
    std::array<int, kMaxVariables + 2> joinStart{};      // [v]: first entry of v in joinUsers
    std::array<VarSet, kMaxPremises + 1> appliesTo{};    // [i]: variables premise i applies to
    std::array<VarSet, kMaxVariables + 1> newMembers{};  // [k]: in closure(k), not yet followed
    VarSet pending;   // the variables with members still to follow
    VarSet settling;  // the variables whose settle is under way
};

// The premises that hold each variable on one side, listed per variable in ascending number.
void listUsers(ProblemStore& store, bool meetSide, std::int16_t* users,
               std::array<int, kMaxVariables + 2>& start) {
    const int words = wordsFor(store.varCount);
    std::array<int, kMaxVariables + 2> count{};
    for (int i = 1; i <= store.premiseCount; ++i) {
        const VarSet& side = meetSide ? store.meetSet(i) : store.joinSet(i);
        forEachMember(side, words, [&count](int v) { ++count[v]; });
    }
    start[0] = 0;
    for (int v = 0; v <= kMaxVariables; ++v) start[v + 1] = start[v] + count[v];
    std::array<int, kMaxVariables + 2> next = start;
    for (int i = 1; i <= store.premiseCount; ++i) {
        const VarSet& side = meetSide ? store.meetSet(i) : store.joinSet(i);
        forEachMember(side, words, [&](int v) { users[next[v]++] = static_cast<std::int16_t>(i); });
    }
}

void startPropagation(Propagation& p, ProblemStore& store, const VarSet& allVariables) {
    p.words = wordsFor(store.varCount);
    p.allVariables = allVariables;
    listUsers(store, true, p.meetUsers.get(), p.meetStart);
    listUsers(store, false, p.joinUsers.get(), p.joinStart);
    // Row 0 holds the size of every meet side; the row of each variable starts as its copy.
    for (int i = 1; i <= store.premiseCount; ++i) {
        p.missing[i] = static_cast<std::int16_t>(store.meetSet(i).memberCount(p.words));
    }
    for (int k = 1; k <= store.varCount; ++k) {
        std::copy_n(p.missing.get() + 1, store.premiseCount, p.missing.get() + k * kRow + 1);
    }
    for (int k = 1; k <= store.varCount; ++k) {
        p.newMembers[k] = store.closureOf(k);
        p.pending.include(static_cast<VarIndex>(k));
    }
}

// What lies above every member of the join side of premise i, among the candidates.
VarSet aboveJoinOf(ProblemStore& store, int i, const VarSet& candidates, int words) {
    VarSet aboveJoin = candidates;
    forEachMember(store.joinSet(i), words,
                  [&aboveJoin, &store](int j) { aboveJoin.intersect(store.closureOf(j)); });
    return aboveJoin;
}

// Premise i puts aboveJoin above target.
void addTo(Propagation& p, ProblemStore& store, int target, const VarSet& aboveJoin, int premise) {
    const VarSet added = aboveJoin.without(store.closureOf(target), p.words);
    if (added.isEmpty(p.words)) return;
    growClosure(store, target, added, premise, p.words);
    p.newMembers[target].unite(added);
    p.pending.include(static_cast<VarIndex>(target));
}

void settle(Propagation& p, ProblemStore& store, int k);

// Premise i applies to k from here on. A join side whose closures are still to settle is settled
// first, so that k takes those closures whole rather than member by member; on a cycle the
// closure as it stands is taken and the rest follows later.
void applyPremise(Propagation& p, ProblemStore& store, int k, int i) {
    p.appliesTo[i].include(static_cast<VarIndex>(k));
    forEachMember(store.joinSet(i), p.words, [&p, &store](int j) {
        if (p.pending.contains(static_cast<VarIndex>(j)) &&
            !p.settling.contains(static_cast<VarIndex>(j))) {
            settle(p, store, j);
        }
    });
    addTo(p, store, k, aboveJoinOf(store, i, p.allVariables, p.words), i);
}

// Member v of closure(k) is followed: a premise whose meet side it completes applies to k.
void followMember(Propagation& p, ProblemStore& store, int k, int v) {
    for (int u = p.meetStart[v]; u < p.meetStart[v + 1]; ++u) {
        const int i = p.meetUsers[u];
        if (--p.missing[k * kRow + i] == 0) applyPremise(p, store, k, i);
    }
}

// Only the members that have just entered closure(k) can newly lie above a whole join side that
// holds k; the rest was added when the premise was last applied.
void handOnGrowth(Propagation& p, ProblemStore& store, int k, const VarSet& grown) {
    for (int u = p.joinStart[k]; u < p.joinStart[k + 1]; ++u) {
        const int i = p.joinUsers[u];
        if (p.appliesTo[i].isEmpty(p.words)) continue;
        const VarSet aboveJoin = aboveJoinOf(store, i, grown, p.words);
        if (aboveJoin.isEmpty(p.words)) continue;
        forEachMember(p.appliesTo[i], p.words, [&p, &store, &aboveJoin, i](int target) {
            addTo(p, store, target, aboveJoin, i);
        });
    }
}

// Settles closure(k): completes it through the premises that apply to k itself, then hands its
// growth on to the premises that read it from their join side. The nesting of settles is at most
// varCount deep: a variable is never settled inside its own settle.
void settle(Propagation& p, ProblemStore& store, int k) {
    p.settling.include(static_cast<VarIndex>(k));
    VarSet grown;
    while (!p.newMembers[k].isEmpty(p.words)) {
        const VarSet followed = p.newMembers[k];
        p.newMembers[k].makeEmpty();
        grown.unite(followed);
        forEachMember(followed, p.words, [&p, &store, k](int v) { followMember(p, store, k, v); });
    }
    p.pending.exclude(static_cast<VarIndex>(k));
    handOnGrowth(p, store, k, grown);
    p.settling.exclude(static_cast<VarIndex>(k));
}

}  // namespace

void propagateClosures(ProblemStore& store, const VarSet& allVariables) {
    auto propagation = std::make_unique<Propagation>();
    Propagation& p = *propagation;
    startPropagation(p, store, allVariables);
    for (int k = p.pending.firstMember(p.words); k != 0; k = p.pending.firstMember(p.words)) {
        settle(p, store, k);
    }
}
