#pragma once

// The least order between the subterms of a sentence that the sentence needs: the decider of
// sentences of the language at any size.
//
// The pairs u <= v between nodes of the DAG are derived by the rules of lattices, applied to
// subterms only: reflexivity, transitivity, a meet below each operand and above whatever lies
// below all of them, a join above each operand and below whatever lies above all of them, 0 below
// and 1 above everything in a bounded sentence, and the premises. The sentence holds in every
// (bounded) lattice exactly when each goal is derived (docs/algorithm.md proves it). Two ways:
//
// - Without premises, Whitman's condition decides each pair from pairs of smaller subterms, each
//   pair decided once and remembered; only the pairs that the goals reach are looked at.
// - With premises, the pairs u <= v are closed for the needed sources u only: the goals' left
//   sides, and the operands of every join that lies above a needed source (what lies above a join
//   is what lies above all its operands). The closure stops as soon as every goal is derived.
//
// Every derived pair keeps its reason, so that a holding sentence gets its derivation, the steps
// the goals need and no others. A failing sentence can have the whole closed relation: every
// source, every pair, a certificate that no derivation exists.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/subterm_dag.hpp"

enum class SubtermMethod : std::uint8_t {
    Automatic,  // Whitman's condition without premises, the closure with them
    Whitman,    // only for a sentence without premises
    Closure,
};

// The rules of a derivation step, as the evidence names them.
enum class SubtermRule : std::uint8_t {
    Premise,       // lhs <= rhs is an inequality of a premise
    Reflexivity,   // t <= t
    Transitivity,  // from s <= t and t <= u
    MeetLower,     // a meet below one of its operands
    MeetGreatest,  // below each operand of a meet, so below the meet
    JoinUpper,     // a join above one of its operands
    JoinLeast,     // above each operand of a join, so above the join
    Least,         // 0 <= t
    Greatest,      // t <= 1
};

// Why a pair was derived. Transitivity is written out in three shapes, by where its two halves
// come from: two derived pairs (u <= via, via <= v), or one derived pair and one rule without
// uses (`axiom`, with `premise` for a premise), the axiom second or first.
enum class PairReason : std::uint8_t {
    Reflexivity,
    Least,          // u is 0
    Greatest,       // v is 1
    MeetGreatest,   // u <= each operand of the meet v
    JoinLeast,      // each operand of the join u <= v
    PairThenAxiom,  // u <= via derived, via <= v by `axiom`
    AxiomThenPair,  // u <= via by `axiom`, via <= v derived
    PairThenPair,   // u <= via and via <= v, both derived
};

struct DerivedPair {
    SubtermId lhs = 0;
    SubtermId rhs = 0;
    PairReason reason = PairReason::Reflexivity;
    SubtermRule axiom = SubtermRule::Premise;  // for PairThenAxiom and AxiomThenPair
    SubtermId via = 0;                         // the middle term of transitivity
    std::uint32_t premise = 0;                 // axiom Premise: index into dag.premises
};

// A decision ends with a verdict, or stops early with none.
enum class SubtermOutcome : std::uint8_t {
    Decided,
    Interrupted,  // an interrupt came (interruptRequested)
    MemoryBound,  // its tables would have grown past SubtermOrderOptions::maxBytes
};

struct SubtermDecision {
    SubtermOutcome outcome = SubtermOutcome::Decided;
    bool holds = false;                               // false unless Decided
    std::vector<bool> goalHolds;                      // one per goal of the DAG
    SubtermMethod method = SubtermMethod::Automatic;  // the one that ran: Whitman or Closure
    std::size_t pairsExamined = 0;  // Whitman: pairs decided; closure: pairs derived
    std::size_t sources = 0;        // closure: the nodes whose upper sets were closed
};

// The state of one decision, kept so that its derivation can be read afterwards. Pairs are
// numbered in the order they were derived; a pair's reason names only earlier pairs.
struct SubtermRelation {
    std::vector<DerivedPair> pairs;      // the derived pairs u <= v
    std::vector<std::uint64_t> keys;     // open-addressing table of (u, v), ~0 free
    std::vector<std::uint32_t> indices;  // keys[k]'s pair; with the closure only derived pairs,
                                         // with Whitman also refuted ones (kRefuted)
    std::size_t used = 0;                // filled slots of keys

    static constexpr std::uint32_t kRefuted = ~std::uint32_t{0};
};

struct SubtermOrderOptions {
    SubtermMethod method = SubtermMethod::Automatic;
    // Close every node's upper set and go on past the goals: the whole least relation.
    bool wholeRelation = false;
    // The bytes the decision's tables may take (pairs, reasons, counters, pending work); 0 for no
    // bound. Both this and an interrupt are looked at every few thousand steps, so a decision
    // stops within a fraction of a millisecond of either.
    std::size_t maxBytes = 0;
};

SubtermDecision decideSubtermOrder(const SubtermDag& dag, SubtermRelation& order,
                                   const SubtermOrderOptions& options = {});

// The pair's number in order.pairs, or kRefuted when it was not derived.
std::uint32_t derivedPair(const SubtermRelation& order, SubtermId lhs, SubtermId rhs);

// A step of a derivation: lhs <= rhs by its rule from the steps it uses (numbered from 1).
struct SubtermStep {
    SubtermId lhs = 0;
    SubtermId rhs = 0;
    SubtermRule rule = SubtermRule::Reflexivity;
    int premise = -1;       // Premise: index into dag.premises
    std::vector<int> uses;  // earlier steps, from 1
};

// The derivation of every goal that holds: the steps they need, each once, every step after
// those it uses, the goals' steps last in the order of the goals.
std::vector<SubtermStep> subtermDerivation(const SubtermDag& dag, const SubtermRelation& order);

// The closed relation of a decision made with wholeRelation: above[u] holds every v with
// u <= v, ascending.
std::vector<std::vector<SubtermId>> upperSets(const SubtermDag& dag, const SubtermRelation& order);
