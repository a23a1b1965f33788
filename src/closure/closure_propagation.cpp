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

}  // namespace

// The state of a propagation, kept by the store; each start makes what its sentence uses. Tables
// by variable are indexed 1..varCount, by premise 1..premiseCount.
struct Propagation {
    VarSet allVariables;  // 1..varCount
    // [k * kRow + i]: the members of meetSet(i) not yet followed in closure(k), 0..255; row 0
    // holds the size of every meet side.
    std::unique_ptr<std::uint8_t[]> missing{
        new std::uint8_t[(kMaxVariables + 1) * (kMaxPremises + 1)]};
    // The premises whose meet side holds v are meetUsers[(v - 1) * kMaxPremises + n] for n below
    // meetCount[v], in ascending number; joinUsers and joinCount likewise for the join sides.
    std::unique_ptr<std::int16_t[]> meetUsers{new std::int16_t[kMaxVariables * kMaxPremises]};
    std::unique_ptr<std::int16_t[]> joinUsers{new std::int16_t[kMaxVariables * kMaxPremises]};
    std::array<std::int16_t, kMaxVariables + 1> meetCount;  // [v]: 0..premiseCount
    std::array<std::int16_t, kMaxVariables + 1> joinCount;  // [v]: 0..premiseCount
    std::array<VarIndex, kMaxPremises + 1> soleJoin;   // [i]: the one member of joinSet(i), or 0
    std::array<VarSet, kMaxPremises + 1> appliesTo;    // [i]: variables premise i applies to
    std::array<VarSet, kMaxVariables + 1> newMembers;  // [k]: in closure(k), not yet followed
    VarSet pending;                                    // the variables with members still to follow
    VarSet settling;                                   // the variables whose settle is under way
};

namespace {

void deletePropagation(Propagation* propagation) { delete propagation; }

// The functions below are made for Words, the words of a VarSet that can hold a variable (1..4),
// so that every loop over the words of a set has a fixed length.

// The premises that hold each variable on either side, listed per variable in ascending number,
// and the size of every meet side.
template <int Words>
void listUsers(Propagation& p, ProblemStore& store) {
    for (int v = 1; v <= store.varCount; ++v) {
        p.meetCount[v] = 0;
        p.joinCount[v] = 0;
    }
    std::int16_t* const meetUsers = p.meetUsers.get();
    std::int16_t* const joinUsers = p.joinUsers.get();
    for (int i = 1; i <= store.premiseCount; ++i) {
        const auto premise = static_cast<std::int16_t>(i);
        std::uint8_t meetSize = 0;  // at most varCount
        forEachMember(store.meetSet(i), Words, [&p, meetUsers, premise, &meetSize](int v) {
            meetUsers[(v - 1) * kMaxPremises + p.meetCount[v]++] = premise;
            ++meetSize;
        });
        p.missing[i] = meetSize;
        int joinSize = 0;
        int lastJoin = 0;
        forEachMember(store.joinSet(i), Words,
                      [&p, joinUsers, premise, &joinSize, &lastJoin](int j) {
                          joinUsers[(j - 1) * kMaxPremises + p.joinCount[j]++] = premise;
                          ++joinSize;
                          lastJoin = j;
                      });
        p.soleJoin[i] = static_cast<VarIndex>(joinSize == 1 ? lastJoin : 0);
    }
}

template <int Words>
void startPropagation(Propagation& p, ProblemStore& store, const VarSet& allVariables) {
    p.allVariables = allVariables;
    p.pending.makeEmpty();
    p.settling.makeEmpty();
    for (int i = 1; i <= store.premiseCount; ++i) p.appliesTo[i].makeEmpty();
    // Row 0 holds the size of every meet side; the row of each variable starts as its copy.
    listUsers<Words>(p, store);
    for (int k = 1; k <= store.varCount; ++k) {
        std::copy_n(p.missing.get() + 1, store.premiseCount, p.missing.get() + k * kRow + 1);
    }
    for (int k = 1; k <= store.varCount; ++k) {
        p.newMembers[k] = store.closureOf(k);
        p.pending.include(static_cast<VarIndex>(k));
    }
}

// What lies above every member of the join side of premise i, among the candidates.
template <int Words>
VarSet aboveJoinOf(ProblemStore& store, int i, const VarSet& candidates) {
    VarSet aboveJoin = candidates;
    forEachMember(store.joinSet(i), Words,
                  [&aboveJoin, &store](int j) { aboveJoin.intersect(store.closureOf(j)); });
    return aboveJoin;
}

// Premise i puts aboveJoin above target.
template <int Words>
void addTo(Propagation& p, ProblemStore& store, int target, const VarSet& aboveJoin, int premise) {
    const VarSet added = aboveJoin.without(store.closureOf(target), Words);
    if (added.isEmpty(Words)) return;
    growClosure(store, target, added, premise, Words);
    p.newMembers[target].unite(added);
    p.pending.include(static_cast<VarIndex>(target));
}

template <int Words>
void settle(Propagation& p, ProblemStore& store, int k);

// Premise i applies to k from here on. A join side whose closures are still to settle is settled
// first, so that k takes those closures whole rather than member by member; on a cycle the
// closure as it stands is taken and the rest follows later.
template <int Words>
void applyPremise(Propagation& p, ProblemStore& store, int k, int i) {
    p.appliesTo[i].include(static_cast<VarIndex>(k));
    // Most join sides have one member: what lies above it is its closure.
    if (const int j = p.soleJoin[i]; j != 0) {
        if (p.pending.contains(static_cast<VarIndex>(j)) &&
            !p.settling.contains(static_cast<VarIndex>(j))) {
            settle<Words>(p, store, j);
        }
        addTo<Words>(p, store, k, store.closureOf(j), i);
        return;
    }
    forEachMember(store.joinSet(i), Words, [&p, &store](int j) {
        if (p.pending.contains(static_cast<VarIndex>(j)) &&
            !p.settling.contains(static_cast<VarIndex>(j))) {
            settle<Words>(p, store, j);
        }
    });
    addTo<Words>(p, store, k, aboveJoinOf<Words>(store, i, p.allVariables), i);
}

// Member v of closure(k) is followed: a premise whose meet side it completes applies to k.
template <int Words>
void followMember(Propagation& p, ProblemStore& store, int k, int v) {
    const std::int16_t* const users = p.meetUsers.get() + (v - 1) * kMaxPremises;
    std::uint8_t* const missing = p.missing.get() + k * kRow;
    for (int u = 0; u < p.meetCount[v]; ++u) {
        const int i = users[u];
        if (--missing[i] == 0) applyPremise<Words>(p, store, k, i);
    }
}

// Only the members that have just entered closure(k) can newly lie above a whole join side that
// holds k; the rest was added when the premise was last applied.
template <int Words>
void handOnGrowth(Propagation& p, ProblemStore& store, int k, const VarSet& grown) {
    const std::int16_t* const users = p.joinUsers.get() + (k - 1) * kMaxPremises;
    for (int u = 0; u < p.joinCount[k]; ++u) {
        const int i = users[u];
        if (p.appliesTo[i].isEmpty(Words)) continue;
        const VarSet aboveJoin = aboveJoinOf<Words>(store, i, grown);
        if (aboveJoin.isEmpty(Words)) continue;
        forEachMember(p.appliesTo[i], Words, [&p, &store, &aboveJoin, i](int target) {
            addTo<Words>(p, store, target, aboveJoin, i);
        });
    }
}

// Settles closure(k): completes it through the premises that apply to k itself, then hands its
// growth on to the premises that read it from their join side. The nesting of settles is at most
// varCount deep: a variable is never settled inside its own settle.
template <int Words>
void settle(Propagation& p, ProblemStore& store, int k) {
    p.settling.include(static_cast<VarIndex>(k));
    VarSet grown;
    while (!p.newMembers[k].isEmpty(Words)) {
        const VarSet followed = p.newMembers[k];
        p.newMembers[k].makeEmpty();
        grown.unite(followed);
        forEachMember(followed, Words,
                      [&p, &store, k](int v) { followMember<Words>(p, store, k, v); });
    }
    p.pending.exclude(static_cast<VarIndex>(k));
    handOnGrowth<Words>(p, store, k, grown);
    p.settling.exclude(static_cast<VarIndex>(k));
}

template <int Words>
void propagate(Propagation& p, ProblemStore& store, const VarSet& allVariables) {
    startPropagation<Words>(p, store, allVariables);
    for (int k = p.pending.firstMember(Words); k != 0; k = p.pending.firstMember(Words)) {
        settle<Words>(p, store, k);
    }
}

}  // namespace

void propagateClosures(ProblemStore& store, const VarSet& allVariables) {
    auto& kept = keptPropagation(store);
    if (!kept) kept = {new Propagation{}, deletePropagation};
    Propagation& p = *kept;
    switch (wordsFor(store.varCount)) {
        case 1:
            propagate<1>(p, store, allVariables);
            break;
        case 2:
            propagate<2>(p, store, allVariables);
            break;
        case 3:
            propagate<3>(p, store, allVariables);
            break;
        default:
            propagate<4>(p, store, allVariables);
            break;
    }
}
